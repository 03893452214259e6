# SPDX-License-Identifier: MIT
# tansaku_add_gtest(NAME SOURCES src... LIBS lib... [ENV VAR=VALUE...])
# One GoogleTest program per call; every TEST becomes its own ctest case. Widget
# tests run under Qt's offscreen platform, so no display is needed.
#
# In the Windows build the programs run under Wine (the toolchain's emulator). There a
# program that fails to load can still end with status 0, so a case passes only when
# GoogleTest's own summary says that it ran and passed, and fails on GoogleTest's failure
# line or on wine-run.sh's note of a non-zero exit status.
if(WIN32)
    # Debian has no GoogleTest built for mingw-w64: its source package (googletest, in
    # /usr/src/googletest) is built here with the cross compiler; it names its targets
    # GTest::gtest and so on, as the installed package does.
    set(TANSAKU_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    # Its warnings are not ours to fix: built without -Werror.
    get_directory_property(tansaku_options COMPILE_OPTIONS)
    set(tansaku_gtest_options ${tansaku_options})
    list(REMOVE_ITEM tansaku_gtest_options -Werror)
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${tansaku_gtest_options}")
    add_subdirectory(${TANSAKU_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${tansaku_options}")
    set(tansaku_gtest_checks
        PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\."
        FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]|wine-run: exit status")
else()
    find_package(GTest REQUIRED)
    set(tansaku_gtest_checks)
endif()
include(GoogleTest)

function(tansaku_add_gtest name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
        TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
        TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
    # CMake 3.25 writes a list-valued ENVIRONMENT property of discovered cases as
    # separate words, so only its first entry would arrive and the settings after it
    # would be lost. The environment is given through env(1) in front of the program
    # instead: GoogleTest's discovery puts the target's emulator before every case (in
    # the Windows build env(1) runs Wine's runner, which hands the variables on).
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
        "/usr/bin/env;QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;${T_ENV};${CMAKE_CROSSCOMPILING_EMULATOR}")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${tansaku_gtest_checks} TIMEOUT 300)
endfunction()
