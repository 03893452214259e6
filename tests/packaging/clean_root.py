# SPDX-License-Identifier: MIT
"""A clean root for installing a Debian package with dpkg --root: an empty tree whose dpkg
database knows only the packages the package depends on (followed through their own
dependencies, as the host has them installed), and whose files are those packages' files
from the host. Nothing else of the host is in it, so a dependency the package forgot to
declare shows up as a program that does not start in the root."""

import os
import re
import shutil
import subprocess

STATUS = "/var/lib/dpkg/status"

# Run by every maintainer script and by dpkg itself inside the root; Debian never declares
# these (they are essential), so the root gets them as a base.
BASE = ["dash", "libc-bin", "coreutils", "diffutils", "findutils", "grep", "sed", "tar"]


def read_status(path=STATUS):
    """Installed packages of the host: name (without architecture) -> stanza text."""
    with open(path, encoding="utf-8") as f:
        stanzas = f.read().split("\n\n")
    packages = {}
    for stanza in stanzas:
        fields = parse_stanza(stanza)
        if fields.get("Status", "").endswith(" installed") and "Package" in fields:
            packages.setdefault(fields["Package"], (stanza.strip("\n"), fields))
    return packages


def parse_stanza(stanza):
    fields = {}
    key = None
    for line in stanza.splitlines():
        if line.startswith((" ", "\t")) and key:
            fields[key] += "\n" + line
        elif ":" in line:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return fields


def relation_names(text):
    """A Depends field as a list of alternatives, each a list of package names."""
    result = []
    for group in text.split(","):
        names = []
        for alternative in group.split("|"):
            alternative = alternative.strip()
            if alternative:
                names.append(re.split(r"[\s(:\[]", alternative, 1)[0])
        if names:
            result.append(names)
    return result


def closure(packages, wanted):
    """The installed packages that `wanted` (lists of alternatives) pull in."""
    provides = {}
    for name, (_, fields) in packages.items():
        for group in relation_names(fields.get("Provides", "")):
            provides.setdefault(group[0], name)
    chosen = set()
    pending = list(wanted)
    while pending:
        alternatives = pending.pop()
        found = None
        for candidate in alternatives:
            if candidate in packages:
                found = candidate
                break
            if candidate in provides:
                found = provides[candidate]
                break
        if found is None:
            raise LookupError("not installed on this machine: " + " | ".join(alternatives))
        if found in chosen:
            continue
        chosen.add(found)
        fields = packages[found][1]
        for key in ("Pre-Depends", "Depends"):
            pending.extend(relation_names(fields.get(key, "")))
    return chosen


def package_files(name):
    listing = subprocess.run(["dpkg-query", "-L", name], capture_output=True, text=True)
    if listing.returncode != 0 and ":" not in name:
        # A package installed for a second architecture too (zlib1g and zlib1g:i386 where
        # 32-bit Wine is installed) must be named with the machine's own.
        native = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                                text=True, check=True).stdout.strip()
        listing = subprocess.run(["dpkg-query", "-L", name + ":" + native],
                                 capture_output=True, text=True)
    listing.check_returncode()
    return [line for line in listing.stdout.splitlines() if line.startswith("/")]


def place(source, target):
    """The host's file in the root: linked when it can be (files are never written in
    place by dpkg or the programs we run), else copied; symbolic links as they are."""
    if os.path.islink(source):
        if not os.path.lexists(target):
            os.symlink(os.readlink(source), target)
    elif os.path.isdir(source):
        os.makedirs(target, exist_ok=True)
    elif os.path.isfile(source):
        if os.path.lexists(target):
            return
        if source.startswith("/usr/"):
            try:
                os.link(source, target)
                return
            except OSError:
                pass
        shutil.copy2(source, target)


def make_root(root, depends_text):
    """Builds the root at `root` for a package whose Depends field is `depends_text`.
    Returns the names of the packages placed in it."""
    packages = read_status()
    names = closure(packages, relation_names(depends_text) + [[b] for b in BASE])
    # The merged /usr of the host: /bin, /lib, /lib64 and /sbin are links into /usr.
    os.makedirs(root, exist_ok=True)
    for top in ("bin", "lib", "lib64", "sbin"):
        host = os.path.join("/", top)
        if os.path.islink(host):
            os.makedirs(os.path.join(root, "usr", top), exist_ok=True)
            os.symlink(os.readlink(host), os.path.join(root, top))
    for folder in ("etc", "tmp", "root", "proc", "var/lib/dpkg/info", "var/lib/dpkg/updates",
                   "var/lib/dpkg/triggers", "var/log"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    os.chmod(os.path.join(root, "tmp"), 0o1777)
    for name in sorted(names):
        for path in package_files(name):
            target = os.path.join(root, path.lstrip("/"))
            # A path through one of the links above lands in /usr already.
            os.makedirs(os.path.dirname(os.path.realpath(target)) if os.path.islink(
                os.path.dirname(target)) else os.path.dirname(target), exist_ok=True)
            place(path, target)
        for info in os.listdir("/var/lib/dpkg/info"):
            if info.endswith(".list") and info[:-len(".list")].split(":")[0] == name:
                shutil.copy2(os.path.join("/var/lib/dpkg/info", info),
                             os.path.join(root, "var/lib/dpkg/info", info))
    with open(os.path.join(root, "var/lib/dpkg/status"), "w", encoding="utf-8") as f:
        for name in sorted(names):
            f.write(packages[name][0] + "\n\n")
    open(os.path.join(root, "var/lib/dpkg/available"), "w").close()
    with open(os.path.join(root, "etc/passwd"), "w") as f:
        f.write("root:x:0:0:root:/root:/bin/sh\n")
    with open(os.path.join(root, "etc/group"), "w") as f:
        f.write("root:x:0:\n")
    with open(os.path.join(root, "etc/hosts"), "w") as f:
        f.write("127.0.0.1 localhost\n::1 localhost\n")
    return names
