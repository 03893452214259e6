#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a test program inside a private D-Bus session with its own GNOME Keyring, whose
# login keyring is made and unlocked with an empty password; HOME and the XDG folders
# point into a temporary folder, so the user's own keyring is never touched.
# Exit 77 (skipped) when the session or the keyring cannot be started here.
set -u
for tool in dbus-run-session gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (Debian packages dbus-daemon, gnome-keyring)" >&2
        exit 77
    fi
done
home=$(mktemp -d "${TMPDIR:-/tmp}/tansaku-keyring-XXXXXX") || exit 77
chmod 700 "$home"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
       XDG_RUNTIME_DIR="$home/run" XDG_CACHE_HOME="$home/cache"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
dbus-run-session -- bash -c '
    if ! echo | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; then
        echo "skipped: gnome-keyring-daemon did not start in the private session" >&2
        exit 77
    fi
    # The daemon detaches; its process is the one that owns the Secret Service name.
    keyring=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID \
        string:org.freedesktop.secrets 2>/dev/null | awk "{print \$2}")
    "$@"
    status=$?
    [ -n "$keyring" ] && kill "$keyring" 2>/dev/null
    exit $status
' secret-session "$@" 2> >(grep -v -e "Failed to set fd limit" -e "dbus-daemon\[" >&2)
