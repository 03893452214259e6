# Tests of libhikyaku's C face, class objects and registry (prefix pkg_).

# A library with the real C face over a recording stand-in for the job.
add_library(pkg_fake_hikyaku SHARED library_fake_send_email.cpp)
target_link_libraries(pkg_fake_hikyaku PRIVATE hikyaku_cinterface)
set_target_properties(pkg_fake_hikyaku PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

tansaku_add_gtest(pkg_library_tests
    SOURCES library_registry_test.cpp library_component_test.cpp
    LIBS hikyaku_client Qt6::Core)
target_compile_definitions(pkg_library_tests PRIVATE
    FAKE_LIBRARY="$<TARGET_FILE:pkg_fake_hikyaku>")
add_dependencies(pkg_library_tests pkg_fake_hikyaku)

# The C interface from a program compiled as C.
add_executable(pkg_c_interface_fake library_c_interface_fake.c)
set_source_files_properties(library_c_interface_fake.c PROPERTIES LANGUAGE C)
target_link_libraries(pkg_c_interface_fake PRIVATE pkg_fake_hikyaku)
set_target_properties(pkg_c_interface_fake PROPERTIES
    C_STANDARD 11 C_STANDARD_REQUIRED ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME pkg_c_interface_fake COMMAND pkg_c_interface_fake)

include(${CMAKE_SOURCE_DIR}/tests/tools/hikyaku/python_tests.cmake)

if(NOT TARGET hikyaku)
    return()
endif()

# A host that creates the component through the registry, as Tansaku will.
add_executable(pkg_registry_probe library_registry_probe.cpp)
target_link_libraries(pkg_registry_probe PRIVATE hikyaku_client Qt6::Widgets)
set_target_properties(pkg_registry_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

# The real library from a C program.
add_executable(pkg_c_interface_real library_c_interface_real.c)
target_link_libraries(pkg_c_interface_real PRIVATE hikyaku)
set_target_properties(pkg_c_interface_real PROPERTIES
    C_STANDARD 11 C_STANDARD_REQUIRED ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

# A library built with the sanitizers can only be loaded into Python with their runtime
# loaded first; Python's own allocations are not ours to check for leaks.
set(pkg_ctypes_env "")
if(TANSAKU_SANITIZE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE pkg_asan OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
                    OUTPUT_VARIABLE pkg_ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(pkg_ctypes_env "LD_PRELOAD=${pkg_asan}:${pkg_ubsan}"
        "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0")
endif()

pkg_add_python_tests(SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/library_ctypes_test.py
    TESTS UtfEightCall.test_mail_arrives_as_given
          UtfEightCall.test_two_calls_in_a_row_keep_their_own_requests
          UtfEightCall.test_bad_request_is_12_without_a_connection
          UtfEightCall.test_options_refused_before_any_connection
          Hosts.test_a_display_that_cannot_be_opened_falls_back_to_the_terminal_form
          Hosts.test_the_window_half_is_loaded_from_the_library_folder_only
          TableCall.test_send_through_the_interface_table
          TableCall.test_objects_alive_keep_the_library_in_use
          CProgram.test_c_program_sends_and_reports_outcomes
          Registration.test_entry_names_the_library_however_it_was_loaded
    ENV "HIKYAKU_LIBRARY=$<TARGET_FILE:hikyaku>"
        "HIKYAKU_C_PROGRAM=$<TARGET_FILE:pkg_c_interface_real>"
        "PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/tools/hikyaku"
        ${pkg_ctypes_env})

set(pkg_consumer_flags "")
if(TANSAKU_SANITIZE)
    set(pkg_consumer_flags "PKG_CONSUMER_FLAGS=-fsanitize=address,undefined")
endif()
pkg_add_python_tests(SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/library_install_test.py
    TESTS Installed.test_files_are_in_place Installed.test_no_run_path_reaches_the_current_folder
          Installed.test_window_half_is_a_plugin_beside_the_library
          Installed.test_cmake_package Installed.test_pkg_config
    ENV "PKG_BUILD_DIR=${CMAKE_BINARY_DIR}" ${pkg_consumer_flags})
