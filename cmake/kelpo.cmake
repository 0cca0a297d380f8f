# Shared build helpers of the project.

set(KELPO_WARNINGS -Wall -Wextra -Wno-unused-parameter)

if(KELPO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The engine's threads checked by ThreadSanitizer, the tests' own code too.
if(KELPO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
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

# Test code is compiled at -O1: it checks results rather than speed, and
# GoogleTest's templates cost far more to optimise than they gain. Every test
# target reuses one precompiled GoogleTest header.
# _REENTRANT: SDL2's compile flags define it for every target that links the
# platform, and a header precompiled without the same macros is refused.
set(KELPO_TEST_OPTIONS ${KELPO_WARNINGS} -O1 -D_REENTRANT)
# In the sanitizer build the code under test is instrumented; the tests' own
# code is not, which would double its compile time and find nothing in our
# libraries that their instrumentation does not already catch.
if(KELPO_SANITIZE)
  list(APPEND KELPO_TEST_OPTIONS -fno-sanitize=all)
endif()

function(kelpo_test_pch)
  if(TARGET kelpo_test_pch)
    return()
  endif()
  find_package(GTest REQUIRED)
  find_package(Threads REQUIRED)
  add_library(kelpo_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
  target_compile_options(kelpo_test_pch PRIVATE ${KELPO_TEST_OPTIONS})
  # Every test is built with -pthread (the platform library needs it), and a
  # header precompiled without it is refused.
  target_link_libraries(kelpo_test_pch PRIVATE GTest::gtest GTest::gmock Threads::Threads)
  target_precompile_headers(kelpo_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
endfunction()

# kelpo_test(name SOURCES... LIBS libs...): a GoogleTest executable registered
# with CTest. Tests run with the build's bin/ as working directory, where the
# show's data files are.
function(kelpo_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  find_package(Threads REQUIRED)
  include(GoogleTest)
  kelpo_test_pch()
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${KELPO_TEST_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM kelpo_test_pch)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock
                        Threads::Threads)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                       DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

# kelpo_fuzzer(name SOURCE libs... [SEEDS target...]): a libFuzzer target. In the
# fuzzing build (KELPO_FUZZ, clang) it is a real fuzzer; in every other build it
# links a small driver that replays the target's corpus, registered as a test, so
# that the sanitizer build runs every fuzz corpus. SEEDS names other targets
# whose corpora it replays too (and scripts/fuzz.sh starts it from).
function(kelpo_fuzzer name source)
  cmake_parse_arguments(PARSE_ARGV 2 F "" "" "SEEDS")
  set(corpus)
  foreach(dir ${name} ${F_SEEDS})
    if(EXISTS ${CMAKE_SOURCE_DIR}/fuzz/corpus/${dir})
      list(APPEND corpus ${CMAKE_SOURCE_DIR}/fuzz/corpus/${dir})
    endif()
  endforeach()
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
  target_link_libraries(${name} PRIVATE ${F_UNPARSED_ARGUMENTS})
endfunction()
