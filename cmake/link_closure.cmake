# The link closure of a target: every library it links, directly or through the
# libraries it links (PRIVATE links of static libraries included, since they end
# up in the program), each with the chain that brings it in.

# kelpo_link_closure(target out_var): a list of chains "target > lib > ... > leaf",
# one for each library reached. Imported and plain names are leaves: their own
# links are not ours to choose, and a banned one is recognised by its name.
function(kelpo_link_closure target out_var)
  set(chains "")
  set(seen "${target}")
  set(queue "${target}")
  set(chain_of_${target} "${target}")
  while(queue)
    list(POP_FRONT queue current)
    set(links "")
    get_target_property(imported ${current} IMPORTED)
    if(NOT imported)
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link ${links})
      # Markers of the directory a link was made from, not libraries.
      if(link MATCHES "^::@")
        continue()
      endif()
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link IN_LIST seen)
        continue()
      endif()
      list(APPEND seen "${link}")
      set(chain "${chain_of_${current}} > ${link}")
      list(APPEND chains "${chain}")
      if(TARGET ${link})
        get_target_property(link_imported ${link} IMPORTED)
        if(NOT link_imported)
          set(chain_of_${link} "${chain}")
          list(APPEND queue "${link}")
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out_var} "${chains}" PARENT_SCOPE)
endfunction()

# kelpo_link_closure_file(file targets...): the chains of each target, one a line,
# for the link test (cmake/check_link_closure.cmake) to read. A target that does
# not exist is written as such, so that the test fails instead of passing on
# nothing.
function(kelpo_link_closure_file file)
  set(text "")
  foreach(target ${ARGN})
    if(NOT TARGET ${target})
      string(APPEND text "missing ${target}\n")
      continue()
    endif()
    string(APPEND text "target ${target}\n")
    kelpo_link_closure(${target} chains)
    foreach(chain ${chains})
      string(APPEND text "link ${chain}\n")
    endforeach()
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()
