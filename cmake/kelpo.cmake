# Shared build helpers of the project.

set(KELPO_WARNINGS -Wall -Wextra -Wno-unused-parameter)

if(KELPO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# In the fuzzing build every library carries the sanitizers and libFuzzer's
# coverage hooks, so that the fuzzers steer by the readers' own branches and any
# access out of bounds inside them is caught.
if(KELPO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(kelpo_subdirectory dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# kelpo_library(name SOURCES...): a static library of one module with the
# project's warnings.
function(kelpo_library name)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE ${KELPO_WARNINGS})
endfunction()

# kelpo_test(name SOURCES... LIBS libs...): a GoogleTest executable registered
# with CTest. Tests run with the build's bin/ as working directory, where the
# show's data files are.
function(kelpo_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${KELPO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                       DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

# kelpo_fuzzer(name SOURCE libs...): a libFuzzer target. In the fuzzing build
# (KELPO_FUZZ, clang) it is a real fuzzer; in every other build it links a small
# driver that replays the target's corpus, registered as a test, so that the
# sanitizer build runs every fuzz corpus.
function(kelpo_fuzzer name source)
  set(corpus ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  if(KELPO_FUZZ)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    add_executable(${name} ${source} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    if(KELPO_TESTS)
      add_test(NAME fuzz_replay_${name} COMMAND ${name} ${corpus}
               WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    endif()
  endif()
  target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()
