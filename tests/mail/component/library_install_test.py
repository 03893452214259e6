# SPDX-License-Identifier: MIT
"""Installing libhikyaku into a temporary prefix gives what another program needs: the
library, its headers, a CMake package, a pkg-config file, the program and the system
registry entry; and a small consumer builds and runs with each way of finding it."""

import os
import shlex
import subprocess
import tempfile
import unittest

BUILD = os.environ["PKG_BUILD_DIR"]
CONSUMER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "library_consumer")
FLAGS = os.environ.get("PKG_CONSUMER_FLAGS", "")


def run(args, **kwargs):
    result = subprocess.run(args, capture_output=True, timeout=280, **kwargs)
    if result.returncode != 0:
        raise AssertionError("{} failed ({}):\n{}\n{}".format(
            " ".join(args), result.returncode, result.stdout.decode("utf-8", "replace"),
            result.stderr.decode("utf-8", "replace")))
    return result.stdout.decode("utf-8", "replace")


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.prefix = os.path.join(cls.temp.name, "prefix")
        run(["cmake", "--install", BUILD, "--prefix", cls.prefix, "--component", "hikyaku"])
        libs = [d for d in ("lib", "lib64", "lib/x86_64-linux-gnu")
                if os.path.exists(os.path.join(cls.prefix, d, "libhikyaku.so"))]
        cls.libdir = os.path.join(cls.prefix, libs[0]) if libs else None

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def test_files_are_in_place(self):
        self.assertIsNotNone(self.libdir, "libhikyaku.so not installed")
        for name in ("libhikyaku.so", "libhikyaku.so.1", "cmake/Hikyaku/HikyakuConfig.cmake",
                     "cmake/Hikyaku/HikyakuConfigVersion.cmake", "pkgconfig/hikyaku.pc"):
            self.assertTrue(os.path.exists(os.path.join(self.libdir, name)), name)
        self.assertTrue(os.path.exists(os.path.join(self.prefix, "share/doc/hikyaku/hikyaku.md")))
        for header in ("hikyaku.h", "cls_send_email.h", "send_outcome.h", "send_request.h",
                       "send_options.h"):
            self.assertTrue(os.path.exists(os.path.join(self.prefix, "include", "hikyaku",
                                                        header)), header)
        soname = run(["readelf", "-d", os.path.join(self.libdir, "libhikyaku.so")])
        self.assertIn("Library soname: [libhikyaku.so.1]", soname)
        # Only the interface is visible; the rooms linked into the library stay inside.
        symbols = run(["nm", "-D", "-C", "--defined-only",
                       os.path.join(self.libdir, "libhikyaku.so.1")])
        names = sorted(line.split(" ", 2)[2].split("(")[0].split("@@")[0]
                       for line in symbols.splitlines() if " A " not in line)
        self.assertEqual(names, sorted([
            "DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer",
            "HIKYAKU_CLSID_clsSendEmail", "HIKYAKU_IID_IClassFactory", "HIKYAKU_IID_IUnknown",
            "HIKYAKU_IID_clsSendEmailInterface", "HIKYAKU_LIBID_Hikyaku", "HikyakuSendEmail",
            "HikyakuSendEmailEx", "hikyaku::clsSendEmail::SendEmail"] + [
            "hikyaku::clsSendEmail::" + member for member in (
                "clsSendEmail", "clsSendEmail", "~clsSendEmail", "~clsSendEmail",
                "put_Security", "get_Security[abi:cxx11]", "put_UserName",
                "get_UserName[abi:cxx11]", "put_Password", "get_Password[abi:cxx11]",
                "put_CAFile", "get_CAFile[abi:cxx11]", "put_Charset", "get_Charset[abi:cxx11]",
                "put_StatusLines", "get_StatusLines[abi:cxx11]")]))

        entry = os.path.join(self.prefix, "share/hikyaku/components/Hikyaku.clsSendEmail.component")
        with open(entry, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("ProgId=Hikyaku.clsSendEmail\n", text)
        self.assertIn("Library={}/libhikyaku.so.1\n".format(self.libdir), text)

        program = os.path.join(self.prefix, "bin", "hikyaku")
        self.assertIn("--server", run([program, "--help"]))
        # The installed program runs on the installed library, not the build tree's.
        found = [line.split("=>")[1].split("(")[0].strip()
                 for line in run(["ldd", program]).splitlines() if "libhikyaku.so" in line]
        self.assertEqual([os.path.realpath(p) for p in found],
                         [os.path.realpath(os.path.join(self.libdir, "libhikyaku.so.1"))])

    def test_window_half_is_a_plugin_beside_the_library(self):
        plugin = os.path.join(self.libdir, "hikyaku", "libhikyaku-gui.so")
        self.assertTrue(os.path.isfile(plugin))
        symbols = run(["nm", "-D", "--defined-only", plugin])
        names = [line.split()[-1].split("@@")[0] for line in symbols.splitlines()
                 if " A " not in line]
        self.assertEqual(names, ["HikyakuGuiSide1"])
        # A send without a window loads no Widgets and no Gui: only the plug-in links them.
        def needed(binary):
            return [line.split("[", 1)[1].rstrip("]") for line in
                    run(["readelf", "-d", binary]).splitlines() if "(NEEDED)" in line]
        for binary in (os.path.join(self.prefix, "bin", "hikyaku"),
                       os.path.join(self.libdir, "libhikyaku.so.1")):
            libraries = needed(binary)
            self.assertIn("libQt6Core.so.6", libraries, binary)
            for name in ("libQt6Widgets.so.6", "libQt6Gui.so.6"):
                self.assertNotIn(name, libraries, binary)
        self.assertIn("libQt6Widgets.so.6", needed(plugin))

    def test_no_run_path_reaches_the_current_folder(self):
        # An empty run path entry makes the loader search the current folder first.
        for binary in (os.path.join(BUILD, "bin", "hikyaku"),
                       os.path.join(BUILD, "lib", "libhikyaku.so.1"),
                       os.path.join(self.prefix, "bin", "hikyaku"),
                       os.path.join(self.libdir, "libhikyaku.so.1"),
                       os.path.join(BUILD, "lib", "hikyaku", "libhikyaku-gui.so"),
                       os.path.join(self.libdir, "hikyaku", "libhikyaku-gui.so")):
            for line in run(["readelf", "-d", binary]).splitlines():
                if "(RUNPATH)" in line or "(RPATH)" in line:
                    entries = line.split("[", 1)[1].rsplit("]", 1)[0].split(":")
                    self.assertNotIn("", entries, binary + ": " + line)
                    for entry in entries:
                        self.assertTrue(entry.startswith(("/", "$ORIGIN")), binary + ": " + line)

    def test_cmake_package(self):
        build = os.path.join(self.temp.name, "cmake-consumer")
        configure = ["cmake", "-S", CONSUMER, "-B", build, "-DCMAKE_PREFIX_PATH=" + self.prefix]
        if FLAGS:
            configure += ["-DCMAKE_C_FLAGS=" + FLAGS, "-DCMAKE_CXX_FLAGS=" + FLAGS]
        run(configure)
        run(["cmake", "--build", build])
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        self.assertIn("exports answer", run([os.path.join(build, "consumer_c")], env=env))
        self.assertIn("outcome 12", run([os.path.join(build, "consumer_cpp")], env=env))

    def test_pkg_config(self):
        env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(self.libdir, "pkgconfig"))
        flags = run(["pkg-config", "--cflags", "--libs", "hikyaku"], env=env).split()
        self.assertIn("-lhikyaku", flags)
        self.assertEqual(run(["pkg-config", "--modversion", "hikyaku"], env=env).strip(), "1.0.0")
        out = os.path.join(self.temp.name, "pc_consumer")
        run(["cc", "-std=c11", os.path.join(CONSUMER, "consumer.c"), "-o", out] + flags +
            shlex.split(FLAGS), env=env)
        env["LD_LIBRARY_PATH"] = self.libdir
        self.assertIn("exports answer", run([out], env=env))


if __name__ == "__main__":
    unittest.main()
