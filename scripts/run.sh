#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the programs and the library (not the tests: preset
# "run", in the same build/ as scripts/test.sh) and starts Tansaku.
# Arguments are passed to the program (for example: scripts/run.sh --report).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build run
export LC_ALL=${LC_ALL:-C.UTF-8}
bash scripts/build.sh run
exec build/bin/tansaku "$@"
