#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows build, tested under Wine: installs what is missing (scripts/deps.sh windows),
# configures and builds the "windows-x86" preset (the 32-bit Hikyaku, in build-windows-x86/)
# and the "windows" preset (in build-windows/, with the help file Tansaku.chm and the
# installer Tansaku-<version>-setup.exe), makes a fresh Wine prefix in the build tree (Wine's
# null graphics driver: no display needed) and runs every test of that build there (the
# installer's in a prefix of their own, build-windows/wineprefix-setup).
# Usage: scripts/test-windows.sh    (JOBS=N: compile and test jobs, 4 unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-4}
bash scripts/deps.sh windows
export LC_ALL=C.UTF-8
# The 32-bit Hikyaku.dll and hikyaku.exe first (build-windows-x86/): the 64-bit build's
# tests load them through Wine's 32-bit side.
cmake --preset windows-x86 >/dev/null
cmake --build --preset windows-x86 -j "$jobs"
cmake --preset windows -DTANSAKU_HIKYAKU_X86_DIR="$PWD/build-windows-x86/bin" \
    -DTANSAKU_WERROR="${TANSAKU_WERROR:-OFF}" >/dev/null
cmake --build --preset windows -j "$jobs"

# A fresh prefix on every run, so that nothing an earlier run left in it counts.
prefix=$PWD/build-windows/wineprefix
WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
rm -rf "$prefix" "$prefix.lock"
echo "Wine prefix: $prefix ($(cmake/toolchains/wine-run.sh "$prefix" cmd /c ver | tr -s '\n' ' '))"

status=0
ctest --preset windows -j "$jobs" || status=$?
# Leave no Wine process behind.
WINEPREFIX=$prefix wineserver -w || true
WINEPREFIX=$prefix-setup wineserver -k >/dev/null 2>&1 || true
exit "$status"
