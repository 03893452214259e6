# tansaku_add_gtest(NAME SOURCES src... LIBS lib... [ENV VAR=VALUE...])
# One GoogleTest program per call; every TEST becomes its own ctest case. Widget
# tests run under Qt's offscreen platform, so no display is needed.
find_package(GTest REQUIRED)
include(GoogleTest)

function(tansaku_add_gtest name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
        TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
        TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;${T_ENV}"
                   TIMEOUT 300)
endfunction()
