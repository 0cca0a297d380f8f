# Writes a man page from a program's --help texts, so that the page says
# what --help says and nothing else can drift from it.
#   cmake -DPROGRAM=path -DNAME=scenetool -DSECTION=1 -DSUMMARY="..."
#         [-DCOMMANDS="dump;info"] -DOUT=file -P help_to_man.cmake
# With COMMANDS, each `PROGRAM COMMAND --help` becomes a subsection of
# COMMANDS. The texts are laid out for a terminal, so they go in as they are
# (no filling), with roff's special characters escaped.

function(help_text out)
  execute_process(COMMAND ${PROGRAM} ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} failed: ${status}")
  endif()
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  # A line that starts with "." or "'" would be a request.
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE version
                OUTPUT_STRIP_TRAILING_WHITESPACE)
string(TOUPPER ${NAME} upper)
set(page ".TH ${upper} ${SECTION} \"\" \"${version}\" \"KELPO\"\n")
string(APPEND page ".SH NAME\n${NAME} \\- ${SUMMARY}\n.SH DESCRIPTION\n.nf\n")
help_text(general --help)
string(APPEND page "${general}.fi\n")
if(COMMANDS)
  string(APPEND page ".SH COMMANDS\n")
  foreach(command ${COMMANDS})
    help_text(text ${command} --help)
    string(APPEND page ".SS ${command}\n.nf\n${text}.fi\n")
  endforeach()
endif()
file(WRITE ${OUT} "${page}")
