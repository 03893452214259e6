#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one Windows program under Wine: the emulator of the Windows build.
#   wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
# PREFIX is the Wine prefix, made here on first use (under a lock: tests start in
# parallel): Wine's null graphics driver, so that no display is needed, no offer to
# download Mono or Gecko, and no menu entries or icons on the Linux side for the shortcuts
# a program makes (winemenubuilder; the installer's Start menu). The program's standard
# output comes back with Unix line ends (the C runtime writes CR LF), as the tools that
# read it expect. A non-zero exit status is passed on and also said on standard error as
# "wine-run: exit status N", so that a test can look for it in the output as well.
set -uo pipefail
if [ $# -lt 2 ]; then
    echo "usage: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]" >&2
    exit 2
fi
prefix=$1
shift
export WINEPREFIX=$prefix
export WINEDEBUG=-all
# WINE_RUN_DLLOVERRIDES: more of them for one run (a test that takes a system DLL away).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINE_RUN_DLLOVERRIDES:+;$WINE_RUN_DLLOVERRIDES}"

# Programs start through the 64-bit loader. With Wine's 32-bit side installed as well (for
# the 32-bit Hikyaku), Debian's "wine" would start them through the 32-bit one, and a
# program named without its folder (regsvr32, cscript, reg) would be the 32-bit program of
# SysWOW64, with the 32-bit registry view. 32-bit programs still run: named by their
# SysWOW64 path, or as the 32-bit files they are.
if [ -x /usr/lib/wine/wine64 ]; then
    loader=/usr/lib/wine/wine64
    export WINELOADER=$loader
else
    loader=wine
fi

if [ ! -f "$prefix/.tansaku-ready" ]; then
    mkdir -p "$(dirname "$prefix")"
    exec 9>"$prefix.lock"
    flock 9
    if [ ! -f "$prefix/.tansaku-ready" ]; then
        rm -rf "$prefix"
        if ! env -u DISPLAY -u WAYLAND_DISPLAY "$loader" wineboot --init >/dev/null 2>&1 ||
            ! "$loader" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1; then
            echo "wine-run: could not make the Wine prefix $prefix" >&2
            exit 125
        fi
        # The registry reaches its files when the server ends.
        wineserver -w
        touch "$prefix/.tansaku-ready"
    fi
    exec 9>&-
fi

"$loader" "$@" | tr -d '\r'
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
    echo "wine-run: exit status $status" >&2
fi
exit "$status"
