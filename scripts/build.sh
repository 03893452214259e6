#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures and builds one preset (default: "default"). Usage: scripts/build.sh [PRESET]
#   TANSAKU_WERROR=ON   warnings in the project's code fail the build (CI sets it)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
cmake --preset "$preset" -DTANSAKU_WERROR="${TANSAKU_WERROR:-OFF}" >/dev/null
cmake --build --preset "$preset"
