# SPDX-License-Identifier: MIT
"""The Windows program's windows on a real X server (Xvfb) through Wine's X11 driver: the
main window (Tansaku.exe, started as a user starts it, loaded with Wine's own answers),
the settings dialog and the about box (opened as the main window opens them) each get a
screenshot, which must show
a drawn window (not a blank one) of at least its layout's size. Wine draws the windows'
frames itself (its X11 driver's "Decorated" off), so a picture holds the whole window with
its caption, and its captions and menus in a Japanese face (as a Japanese Windows does:
Wine's own caption face has no Japanese). The pictures are kept with the Linux build's
ones (windows-*.png)."""

import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.environ["SHOT_PICTURE_DIR"])
from x_picture import blankness_problems, grab  # noqa: E402

BUILD = os.environ["SHOT_BUILD_DIR"]
PROGRAM = os.environ["SHOT_PROGRAM"]
DIALOGS = os.environ["SHOT_DIALOGS"]
SHOTS = os.environ["SHOT_DIR"]
WINE = "/usr/lib/wine/wine64" if os.path.exists("/usr/lib/wine/wine64") else "wine"

MAIN_CAPTION = "Tansaku"
SETTINGS_CAPTION = "設定 - Tansaku"
ABOUT_CAPTION = "Tansakuのﾊﾞｰｼﾞｮﾝ情報"

# The layouts' least client areas in pixels at 96 dpi (15 twips a pixel).
MAIN_LEAST = (671, 500)       # 10,065 x 7,500 twips
SETTINGS_LEAST = (384, 324)   # 5,760 x 4,860 twips: the classic form and the two groups
ABOUT_LEAST = (382, 257)      # 5,730 x 3,855 twips


class X:
    """Xvfb on a display it picks itself, for this test alone."""

    def __init__(self, width=1280, height=1024):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "{}x{}x24".format(width, height),
             "-dpi", "96", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    def close(self):
        if self.server.poll() is None:
            os.killpg(self.server.pid, signal.SIGTERM)
            self.server.wait(timeout=10)


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xwd") and shutil.which("xdotool"),
                     "no X server or X tools (scripts/deps.sh windows installs them)")
class WindowsScreenshots(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(SHOTS, exist_ok=True)
        cls.x = X()
        cls.addClassCleanup(cls.x.close)
        prefix = os.path.join(BUILD, "wineprefix-x11")
        shutil.rmtree(prefix, ignore_errors=True)
        cls.env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", DISPLAY=cls.x.display,
                       WINEDLLOVERRIDES="mscoree,mshtml=", WINELOADER=WINE, LC_ALL="C.UTF-8")
        cls.addClassCleanup(cls.end_wine)
        for step in (["wineboot", "--init"],
                     ["reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Decorated",
                      "/d", "N", "/f"],
                     ["reg", "add", r"HKCU\Software\Wine\Fonts\Replacements", "/v", "Tahoma",
                      "/d", "IPAPGothic", "/f"]):
            subprocess.run([WINE] + step, env=cls.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True, timeout=180)
        subprocess.run(["wineserver", "-w"], env=cls.env, check=True, timeout=60)
        # The pointer out of the way: over a control it would bring up that control's tip.
        subprocess.run(["xdotool", "mousemove", "0", "0"], env=cls.env, check=True, timeout=10)

    @classmethod
    def end_wine(cls):
        subprocess.run(["wineserver", "-k"], env=cls.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)

    def show(self, args, caption):
        log = open(os.path.join(BUILD, "screenshot-{}.log".format(caption.split()[0])), "wb")
        self.addCleanup(log.close)
        program = subprocess.Popen([WINE] + args, env=self.env, stdout=log, stderr=log,
                                   stdin=subprocess.DEVNULL)
        self.addCleanup(self.stop, program)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                    "^{}$".format(caption)], env=self.env, capture_output=True,
                                   timeout=10).stdout.split()
            if found:
                return program, int(found[-1])
            self.assertIsNone(program.poll(), "the program ended before its window showed")
            time.sleep(0.2)
        self.fail("no window named {!r}".format(caption))

    @staticmethod
    def stop(program):
        if program.poll() is None:
            program.terminate()
            try:
                program.wait(timeout=10)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait(timeout=10)

    def shoot(self, window, name):
        # Drawn within a moment of showing: the picture is kept once two taken a moment
        # apart are the same (a window half drawn changes between them).
        deadline = time.monotonic() + 30
        picture = grab(window, self.env)
        while True:
            time.sleep(0.7)
            again = grab(window, self.env)
            problems = blankness_problems(again)
            settled = again.rows == picture.rows
            picture = again
            if (settled and not problems) or time.monotonic() > deadline:
                break
        path = os.path.join(SHOTS, name + ".png")
        picture.save_png(path)
        self.assertEqual(problems, [], "{} looks blank: {}".format(path, problems))
        return picture

    def test_main_window(self):
        settings = os.path.join(BUILD, "screenshot-Tansaku.ini")
        with open(settings, "w", encoding="cp932", newline="\r\n") as f:
            f.write("[Tansaku]\nSmtpServer=mail.example.jp\nSmtpPort=25\n"
                    "From=pc-report@example.jp\nTo=kanri@example.jp\nSubject=PC情報\n")
        program, window = self.show([PROGRAM, "--settings", "Z:" + settings.replace("/", "\\")],
                                    MAIN_CAPTION)
        picture = self.shoot(window, "windows-main-window")
        # The window shows once it has loaded (the load runs before it is shown).
        self.assertGreaterEqual(picture.width, MAIN_LEAST[0])
        self.assertGreaterEqual(picture.height, MAIN_LEAST[1])
        self.assertLessEqual(picture.width, 1280)
        self.assertIsNone(program.poll())

    def test_settings_dialog(self):
        program, window = self.show([DIALOGS, "settings"], SETTINGS_CAPTION)
        picture = self.shoot(window, "windows-settings-dialog")
        self.assertGreaterEqual(picture.width, SETTINGS_LEAST[0])
        self.assertGreaterEqual(picture.height, SETTINGS_LEAST[1])
        self.assertLess(picture.width, 1280 // 2)
        self.assertIsNone(program.poll())

    def test_about_box(self):
        program, window = self.show([DIALOGS, "about"], ABOUT_CAPTION)
        picture = self.shoot(window, "windows-about-box")
        self.assertGreaterEqual(picture.width, ABOUT_LEAST[0])
        self.assertGreaterEqual(picture.height, ABOUT_LEAST[1])
        self.assertLess(picture.width, 1280 // 2)
        self.assertIsNone(program.poll())


if __name__ == "__main__":
    unittest.main()
