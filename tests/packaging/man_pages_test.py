# SPDX-License-Identifier: MIT
"""The manual pages tansaku(1) and hikyaku(1), in English and in Japanese: every option
that the program's --help names, and every exit status it lists, is in each page; each
page has the sections a reader looks for; man renders them without an error."""

import os
import re
import shutil
import subprocess
import unittest

SOURCE = os.environ["PKG_SOURCE_DIR"]
PAGES = os.path.join(SOURCE, "docs", "man")
PROGRAMS = {"tansaku": os.environ.get("PKG_TANSAKU", ""),
            "hikyaku": os.environ.get("PKG_HIKYAKU", "")}
SECTIONS = {
    "": ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES",
         "ENVIRONMENT", "EXAMPLES", "SEE ALSO"],
    "ja": ["名前", "書式", "説明", "オプション", "終了ステータス", "ファイル", "環境変数", "例",
           "関連項目"],
}


def page_text(program, language):
    name = program + (".ja" if language else "") + ".1"
    with open(os.path.join(PAGES, name), encoding="utf-8") as f:
        return f.read()


def help_text(program):
    result = subprocess.run([PROGRAMS[program], "--help"], capture_output=True, timeout=60,
                            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    if result.returncode != 0:
        raise AssertionError("{} --help: {}".format(program, result.returncode))
    return result.stdout.decode("utf-8")


def options_in(text):
    return sorted(set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", text)))


def statuses_in(help):
    """The exit statuses the help lists after its heading: table lines ('  66  ...') or
    prose ('0 成功、64 ...、送信結果 1-14')."""
    block = help[re.search(r"^終了(ステータス|コード)", help, re.M).start():]
    found = set()
    for first, last in re.findall(r"(?:^ +|[:、(] ?|結果 )(\d+)(?:-(\d+))?(?= +\S)", block, re.M):
        found |= set(range(int(first), int(last or first) + 1))
    return found


class ManPages(unittest.TestCase):
    def pages(self):
        for program in PROGRAMS:
            for language in SECTIONS:
                yield program, language, page_text(program, language)

    def test_every_option_of_the_help_is_in_both_pages(self):
        for program, path in PROGRAMS.items():
            if not path:
                self.skipTest(program + " is not part of this build")
            options = options_in(help_text(program))
            self.assertIn("--help", options)
            for language in SECTIONS:
                page = page_text(program, language).replace("\\-", "-")
                with self.subTest(program=program, language=language or "en"):
                    missing = [o for o in options if o not in page]
                    self.assertEqual(missing, [])
                    # ... and described under its own tag, not only in the synopsis.
                    tagged = re.findall(r"^\.TP\n\.BI? (--[a-z-]+)", page, re.M)
                    self.assertEqual(sorted(set(tagged)), options)

    def test_every_exit_status_of_the_help_is_in_both_pages(self):
        for program, path in PROGRAMS.items():
            if not path:
                self.skipTest(program + " is not part of this build")
            statuses = statuses_in(help_text(program))
            self.assertIn(64, statuses)
            for language in SECTIONS:
                page = page_text(program, language)
                block = page.split(".SH " + SECTIONS[language][4], 1)[1].split("\n.SH ", 1)[0]
                listed = set()
                for tag in re.findall(r"^\.TP\n\.B (\d+)(?:\\-(\d+))?$", block, re.M):
                    first, last = int(tag[0]), int(tag[1] or tag[0])
                    listed |= set(range(first, last + 1))
                with self.subTest(program=program, language=language or "en"):
                    self.assertEqual(sorted(statuses - listed), [])

    def test_sections_settings_file_and_environment(self):
        for program, language, page in self.pages():
            with self.subTest(program=program, language=language or "en"):
                headings = re.findall(r"^\.SH (.+)$", page, re.M)
                self.assertEqual(headings, SECTIONS[language])
                self.assertTrue(page.startswith(".\\\" SPDX-License-Identifier: MIT\n"))
                self.assertRegex(page, r"\n\.TH {} 1 ".format(program.upper()))
                if program == "tansaku":
                    # Where the settings file is: beside the program when it is there,
                    # else the per-user one; the password's variable.
                    for text in ("Tansaku.ini", "$XDG_CONFIG_HOME/tansaku/Tansaku.ini",
                                 "~/.config/tansaku/Tansaku.ini", "TANSAKU_SMTP_PASSWORD"):
                        self.assertIn(text, page)
                else:
                    self.assertIn("HIKYAKU_PASSWORD", page)

    def test_man_renders_each_page_without_an_error(self):
        if not shutil.which("man"):
            self.skipTest("man is not installed")
        for program, language, _ in self.pages():
            path = os.path.join(PAGES, program + (".ja" if language else "") + ".1")
            result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", path],
                                    capture_output=True, timeout=60,
                                    env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
            with self.subTest(page=os.path.basename(path)):
                self.assertEqual(result.returncode, 0, result.stderr)
                # Japanese has no spaces to break a long run at; anything else is a fault.
                problems = [line for line in result.stderr.decode("utf-8").splitlines()
                            if "can't break line" not in line]
                self.assertEqual(problems, [])
                self.assertIn(program.upper() + "(1)", result.stdout.decode("utf-8"))


if __name__ == "__main__":
    unittest.main()
