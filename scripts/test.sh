#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds everything and runs every test.
# Usage: scripts/test.sh [PRESET]   (PRESET: default or sanitize)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
bash scripts/deps.sh test
export LC_ALL=C.UTF-8
if [ "$preset" = sanitize ]; then
    # intercept_tls_get_addr=0: the runtime of GCC 12 takes a dynamic TLS block that
    # malloc happened to place at a certain page offset for the header glibc before 2.25
    # had, and its leak check then dies reading a made-up range ("Tracer caught signal
    # 11") at the exit of a program that loaded a library with TLS (tansaku --send).
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0
    export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
bash scripts/build.sh "$preset"
ctest --preset "$preset" -j "$(nproc)"
