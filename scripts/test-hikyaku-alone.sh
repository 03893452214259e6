#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Hikyaku and its tests from a copy of the tree that holds no program folder
# (probes/, settings/, app/ and their tests), with TANSAKU_BUILD_PROGRAM=OFF, and runs
# those tests: the mail component must build on the ground floor and itself alone.
# Usage: scripts/test-hikyaku-alone.sh    (JOBS=N: compile and test jobs, nproc unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
bash scripts/deps.sh test
export LC_ALL=C.UTF-8

work=$PWD/build-hikyaku-alone
source=$work/source
rm -rf "$source"
mkdir -p "$source"
# The tracked files (and those not yet committed), without the program's folders.
git ls-files --cached --others --exclude-standard -z |
    grep -zvE '^(probes|settings|app|tests/probes|tests/settings|tests/app|tests/packaging)/' |
    xargs -0 cp --parents -t "$source"
for folder in probes settings app; do
    if [ -e "$source/$folder" ]; then
        echo "test-hikyaku-alone: $folder/ is still in the copy" >&2
        exit 1
    fi
done

cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTANSAKU_BUILD_PROGRAM=OFF -DTANSAKU_WERROR="${TANSAKU_WERROR:-OFF}" >/dev/null
cmake --build "$work/build" -j "$jobs"
ctest --test-dir "$work/build" -j "$jobs" --output-on-failure --no-tests=error
