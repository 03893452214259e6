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
