# SPDX-License-Identifier: MIT
"""Tansaku.chm as its readers meet it: read back with Debian's chmlib tools (enum_chmLib
lists it, extract_chmLib unpacks it) every help page must be in it byte for byte, every
link between the pages must lead to a page and an anchor in it, and its contents and index
must name every page; then Wine's HTML help viewer opens it through the help system's Win32
calls (help_viewer_probe.exe) on a Japanese PC and closes it at quit; and with the viewer
taken away, the system's ShellExecuteExW hands the pages to the program that opens .html
(the probe again, standing in for the browser).

Environment (set by ctest): HELP_FILE, HELP_PAGES (the source pages), HELP_EXTRACT,
HELP_ENUM, HELP_PROBE, and COM_WINE_RUN, COM_WINEPREFIX for com_server_test's Wine runner."""

import html.parser
import os
import re
import struct
import subprocess
import tempfile
import time
import unittest

from com_server_test import japanese_locale, win_path, wine

HELP_FILE = os.environ.get("HELP_FILE", "")
HELP_PAGES = os.environ.get("HELP_PAGES", "")
EXTRACT = os.environ.get("HELP_EXTRACT", "extract_chmLib")
ENUM = os.environ.get("HELP_ENUM", "enum_chmLib")
PROBE = os.environ.get("HELP_PROBE", "")

# The pages in the order of their link bar, as the contents list them, with their titles.
CONTENTS = ["目次", "メインウィンドウの見かた", "PC 情報をメールで送る", "設定ファイル", "端末から使う",
            "多くの PC を管理する"]


class Links(html.parser.HTMLParser):
    """The links (href, src) and the anchors (name, id) of one page."""

    def __init__(self):
        super().__init__()
        self.links, self.anchors = [], set()

    def handle_starttag(self, tag, attrs):
        for key, value in attrs:
            if key in ("href", "src") and value is not None:
                self.links.append(value)
            elif key in ("name", "id") and value is not None and tag != "param":
                self.anchors.add(value)


def links_of(data):
    parser = Links()
    parser.feed(data.decode("utf-8"))
    return parser


def sitemap_entries(data):
    """(Name, Local) of every entry of a .hhc or .hhk, in order, and the top level's."""
    text = data.decode("cp932")
    entries, top, depth = [], [], 0
    for m in re.finditer(r'<UL>|</UL>|<OBJECT type="text/sitemap">(.*?)</OBJECT>', text, re.S):
        if m.group(0) == "<UL>":
            depth += 1
        elif m.group(0) == "</UL>":
            depth -= 1
        else:
            params = dict(re.findall(r'<param name="(\w+)" value="([^"]*)">', m.group(1)))
            entry = (html.unescape(params.get("Name", "")), html.unescape(params.get("Local", "")))
            entries.append(entry)
            if depth == 1:
                top.append(entry)
    return entries, top


def system_records(data):
    """The records of the help file's #SYSTEM stream: {code: bytes}."""
    records, offset = {}, 4  # after the stream's version
    while offset + 4 <= len(data):
        code, length = struct.unpack_from("<HH", data, offset)
        records[code] = data[offset + 4:offset + 4 + length]
        offset += 4 + length
    return records


