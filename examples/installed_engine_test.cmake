# Run by ctest (see CMakeLists.txt): install, build the example three ways, run
# each on SCENE, compare.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component engine)

# 1. The CMake package.
run("configure with find_package" ${CMAKE_COMMAND} -S ${EXAMPLE_DIR} -B ${WORK_DIR}/cmake -G
    ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_BUILD_TYPE=Release)
run("build with find_package" ${CMAKE_COMMAND} --build ${WORK_DIR}/cmake)
run("camera_path (find_package)" ${WORK_DIR}/cmake/camera_path ${SCENE})
set(by_package "${out}")

# 2. pkg-config, with the shared library found through the run path.
file(GLOB pc_file ${prefix}/*/pkgconfig/kelposcene.pc ${prefix}/*/*/pkgconfig/kelposcene.pc)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run("pkg-config" pkg-config --cflags --libs kelposcene)
separate_arguments(flags UNIX_COMMAND "${out}")
run("pkg-config libdir" pkg-config --variable=libdir kelposcene)
string(STRIP "${out}" libdir)
run("build with pkg-config" ${CXX} ${EXAMPLE_DIR}/camera_path.cpp ${flags} -Wl,-rpath,${libdir}
    -o ${WORK_DIR}/camera_path_pc)
run("camera_path (pkg-config)" ${WORK_DIR}/camera_path_pc ${SCENE})
set(by_pkg_config "${out}")

# 3. The static library, with the headers pkg-config names.
run("pkg-config cflags" pkg-config --cflags kelposcene)
separate_arguments(cflags UNIX_COMMAND "${out}")
run("build against the static library" ${CXX} ${EXAMPLE_DIR}/camera_path.cpp ${cflags}
    ${libdir}/libkelposcene.a -o ${WORK_DIR}/camera_path_static)
run("ldd" ldd ${WORK_DIR}/camera_path_static)
if(out MATCHES "kelposcene")
  message(FATAL_ERROR "the static build still needs the shared library:\n${out}")
endif()
run("camera_path (static)" ${WORK_DIR}/camera_path_static ${SCENE})
set(by_static "${out}")

if(NOT by_package MATCHES "\n +[0-9.]+ +[A-Za-z]")
  message(FATAL_ERROR "camera_path printed no camera:\n${by_package}")
endif()
if(NOT by_package STREQUAL by_pkg_config OR NOT by_package STREQUAL by_static)
  message(FATAL_ERROR "the three builds disagree")
endif()
string(REGEX MATCHALL "\n" lines "${by_package}")
list(LENGTH lines count)
message(STATUS "camera_path printed ${count} lines, alike in all three builds")
