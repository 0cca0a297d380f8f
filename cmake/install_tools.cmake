# What `cmake --install` puts into the prefix besides the engine's library
# (scene/CMakeLists.txt) and the glTF export's (scene/gltf/CMakeLists.txt):
#   tools:  bin/scenetool, libexec/kelpo/scenetool-play (the player that
#           scenetool starts), man/man1/scenetool.1, bash completion
#   show:   bin/demo, its data in share/kelpo (found there from bin/ when the
#           current directory does not hold them), man/man6/demo.6
# The man pages are made from the programs' --help at build time.
include(GNUInstallDirs)

set(KELPO_MAN_DIR ${CMAKE_BINARY_DIR}/man)
add_custom_command(
  OUTPUT ${KELPO_MAN_DIR}/scenetool.1
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:scenetool> -DNAME=scenetool -DSECTION=1
          "-DSUMMARY=load, show and convert 3D keyframer scenes"
          "-DCOMMANDS=dump\\;info\\;convert\\;render\\;play" -DOUT=${KELPO_MAN_DIR}/scenetool.1
          -P ${PROJECT_SOURCE_DIR}/cmake/help_to_man.cmake
  DEPENDS scenetool scenetool-play ${PROJECT_SOURCE_DIR}/cmake/help_to_man.cmake
  COMMENT "Making scenetool(1) from its help")
add_custom_command(
  OUTPUT ${KELPO_MAN_DIR}/demo.6
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:demo> -DNAME=demo -DSECTION=6
          "-DSUMMARY=the show, on the stand-in PC" -DOUT=${KELPO_MAN_DIR}/demo.6
          -P ${PROJECT_SOURCE_DIR}/cmake/help_to_man.cmake
  DEPENDS demo ${PROJECT_SOURCE_DIR}/cmake/help_to_man.cmake
  COMMENT "Making demo(6) from its help")
add_custom_target(man_pages ALL DEPENDS ${KELPO_MAN_DIR}/scenetool.1 ${KELPO_MAN_DIR}/demo.6)

install(TARGETS scenetool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(TARGETS scenetool-play RUNTIME DESTINATION ${KELPO_PLAYER_DIR} COMPONENT tools)
install(FILES ${KELPO_MAN_DIR}/scenetool.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT tools)
install(FILES ${PROJECT_SOURCE_DIR}/tools/scenetool/scenetool.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME scenetool
        COMPONENT tools)

install(TARGETS demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT show)
install(FILES ${KELPO_MAN_DIR}/demo.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT show)
# The data files are those the asset maker lists, as the build wrote them.
install(CODE "
  execute_process(COMMAND \"$<TARGET_FILE:assetmaker>\" --list OUTPUT_VARIABLE names)
  string(REPLACE \"\\n\" \";\" names \"\${names}\")
  foreach(name \${names})
    get_filename_component(dir \"\${name}\" DIRECTORY)
    file(INSTALL \"${CMAKE_BINARY_DIR}/bin/\${name}\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${KELPO_DATA_DIR}/\${dir}\")
  endforeach()" COMPONENT show)
