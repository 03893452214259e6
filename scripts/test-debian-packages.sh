#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages as a distribution builds and a user installs them:
#   1. a bare Debian 12 root (debootstrap, minbase) gets the build dependencies of debian/
#      from apt and builds the packages there with dpkg-buildpackage -us -uc -b;
#   2. lintian -I --pedantic checks every package and the .changes (no error, no warning
#      left without an override);
#   3. another bare root installs them with apt-get install, runs the installed
#      tansaku --report and hikyaku --version, builds a tiny C program against
#      libhikyaku-dev with pkg-config and runs it;
#   4. apt-get purge (and autoremove) leave no file behind.
# Everything lives in build-debian/ of the tree, made anew on every run. Run by .ci/run
# with CI=true. Usage: scripts/test-debian-packages.sh   (MIRROR=URL: the Debian mirror,
# by default the first one of this machine's apt sources)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
bash scripts/deps.sh package

work=$PWD/build-debian
base=$work/base
builder=$work/build-root
target=$work/install-root
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
arch=$(dpkg --print-architecture)
packages=(tansaku libhikyaku1 libhikyaku-dev hikyaku)

mirror=${MIRROR:-$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources \
    2>/dev/null | grep -v security | head -n 1)}
mirror=${mirror:-$(awk '$1 == "deb" && $0 !~ /security/ { print $2; exit }' \
    /etc/apt/sources.list 2>/dev/null)}
