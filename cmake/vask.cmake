# Shared build settings and helpers. Every target links vask_options.

add_library(vask_options INTERFACE)
target_include_directories(vask_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(vask_options INTERFACE -Wall -Wextra -ffp-contract=off)
if(VASK_WERROR)
    target_compile_options(vask_options INTERFACE -Werror)
endif()
if(VASK_SANITIZE)
    target_compile_options(vask_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                  -fno-sanitize-recover=undefined)
    target_link_options(vask_options INTERFACE -fsanitize=address,undefined)
    # The sanitized tree is for finding faults, not for speed: line tables are
    # all a sanitizer's stack trace needs, and -O1 is the level the sanitizers
    # are made for. Full debug information at -O2 took twice the compile time,
    # and the end-to-end runs spend their time in the GL driver and the kernel.
    # The test programs' own files (large functions of gtest macros) at -O0:
    # the code under test is optimised in its libraries.
    if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
        target_compile_options(vask_options INTERFACE -g1
                                                      $<IF:$<BOOL:$<TARGET_PROPERTY:VASK_TEST_PROGRAM>>,-O0,-O1>)
    endif()
endif()
if(VASK_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VASK_FUZZ needs clang (CXX=clang++)")
    endif()
    target_compile_options(vask_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
    target_link_options(vask_options INTERFACE -fsanitize=address,undefined)
endif()

# vask_library(<name> [RECURSIVE] [EXCLUDE <files>...] [DEPS <targets>...]): a
# static library of every .cpp in the calling folder (with RECURSIVE, also in
# the folders below it), so adding a module needs no CMake edit.
function(vask_library name)
    cmake_parse_arguments(ARG "RECURSIVE" "" "DEPS;EXCLUDE" ${ARGN})
    if(ARG_RECURSIVE)
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    else()
        file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    endif()
    foreach(ex ${ARG_EXCLUDE})
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
    endforeach()
    if(sources)
        add_library(${name} STATIC ${sources})
        target_link_libraries(${name} PUBLIC vask_options ${ARG_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE vask_options ${ARG_DEPS})
    endif()
endfunction()

# vask_test(<name> DIRS <folders> DEPS <targets>...): one test program of every
# .cpp in the given folders (relative to tests/), registered with ctest.
function(vask_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "DIRS;DEPS" ${ARGN})
    set(sources)
    foreach(dir ${ARG_DIRS})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE vask_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    set_target_properties(${name} PROPERTIES VASK_TEST_PROGRAM ON)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
                         ENVIRONMENT "VASK_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp;SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
endfunction()

# vask_fuzzer(<name> <source> DEPS ...): a libFuzzer target, only with VASK_FUZZ.
function(vask_fuzzer name source)
    if(NOT VASK_FUZZ)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE vask_options ${ARG_DEPS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
