# libxmp compiled from Debian's source package (unpacked by
# `scripts/install-deps.sh libxmp-source DIR`), for the web build, where no
# libxmp of the system can be linked. KELPO_LIBXMP_SOURCE is the unpacked
# libxmp-<version> directory. The files are those its own build compiles, with
# the settings its configure script finds for emscripten.
if(NOT KELPO_LIBXMP_SOURCE OR NOT EXISTS ${KELPO_LIBXMP_SOURCE}/include/xmp.h)
  message(FATAL_ERROR "KELPO_LIBXMP_SOURCE must name libxmp's unpacked source package")
endif()
set(xmp_dir ${KELPO_LIBXMP_SOURCE})
file(GLOB xmp_sources ${xmp_dir}/src/*.c ${xmp_dir}/src/loaders/*.c
     ${xmp_dir}/src/loaders/prowizard/*.c ${xmp_dir}/src/depackers/*.c)
# Sources its makefiles leave out.
foreach(unused pm pm01 pm20 pm40 pp30)
  list(REMOVE_ITEM xmp_sources ${xmp_dir}/src/loaders/prowizard/${unused}.c)
endforeach()
add_library(xmp_source STATIC ${xmp_sources})
target_include_directories(xmp_source PUBLIC ${xmp_dir}/include PRIVATE ${xmp_dir}/src)
# XMP_SYM_VISIBILITY for the users too: without it xmp.h includes emscripten.h
# inside its extern "C" block, which C++ refuses.
target_compile_definitions(xmp_source PUBLIC BUILDING_STATIC XMP_SYM_VISIBILITY PRIVATE
  _REENTRANT HAVE_SYS_TYPES_H=1 HAVE_SYS_STAT_H=1 HAVE_STDLIB_H=1
  HAVE_STRING_H=1 HAVE_MEMORY_H=1 HAVE_STRINGS_H=1 HAVE_INTTYPES_H=1 HAVE_STDINT_H=1
  HAVE_UNISTD_H=1 HAVE_ALLOCA_H=1 HAVE_LIBM=1 HAVE_DIRENT_H=1 HAVE_POPEN=1 HAVE_MKSTEMP=1
  HAVE_FNMATCH=1 HAVE_UMASK=1 HAVE_ROUND=1 HAVE_POWF=1 HAVE_WAIT=1 HAVE_PIPE=1 HAVE_FORK=1
  HAVE_EXECVP=1 HAVE_DUP2=1 STDC_HEADERS=1)
target_compile_options(xmp_source PRIVATE -O2 -fvisibility=hidden -w)
