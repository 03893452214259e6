# Tests of Hikyaku.dll, the COM server, under Wine (prefix com_).
#
# com_stub/Hikyaku.dll   the COM server over a recording stand-in for the job, with the
#                        real identifiers: it shows what reaches clsSendEmail and what
#                        comes back, without sending anything
# com_client.exe         a C++ client (interface table and IDispatch)
# com_server_test.py     the driver: regsvr32, reg query, the client, cscript; with the
#                        real Hikyaku.dll (when the job is built) mails to aiosmtpd
if(NOT TARGET hikyaku_com_server)
    return()
endif()

hikyaku_add_com_dll(com_stub_dll
    OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/com_stub
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/com_stub_send_email.cpp)

add_executable(com_client ${CMAKE_CURRENT_LIST_DIR}/com_client.cpp)
target_link_libraries(com_client PRIVATE hikyaku_com_types version advapi32)
target_link_options(com_client PRIVATE -municode)
set_target_properties(com_client PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

set(com_real_dll "")
if(TARGET hikyaku_com_dll)
    set(com_real_dll "$<TARGET_FILE:hikyaku_com_dll>")
endif()

find_program(COM_OBJDUMP NAMES ${TANSAKU_MINGW_TRIPLE}-objdump x86_64-w64-mingw32-objdump)

# Every case registers the class in the one Wine prefix of the build: they take turns.
set(com_tests
    Registration.test_register_writes_the_keys_in_the_hive_of_the_process
    Registration.test_unregister_removes_every_key
    Registration.test_register_without_silent_reports_success
    Registration.test_dll_needs_no_runtime_files
    Registration.test_version_resource
    StubCalls.test_table_call_passes_the_twelve_texts_in_order
    StubCalls.test_dispatch_call_passes_the_twelve_texts_in_order
    StubCalls.test_null_texts_arrive_empty
    StubCalls.test_outcomes_come_back
    StubCalls.test_a_throwing_job_is_outcome_1_not_a_failed_call
    StubCalls.test_properties_round_trip_and_the_password_is_never_read_back
    StubCalls.test_dispatch_refuses_bad_calls
    StubCalls.test_dll_can_unload_only_when_nothing_is_held
    StubCalls.test_vbscript_passes_the_twelve_texts_and_gets_the_outcome
    StubCalls.test_vbscript_properties
    RealMail.test_table_client_delivers_a_japanese_mail_with_an_attachment
    RealMail.test_vbscript_delivers_a_japanese_mail_with_an_attachment)
foreach(test IN LISTS com_tests)
    add_test(NAME com_py_${test}
        COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/com_server_test.py -v ${test})
    set_tests_properties(com_py_${test} PROPERTIES
        ENVIRONMENT "LC_ALL=C.UTF-8;PYTHONDONTWRITEBYTECODE=1;PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/tools/hikyaku;COM_WINE_RUN=${CMAKE_SOURCE_DIR}/cmake/toolchains/wine-run.sh;COM_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;COM_STUB_DLL=$<TARGET_FILE:com_stub_dll>;COM_CLIENT=$<TARGET_FILE:com_client>;COM_REAL_DLL=${com_real_dll};COM_OBJDUMP=${COM_OBJDUMP}"
        TIMEOUT 300
        RESOURCE_LOCK hikyaku_com_registration
        SKIP_REGULAR_EXPRESSION "\\.\\.\\. skipped ")
endforeach()