class HelpFile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        listing = subprocess.run([ENUM, HELP_FILE], capture_output=True, text=True, check=True)
        # " spc start length type name": the files as the help file lists them.
        cls.listed = {line.split()[-1] for line in listing.stdout.splitlines()
                      if re.match(r"\s+\d+\s+\d+\s+\d+\s+normal file\s", line)}
        subprocess.run([EXTRACT, HELP_FILE, cls.tmp.name], capture_output=True, check=True)
        cls.pages = sorted(n for n in os.listdir(HELP_PAGES) if n.endswith(".html"))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def inside(self, name):
        """A file of the help file by its name there, or None."""
        path = os.path.join(self.tmp.name, name)
        if not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def resolves(self, target, page):
        """Why `target` (a link on `page`) leads nowhere, or None when it leads somewhere."""
        if re.match(r"(https?|mailto):", target):
            return None  # the web: the viewer hands it to the browser
        name, _, anchor = target.partition("#")
        name = name or page
        data = self.inside(name)
        if data is None:
            return f"{page}: {target}: no {name} in the help file"
        if anchor and anchor not in links_of(data).anchors:
            return f"{page}: {target}: no anchor {anchor} in {name}"
        return None

    def test_every_page_is_in_the_help_file_as_it_is(self):
        self.assertGreaterEqual(len(self.pages), 6)
        for name in self.pages:
            with self.subTest(page=name):
                self.assertIn("/" + name, self.listed)
                with open(os.path.join(HELP_PAGES, name), "rb") as f:
                    self.assertEqual(self.inside(name), f.read())
        # Nothing else of the web's kind slipped in (a stale page from an earlier build).
        self.assertEqual(sorted(n[1:] for n in self.listed if n.endswith(".html")), self.pages)

    def test_every_link_of_every_page_resolves_inside_the_help_file(self):
        count = 0
        for name in self.pages:
            for target in links_of(self.inside(name)).links:
                count += 1
                with self.subTest(page=name, link=target):
                    self.assertIsNone(self.resolves(target, name))
        self.assertGreater(count, 50)

    def test_contents_and_index_name_every_page_and_resolve(self):
        contents, top = sitemap_entries(self.inside("Tansaku.hhc"))
        self.assertEqual([name for name, _ in top], CONTENTS)
        self.assertEqual(sorted(local for _, local in top), self.pages)
        index, _ = sitemap_entries(self.inside("Tansaku.hhk"))
        # Each page's title and each heading with an anchor is in the index.
        self.assertEqual(sorted(index), sorted(contents))
        # In code page 932 the page's wave dash (U+301C) is the full-width tilde (U+FF5E),
        # as Windows reads that byte pair.
        self.assertIn(("送信結果コード（0～14）と対処", "send.html#outcomes"), index)
        for name, local in contents + index:
            with self.subTest(entry=name):
                self.assertTrue(name)
                self.assertIsNone(self.resolves(local, "index.html"))

    def test_the_help_file_opens_at_the_contents_in_japanese(self):
        records = system_records(self.inside("#SYSTEM"))
        # 0 contents file, 1 index file, 2 default topic, 3 title, 4 language and flags.
        self.assertEqual(records[0].rstrip(b"\0"), b"Tansaku.hhc")
        self.assertEqual(records[1].rstrip(b"\0"), b"Tansaku.hhk")
        self.assertEqual(records[2].rstrip(b"\0"), b"index.html")
        self.assertEqual(records[3].rstrip(b"\0").decode("cp932"), "Tansaku ヘルプ")
        self.assertEqual(struct.unpack_from("<I", records[4])[0], 0x411)


class Viewer(unittest.TestCase):
    def test_the_viewer_shows_the_help_file_and_closes_at_quit(self):
        locale = japanese_locale()
        if locale is None:
            self.skipTest("no Japanese locale for Wine (localedef of the locales package)")
        status, out, err = wine(PROBE, win_path(HELP_FILE), env=locale)
        self.assertEqual(status, 0, out + err)
        lines = out.splitlines()
        self.assertIn("window HH Parent", lines, out + err)
        # The viewer reads the title and the contents in the help file's code page (932).
        self.assertIn("title Tansaku ヘルプ", lines, out)
        self.assertEqual([line[len("contents "):] for line in lines
                          if line.startswith("contents ")], CONTENTS, out)
        self.assertEqual(lines[-1], "after quit 0", out)

    def test_without_the_viewer_the_default_browser_opens_the_pages(self):
        # The viewer taken away (Wine's hhctrl.ocx disabled for this run) and this probe made
        # the program that opens .html pages, in place of the browser: the real
        # ShellExecuteExW must hand it the help folder's contents page beside the help file.
        page = os.path.join(os.path.dirname(HELP_FILE), "help", "index.html")
        self.assertTrue(os.path.isfile(page), page)
        classes = "HKLM\\Software\\Classes\\"
        status, out, err = wine("reg", "query", classes + ".html", "/ve")
        self.addCleanup(wine, "reg", "delete", classes + "TansakuProbePage", "/f")
        if status == 0 and "REG_SZ" in out:
            before = out.split("REG_SZ", 1)[1].strip()
            self.addCleanup(wine, "reg", "add", classes + ".html", "/ve", "/d", before, "/f")
        else:
            self.addCleanup(wine, "reg", "delete", classes + ".html", "/f")
        for key, value in ((classes + ".html", "TansakuProbePage"),
                           (classes + "TansakuProbePage\\shell\\open\\command",
                            '"{}" --opened "%1"'.format(win_path(PROBE)))):
            status, out, err = wine("reg", "add", key, "/ve", "/d", value, "/f")
            self.assertEqual(status, 0, out + err)
        with tempfile.TemporaryDirectory() as folder:
            record = os.path.join(folder, "opened.txt")
            status, out, err = wine(PROBE, win_path(HELP_FILE),
                                    env={"HELP_PROBE_RECORD": win_path(record),
                                         "WINE_RUN_DLLOVERRIDES": "hhctrl.ocx=d"})
            self.assertEqual(status, 0, out + err)
            self.assertEqual(out.splitlines(), ["after quit 0"], out + err)  # no window
            for _ in range(100):  # the stand-in runs on its own
                if os.path.exists(record) and os.path.getsize(record):
                    break
                time.sleep(0.1)
            with open(record, encoding="utf-8") as f:
                self.assertEqual(f.read(), win_path(page))


if __name__ == "__main__":
    unittest.main()
