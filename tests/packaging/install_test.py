# SPDX-License-Identifier: MIT
"""cmake --install puts Tansaku where a desktop finds it: the programs, Hikyaku, the help
pages, the desktop entry, the icons and the AppStream metainfo under the prefix; the
desktop's own validators accept the entry and the metainfo."""

import configparser
import os
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

BUILD = os.environ["PKG_BUILD_DIR"]
SOURCE = os.environ["PKG_SOURCE_DIR"]
VERSION = os.environ["PKG_PROJECT_VERSION"]
APP_ID = os.environ["PKG_APP_ID"]
HAVE_TANSAKU = os.environ.get("PKG_HAVE_TANSAKU") == "1"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def run(args, **kwargs):
    result = subprocess.run(args, capture_output=True, timeout=120, **kwargs)
    if result.returncode != 0:
        raise AssertionError("{} failed ({}):\n{}\n{}".format(
            " ".join(args), result.returncode, result.stdout.decode("utf-8", "replace"),
            result.stderr.decode("utf-8", "replace")))
    return result.stdout.decode("utf-8", "replace")


def png_header(path):
    """(width, height, colour type) from a PNG's IHDR chunk."""
    with open(path, "rb") as f:
        data = f.read(33)
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", path
    width, height, _, colour = struct.unpack(">IIBB", data[16:26])
    return width, height, colour


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory(prefix="tansaku-install-")
        cls.prefix = cls.temp.name
        run(["cmake", "--install", BUILD, "--prefix", cls.prefix])
        cls.share = os.path.join(cls.prefix, "share")
        cls.desktop = os.path.join(cls.share, "applications", APP_ID + ".desktop")
        cls.metainfo = os.path.join(cls.share, "metainfo", APP_ID + ".metainfo.xml")

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def test_everything_is_in_its_place(self):
        expected = ["bin/hikyaku", "lib/libhikyaku.so.1", "lib/hikyaku/libhikyaku-gui.so",
                    "lib/cmake/Hikyaku/HikyakuConfig.cmake",
                    "lib/pkgconfig/hikyaku.pc", "include/hikyaku/cls_send_email.h",
                    "share/hikyaku/components/Hikyaku.clsSendEmail.component",
                    "share/icons/hicolor/scalable/apps/tansaku.svg",
                    "share/man/man1/tansaku.1", "share/man/ja/man1/tansaku.1",
                    "share/man/man1/hikyaku.1", "share/man/ja/man1/hikyaku.1"]
        expected += ["share/icons/hicolor/{0}x{0}/apps/tansaku.png".format(s) for s in ICON_SIZES]
        pages = os.path.join(SOURCE, "app", "help", "pages")
        expected += ["share/tansaku/help/" + p for p in os.listdir(pages) if p.endswith(".html")]
        self.assertIn("share/tansaku/help/index.html", expected)
        if HAVE_TANSAKU:
            expected += ["bin/tansaku", "lib/tansaku/libtansaku-window.so"]
        for path in expected:
            self.assertTrue(os.path.isfile(os.path.join(self.prefix, path)), path)
        # Nothing of the build or of the tests comes along.
        for top, _, files in os.walk(self.prefix):
            for name in files:
                self.assertFalse(name.endswith(("_test", ".py")), os.path.join(top, name))

    def test_desktop_entry_is_valid_and_bilingual(self):
        run(["desktop-file-validate", self.desktop])
        entry = configparser.RawConfigParser(delimiters=("=",), interpolation=None)
        entry.optionxform = str
        entry.read(self.desktop, encoding="utf-8")
        group = entry["Desktop Entry"]
        self.assertEqual(group["Type"], "Application")
        for key in ("Name", "Comment", "GenericName"):
            self.assertTrue(group[key].isascii(), key)
            japanese = group[key + "[ja]"]
            self.assertTrue(any(ord(c) > 0x3000 for c in japanese), key + "[ja]")
        self.assertIn("System", group["Categories"].split(";"))
        self.assertEqual(group["Exec"].split()[0], "tansaku")
        self.assertEqual(group["Terminal"], "false")
        # Docks match the running window to its entry: by the entry's id (the name the
        # program gives the window system, see main.cpp) and, on X11, by the window class.
        self.assertEqual(os.path.basename(self.desktop), APP_ID + ".desktop")
        self.assertEqual(APP_ID, APP_ID.lower())
        self.assertEqual(group["StartupWMClass"], "Tansaku")
        # The icon name resolves in the hicolor theme the package installs into.
        icon = group["Icon"]
        self.assertTrue(os.path.exists(
            os.path.join(self.share, "icons/hicolor/scalable/apps", icon + ".svg")))

    def test_metainfo_is_valid_and_names_this_release(self):
        run(["appstreamcli", "validate", "--no-net", "--explain", self.metainfo])
        component = ElementTree.parse(self.metainfo).getroot()
        self.assertEqual(component.get("type"), "desktop-application")
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("launchable"), APP_ID + ".desktop")
        self.assertEqual([r.get("version") for r in component.iter("release")], [VERSION])
        languages = {n.get(XML_LANG) for n in component.findall("summary")}
        self.assertEqual(languages, {None, "ja"})
        self.assertEqual([b.text for b in component.iter("binary")], ["tansaku", "hikyaku"])
        self.assertEqual(component.findtext("project_license"), "MIT")
        # The project has no web page yet: no address stands in for one, neither as the
        # home page nor as the place a screenshot would be fetched from.
        self.assertEqual(list(component.iter("url")), [])
        self.assertEqual(list(component.iter("image")), [])
        with open(self.metainfo, encoding="utf-8") as f:
            self.assertNotIn("example.org", f.read())

    def test_icons_have_the_size_of_their_folder(self):
        for size in ICON_SIZES:
            path = os.path.join(self.share, "icons/hicolor/{0}x{0}/apps/tansaku.png".format(size))
            width, height, colour = png_header(path)
            self.assertEqual((width, height), (size, size), path)
            self.assertEqual(colour, 6, "RGBA expected: " + path)  # transparent corners
        svg = ElementTree.parse(
            os.path.join(self.share, "icons/hicolor/scalable/apps/tansaku.svg")).getroot()
        self.assertEqual(svg.get("viewBox"), "0 0 256 256")


if __name__ == "__main__":
    unittest.main()
