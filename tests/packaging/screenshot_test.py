# SPDX-License-Identifier: MIT
"""The built program on a real X server (Xvfb): the main window, once loaded, the settings
dialog opened from its button, the about box opened from the menu and the help window each
get a screenshot, which must show a drawn window (not a blank one) of its minimum size.
The pictures are kept in the build tree (screenshots/), one per window."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from x_picture import blankness_problems, grab  # noqa: E402
from x_session import Accessible, XSession  # noqa: E402

BUILD = os.environ["PKG_BUILD_DIR"]
TANSAKU = os.path.join(BUILD, "bin", "tansaku")
SHOTS = os.path.join(BUILD, "screenshots")
HAVE_TANSAKU = os.environ.get("PKG_HAVE_TANSAKU") == "1"

MAIN_CAPTION = "Tansaku"
SETTINGS_CAPTION = "設定 - Tansaku"
ABOUT_CAPTION = "Tansakuのﾊﾞｰｼﾞｮﾝ情報"
HELP_CAPTION = "Tansaku ヘルプ"
LOADED_STATUS = "PCの情報を表示しました。"

# The windows' smallest client areas in pixels at 96 dpi (15 twips a pixel).
MAIN_SMALLEST = (671, 500)          # pixels at 96 dpi
SETTINGS_TWIPS = (5760, 4860)       # twips: the classic 5,760 x 2,595, the secure-mail group
                                    # and the form of the mail
ABOUT_LEAST = (382, 257)            # 5,730 x 3,855 twips


def sanitizer_options():
    """A sanitized program on X: the X keyboard library (libxkbcommon-x11) copies names with
    strndup() from buffers that are not NUL-terminated, which the strict string checks
    report as an overflow inside that library; the program's own code keeps every check."""
    options = os.environ.get("ASAN_OPTIONS")
    if not options:
        return {}
    return {"ASAN_OPTIONS": options.replace("strict_string_checks=1", "strict_string_checks=0")}


