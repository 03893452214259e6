# SPDX-License-Identifier: MIT
"""scripts/spdx.py on a small git tree of its own: --check names each source file without
the licence line and fails; --add puts the line in each file's comment syntax, after a
shebang, keeping CR LF line ends; data files are left alone; then --check passes. The last
case checks this tree itself."""

import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ["PKG_SOURCE_DIR"]
SCRIPT = os.path.join(SOURCE, "scripts", "spdx.py")

FILES = {
    # path: (text before, first lines after --add; None: left as it is)
    "a/main.cpp": ("int main() {}\n", "// SPDX-License-Identifier: MIT\nint main() {}\n"),
    "a/room.h": ("#pragma once\n", "// SPDX-License-Identifier: MIT\n#pragma once\n"),
    "a/CMakeLists.txt": ("add_library(a)\n", "# SPDX-License-Identifier: MIT\nadd_library(a)\n"),
    "run.sh": ("#!/bin/sh\necho hi\n", "#!/bin/sh\n# SPDX-License-Identifier: MIT\necho hi\n"),
    "tool.py": ('"""Doc."""\n', '# SPDX-License-Identifier: MIT\n"""Doc."""\n'),
    "win.cpp": ("int x;\r\nint y;\r\n", "// SPDX-License-Identifier: MIT\r\nint x;\r\n"),
    "docs/page.1": (".TH A 1\n", ".\\\" SPDX-License-Identifier: MIT\n.TH A 1\n"),
    "lib.def": ("EXPORTS\n", "; SPDX-License-Identifier: MIT\nEXPORTS\n"),
    "v.h.in": ("#define V @V@\n", "// SPDX-License-Identifier: MIT\n#define V @V@\n"),
    "done.cpp": ("// SPDX-License-Identifier: MIT\nint z;\n", None),
    "fixture/cpuinfo": ("processor : 0\n", None),
    "help.html": ("<html></html>\n", None),
    "README.md": ("# A\n", None),
}


def spdx(root, flag):
    return subprocess.run([sys.executable, SCRIPT, flag], capture_output=True, text=True,
                          env=dict(os.environ, SPDX_ROOT=root), timeout=60)


class Spdx(unittest.TestCase):
    def test_check_then_add_then_check(self):
        with tempfile.TemporaryDirectory() as root:
            for path, (text, _) in FILES.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", newline="") as f:
                    f.write(text)
            subprocess.run(["git", "init", "-q", root], check=True)
            subprocess.run(["git", "-C", root, "add", "."], check=True)

            before = spdx(root, "--check")
            self.assertEqual(before.returncode, 1)
            named = sorted(line.split(":")[0] for line in before.stderr.splitlines()
                           if ": no " in line)
            self.assertEqual(named, sorted(p for p, (_, after) in FILES.items() if after))

            self.assertEqual(spdx(root, "--add").returncode, 0)
            for path, (text, after) in FILES.items():
                with open(os.path.join(root, path), newline="") as f:
                    now = f.read()
                with self.subTest(path=path):
                    if after is None:
                        self.assertEqual(now, text)
                    else:
                        self.assertTrue(now.startswith(after), repr(now))
                        self.assertEqual(now.count("SPDX-License-Identifier"), 1)
            self.assertEqual(spdx(root, "--check").returncode, 0)
            # A second sweep changes nothing.
            self.assertIn("added to 0 files", spdx(root, "--add").stdout)

    def test_this_tree(self):
        if not os.path.isdir(os.path.join(SOURCE, ".git")) and not os.path.isfile(
                os.path.join(SOURCE, ".git")):
            self.skipTest("not a git checkout")
        result = spdx(SOURCE, "--check")
        self.assertEqual(result.returncode, 0, result.stderr[-3000:])


if __name__ == "__main__":
    unittest.main()
