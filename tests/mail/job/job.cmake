# The send job end to end, against a scripted SMTP server on 127.0.0.1 (prefix job).
find_package(Qt6 REQUIRED COMPONENTS Test)

add_library(job_test_peers STATIC job_scripted_server.cpp job_scripted_server.h)
target_link_libraries(job_test_peers PUBLIC Threads::Threads)
find_package(Threads REQUIRED)

tansaku_add_gtest(job_send_test
    SOURCES job_send_test.cpp job_fake_window.h
    LIBS hikyaku_job job_test_peers)

tansaku_add_gtest(job_options_test
    SOURCES job_options_test.cpp job_fake_window.h
    LIBS hikyaku_job job_test_peers)

tansaku_add_gtest(job_form_test
    SOURCES job_form_test.cpp
    LIBS hikyaku_job job_test_peers Qt6::Test)

tansaku_add_gtest(job_noapp_test
    SOURCES job_noapp_test.cpp
    LIBS hikyaku_job job_test_peers)

tansaku_add_gtest(job_display_test
    SOURCES job_display_test.cpp
    LIBS hikyaku_display)