@unittest.skipUnless(HAVE_TANSAKU, "the tansaku program is not part of this build")
class Screenshots(unittest.TestCase):
    SCREEN = (1280, 1024)
    PROGRAM_ENV = {}

    @classmethod
    def setUpClass(cls):
        os.makedirs(SHOTS, exist_ok=True)
        # Cleanups run even when this set-up fails half-way.
        cls.home = tempfile.TemporaryDirectory(prefix="tansaku-home-")
        cls.addClassCleanup(cls.home.cleanup)
        cls.session = XSession(*cls.SCREEN).__enter__()
        cls.addClassCleanup(cls.session.close)
        settings = os.path.join(cls.home.name, "Tansaku.ini")
        with open(settings, "w", encoding="cp932", newline="\r\n") as f:
            f.write("[Tansaku]\nSmtpServer=mail.example.jp\nSmtpPort=25\n"
                    "From=pc-report@example.jp\nTo=kanri@example.jp\nSubject=PC情報\n")
        cls.log = open(os.path.join(cls.home.name, "tansaku.log"), "wb")
        cls.addClassCleanup(cls.log.close)
        cls.program = cls.session.start(
            [TANSAKU, "--settings", settings],
            env=dict(cls.PROGRAM_ENV, **sanitizer_options(), HOME=cls.home.name,
                     XDG_CONFIG_HOME=os.path.join(cls.home.name, ".config"),
                     XDG_DATA_HOME=os.path.join(cls.home.name, ".local/share")),
            stdout=cls.log, stderr=cls.log)
        cls.accessible = Accessible()
        try:
            cls.main = cls.session.wait_for_window(MAIN_CAPTION)
            # Loaded: the status bar says so (the last step of the load).
            cls.accessible.find("label", LOADED_STATUS)
        except AssertionError as e:
            cls.log.flush()
            with open(cls.log.name, encoding="utf-8", errors="replace") as f:
                raise AssertionError("{}\nexit status {}; the program wrote:\n{}".format(
                    e, cls.program.poll(), f.read())) from None

    def shoot(self, window, name):
        picture = grab(window, self.session.env)
        path = os.path.join(SHOTS, name + ".png")
        picture.save_png(path)
        problems = blankness_problems(picture)
        self.assertEqual(problems, [], "{} looks blank: {}".format(path, problems))
        self.assertEqual((picture.width, picture.height), self.session.window_size(window))
        return picture

    def press(self, name, role="push button"):
        x, y, width, height = self.accessible.find(role, name)
        self.session.click(x + width // 2, y + height // 2)

    def test_main_window(self):
        picture = self.shoot(self.main, "main-window")
        width, height = picture.width, picture.height
        # At least the smallest client area, and no more than a menu bar, a status bar
        # and a Japanese font's larger lines add to it.
        self.assertGreaterEqual(width, MAIN_SMALLEST[0])
        self.assertGreaterEqual(height, MAIN_SMALLEST[1])
        self.assertLessEqual(width, MAIN_SMALLEST[0] * 1.5)
        self.assertLessEqual(height, MAIN_SMALLEST[1] * 1.5)
        # The window carries the application icon for the task bar and window list.
        self.assertIn("_NET_WM_ICON(CARDINAL)", self.session.properties(self.main))
        # Its class is the desktop entry's StartupWMClass, so docks group the two.
        wm_class = subprocess.run(["xprop", "-id", str(self.main), "WM_CLASS"],
                                  env=self.session.env, capture_output=True, text=True,
                                  check=True, timeout=10).stdout
        self.assertEqual(wm_class.split("=", 1)[1].split(","), [' "tansaku"', ' "Tansaku"\n'])
        self.assertIsNone(self.program.poll())

    def test_settings_dialog(self):
        self.press("メール送信設定")
        dialog = self.session.wait_for_window(SETTINGS_CAPTION)
        self.accessible.find("push button", "ｷｬﾝｾﾙ(C)")
        picture = self.shoot(dialog, "settings-dialog")
        # The dialog's proportions in twips, scaled for the screen and its font, never smaller.
        self.assertGreaterEqual(picture.width, SETTINGS_TWIPS[0] // 15)
        self.assertGreaterEqual(picture.height, SETTINGS_TWIPS[1] // 15)
        self.assertAlmostEqual(picture.width / picture.height,
                               SETTINGS_TWIPS[0] / SETTINGS_TWIPS[1], delta=0.03)
        self.press("ｷｬﾝｾﾙ(C)")
        self.session.wait_until_gone(SETTINGS_CAPTION)
        self.assertIsNone(self.program.poll())

    def test_about_box(self):
        self.session.keys(self.main, "alt+f", "a")
        about = self.session.wait_for_window(ABOUT_CAPTION)
        self.accessible.find("push button", "OK")
        picture = self.shoot(about, "about-box")
        self.assertGreaterEqual(picture.width, ABOUT_LEAST[0])
        self.assertGreaterEqual(picture.height, ABOUT_LEAST[1])
        self.assertLess(picture.width, self.session.size[0] // 2)
        self.press("OK")
        self.session.wait_until_gone(ABOUT_CAPTION)
        self.assertIsNone(self.program.poll())

    def test_help_window(self):
        self.session.keys(self.main, "alt+f", "h")
        window = self.session.wait_for_window(HELP_CAPTION)
        self.shoot(window, "help-window")
        self.assertIsNone(self.program.poll())


class HighDpiScreenshot(Screenshots):
    """The main window on a screen of twice the density (Qt scales the whole window):
    twice the smallest size at least, and still drawn."""
    SCREEN = (2560, 2048)
    PROGRAM_ENV = {"QT_SCALE_FACTOR": "2"}

    def test_main_window(self):
        picture = self.shoot(self.main, "main-window-scale-2")
        self.assertGreaterEqual(picture.width, MAIN_SMALLEST[0] * 2)
        self.assertGreaterEqual(picture.height, MAIN_SMALLEST[1] * 2)
        self.assertLessEqual(picture.width, MAIN_SMALLEST[0] * 3)
        self.assertIsNone(self.program.poll())

    # The dialogs are the same windows at the same scale; once is enough.
    test_settings_dialog = test_about_box = test_help_window = None


@unittest.skipUnless(HAVE_TANSAKU, "the tansaku program is not part of this build")
class FirstPaintClock(unittest.TestCase):
    """The start-up benchmark's hook: TANSAKU_QUIT_AFTER_PAINT=1 makes the program say when
    its window's first paint reached the X server ("painted <CLOCK_MONOTONIC ns>" on
    standard error), once, and end with 0; the moment lies between its start and its end."""

    def test_the_program_reports_its_first_paint_once_and_ends(self):
        with XSession() as session, tempfile.TemporaryDirectory(prefix="tansaku-home-") as home:
            started = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
            program = session.start(
                [TANSAKU, "--settings", os.path.join(home, "Tansaku.ini")],
                env=dict(sanitizer_options(), HOME=home, TANSAKU_QUIT_AFTER_PAINT="1"),
                stderr=subprocess.PIPE)
            _, errors = program.communicate(timeout=60)
            ended = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
        lines = errors.decode("utf-8", "replace").splitlines()
        self.assertEqual(program.returncode, 0, lines)
        painted = [int(line.split()[1]) for line in lines if line.startswith("painted ")]
        self.assertEqual(len(painted), 1, lines)
        self.assertLess(started, painted[0])
        self.assertLess(painted[0], ended)


if __name__ == "__main__":
    unittest.main()
