# SPDX-License-Identifier: MIT
include_guard(GLOBAL)
# pkg_add_python_tests(SCRIPT file TESTS Class.test ... [ENV VAR=VALUE ...])
# One ctest case per Python test, run by Debian's interpreter (the one with aiosmtpd).
function(pkg_add_python_tests)
    cmake_parse_arguments(P "" "SCRIPT" "TESTS;ENV" ${ARGN})
    foreach(test IN LISTS P_TESTS)
        add_test(NAME pkg_py_${test} COMMAND /usr/bin/python3 ${P_SCRIPT} -v ${test})
        set_tests_properties(pkg_py_${test} PROPERTIES
            ENVIRONMENT "LC_ALL=C.UTF-8;PYTHONDONTWRITEBYTECODE=1;${P_ENV}" TIMEOUT 300
            SKIP_REGULAR_EXPRESSION "\\.\\.\\. skipped ")
    endforeach()
endfunction()