mirror=${mirror:-http://deb.debian.org/debian}

step() { printf '\n== %s (%ss)\n' "$*" "$SECONDS"; }

# A command in a root: its own mount namespace and process tree with a fresh /proc, so
# nothing is mounted on the host and no process outlives the command.
in_root() {
    local root=$1
    shift
    unshare --mount --pid --fork --mount-proc="$root/proc" \
        chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

rm -rf "$work"
mkdir -p "$work"

step "bare Debian 12 root from $mirror"
debootstrap --variant=minbase bookworm "$base" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 30 "$work/debootstrap.log"; exit 1; }
cp /etc/resolv.conf "$base/etc/resolv.conf"
# No documentation is left out: the purge check must see every file the packages install.
cp -a "$base" "$builder"
cp -a "$base" "$target"

step "build dependencies in the build root"
mkdir -p "$builder/build/tansaku-$version"
git ls-files --cached --others --exclude-standard -z |
    xargs -0 cp --parents -t "$builder/build/tansaku-$version"
in_root "$builder" apt-get update -q >/dev/null
in_root "$builder" apt-get install -y -q --no-install-recommends build-essential \
    >"$work/build-deps.log" 2>&1 || { tail -n 30 "$work/build-deps.log"; exit 1; }
in_root "$builder" sh -c "cd /build/tansaku-$version &&
    apt-get build-dep -y -q --no-install-recommends ./" >>"$work/build-deps.log" 2>&1 ||
    { tail -n 30 "$work/build-deps.log"; exit 1; }

step "dpkg-buildpackage -us -uc -b in the build root"
in_root "$builder" sh -c "cd /build/tansaku-$version &&
    DEB_BUILD_OPTIONS=parallel=$(nproc) dpkg-buildpackage -us -uc -b" \
    >"$work/dpkg-buildpackage.log" 2>&1 || { tail -n 40 "$work/dpkg-buildpackage.log"; exit 1; }
out=$work/packages
mkdir -p "$out"
changes=tansaku_${version}_${arch}.changes
cp "$builder/build/$changes" "$out/"
for p in "${packages[@]}"; do
    cp "$builder/build/${p}_${version}_${arch}.deb" "$out/"
done
cp "$builder/build/"*.buildinfo "$out/"
cp "$builder"/build/*-dbgsym_*.deb "$out/" 2>/dev/null || true
ls -l "$out"

step "lintian -I --pedantic"
# --fail-on warning: a warning fails unless an override in debian/ explains it. The
# packages first, each with its overrides; then the .changes, which cannot carry
# overrides: there the one error left, malformed-contact (the maintainer is named without a
# mail address because the project has none yet, see debian/*.lintian-overrides), is
# suppressed by name, for the .changes and the automatic -dbgsym packages it lists.
debs=()
for p in "${packages[@]}"; do debs+=("$out/${p}_${version}_${arch}.deb"); done
lint() {
    local status=0
    lintian -I --pedantic --fail-on error,warning --display-experimental "$@" \
        >"$work/lintian.log" 2>&1 || status=$?
    grep -v 'running with root privileges' "$work/lintian.log" || true
    return "$status"
}
lint "${debs[@]}"
lint --suppress-tags malformed-contact "$out/$changes"

step "apt-get install into another bare root"
in_root "$target" apt-get update -q >/dev/null
# The consumer's tools first, so that what the packages bring is told apart from them;
# and ca-certificates, which the packages need and the root's own apt recommends, so that
# autoremove would keep it (with its generated certificate links) after the purge.
in_root "$target" apt-get install -y -q --no-install-recommends gcc libc6-dev pkg-config \
    ca-certificates \
    >"$work/install.log" 2>&1 || { tail -n 30 "$work/install.log"; exit 1; }
snapshot() {
    (cd "$1" && find . -xdev \( -path ./proc -o -path ./tmp -o -path ./var/cache \
        -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./var/log -o -path ./root \
        -o -path ./run -o -path ./dev \) -prune -o -print) | LC_ALL=C sort
}
snapshot "$target" >"$work/before.txt"
mkdir -p "$target/tmp/packages"
cp "${out}"/*_"${version}"_"${arch}".deb "$target/tmp/packages/"
rm -f "$target"/tmp/packages/*-dbgsym_*.deb
debs=()
for p in "${packages[@]}"; do debs+=("/tmp/packages/${p}_${version}_${arch}.deb"); done
in_root "$target" apt-get install -y -q --no-install-recommends "${debs[@]}" \
    >>"$work/install.log" 2>&1 || { tail -n 30 "$work/install.log"; exit 1; }
in_root "$target" dpkg-query -W "${packages[@]}"

step "the installed programs"
in_root "$target" tansaku --report >"$work/report.txt"
head -n 3 "$work/report.txt"
grep -q $'^\[システム情報\]\r$' "$work/report.txt"
in_root "$target" hikyaku --version | tee "$work/version.txt"
[ "$(cat "$work/version.txt")" = "hikyaku $version" ]

step "a C program built against libhikyaku-dev with pkg-config"
cp tests/mail/component/library_consumer/consumer.c "$target/tmp/consumer.c"
cflags=$(in_root "$target" pkg-config --cflags hikyaku | xargs)
libs=$(in_root "$target" pkg-config --libs hikyaku | xargs)
echo "pkg-config: cflags '$cflags', libs '$libs'"
# The headers are in the system's include folder, so pkg-config names no -I at all.
[ -z "$cflags" ] && [ "$libs" = "-lhikyaku" ]
in_root "$target" sh -c 'cd /tmp && gcc -Wall -Werror consumer.c $(pkg-config --cflags --libs hikyaku) -o consumer && ./consumer' |
    tee "$work/consumer.txt"
grep -qx 'exports answer' "$work/consumer.txt"
rm -f "$target/tmp/consumer" "$target/tmp/consumer.c"

step "apt-get purge leaves no file behind"
in_root "$target" apt-get purge -y -q "${packages[@]}" >>"$work/install.log" 2>&1
in_root "$target" apt-get autoremove --purge -y -q >>"$work/install.log" 2>&1
snapshot "$target" >"$work/after.txt"
left=$(LC_ALL=C comm -13 "$work/before.txt" "$work/after.txt")
if [ -n "$left" ]; then
    echo "left behind after the purge:" >&2
    echo "$left" >&2
    exit 1
fi
if in_root "$target" dpkg-query -W "${packages[@]}" 2>/dev/null | grep -q .; then
    echo "still known to dpkg after the purge" >&2
    exit 1
fi
step "the Debian packages passed"
rm -rf "$base" "$builder" "$target"
