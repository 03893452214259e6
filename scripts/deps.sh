#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages a build needs when any is missing.
#   scripts/deps.sh build   compiler, CMake, Qt, the libraries the programs link, the icon renderer
#   scripts/deps.sh test    the above plus the test frameworks (GoogleTest) and test peers
#   scripts/deps.sh run     the above for "build" plus a Japanese font for the windows and
#                           Qt's Japanese texts (copy and paste menus, "OK")
#   scripts/deps.sh windows the above for "build" plus the Windows cross compiler
#                           (mingw-w64), GoogleTest's sources and Wine to run the tests, and the
#                           locale sources the COM script tests build a Japanese locale from
#   scripts/deps.sh package the Debian packages' check (CI): debootstrap for the clean roots
#                           they are built and installed in, lintian
# As root it runs apt-get; otherwise it prints the exact command to run as root and fails.
set -euo pipefail

build_pkgs=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-base-private-dev libgl-dev
            libcups2-dev libblkid-dev libdbus-1-dev libsecret-1-dev libc-bin librsvg2-bin libssl-dev)
# The package, desktop-file and screenshot tests: dpkg-dev and file for the Debian
# package's shared-library dependencies, the validators, an X server with its tools, a
# private session and accessibility bus to find the windows' buttons, and the Japanese
# font the windows are drawn with; a Secret Service (gnome-keyring) for the password test;
# openssl for the mail tests' certificates (python3-cryptography for those dated in the past
# or the future, which Debian 12's openssl command cannot make); iproute2 (ip) for the live network adapter
# check and locales for the locale definitions a test builds a decimal-comma locale from;
# python3-jsonschema checks --json against its schema, ansible-core reads the fact file,
# systemd (systemd-analyze) checks the report timer's units, util-linux (unshare) and
# hostname give the fleet test its twenty host names; neomutt in tmux, the mail program
# that reads the UTF-8 form back.
test_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev python3 python3-aiosmtpd python3-cryptography python3-jsonschema
           ansible-core systemd util-linux hostname neomutt tmux
           dbus-daemon python3-dbus python3-gi openssl iproute2 locales
           dpkg-dev file desktop-file-utils appstream xvfb x11-apps x11-utils xdotool
           dbus-bin at-spi2-core gir1.2-atspi-2.0 fonts-ipafont-gothic gnome-keyring
           ca-certificates)
# libssl3 is the TLS library the mail component runs with; ca-certificates the system's
# certificate store it verifies servers against.
run_pkgs=(fonts-ipafont-gothic qt6-translations-l10n libssl3 ca-certificates)
# python3 and openssl: the TLS servers and certificates of the Schannel tests.
# The Windows tests' peers run on the Linux side: aiosmtpd for the mail that Hikyaku.dll
# and hikyaku.exe send, openssl for the TLS tests' certificates, locales for the Japanese
# locale that cscript reads its script in.
# The 32-bit Hikyaku: its compiler, and Wine's 32-bit side (wine32:i386, from Debian's i386
# architecture, which is added for it) to run the 32-bit cscript that loads it.
# The help file Tansaku.chm: chmcmd (Free Pascal's help compiler) builds it, the chmlib
# tools read it back in its test; nsis (makensis) builds the installer. The screenshots of
# the Win32 windows: an X server and its tools, and the Japanese font Wine draws them with.
windows_pkgs=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest wine wine64
              wine64-tools wine32:i386 locales python3 python3-aiosmtpd python3-cryptography
              openssl fp-utils-3.2.2 libchm-bin nsis xvfb x11-apps xdotool fonts-ipafont-gothic)

package_pkgs=(debootstrap lintian)

wanted=("${build_pkgs[@]}")
for what in "$@"; do
    case "$what" in
        build) ;;
        test) wanted+=("${test_pkgs[@]}") ;;
        run) wanted+=("${run_pkgs[@]}") ;;
        windows) wanted+=("${windows_pkgs[@]}") ;;
        package) wanted+=("${package_pkgs[@]}") ;;
        *) echo "deps.sh: unknown group '$what' (build, test, run, windows, package)" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${db:Status-Status}\n' "$p" 2>/dev/null | grep -qx installed; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

install="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    # A bare Debian has no sudo: su asks for root's password instead.
    {
        echo "These Debian packages are missing. Install them as root with:"
        echo "  sudo sh -c '$install'"
        echo "or, where sudo is not installed:"
        echo "  su -c '$install'"
    } >&2
    exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
for p in "${missing[@]}"; do
    case "$p" in
        *:i386)
            if ! dpkg --print-foreign-architectures | grep -qx i386; then
                dpkg --add-architecture i386
            fi ;;
    esac
done
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
