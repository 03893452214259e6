# SPDX-License-Identifier: MIT
"""A private desktop session for window tests: Xvfb on a free display of :70-:79, a private
D-Bus session bus with the accessibility bus on it (so the test finds buttons by their
accessible names, as a screen reader would), and helpers to find, click and type into the
program's windows. Every process started here is ended by its own id at the end."""

import ctypes
import os
import signal
import subprocess
import tempfile
import time

DISPLAYS = range(70, 80)
PR_SET_PDEATHSIG = 1


def _end_with_the_test():
    """In the child: a SIGTERM when the test process ends, however it ends, so that no
    server outlives a test that was killed."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


class XSession:
    def __init__(self, width=1280, height=1024, dpi=96):
        self.size = (width, height)
        self.dpi = dpi
        self.processes = []
        self.temp = tempfile.TemporaryDirectory(prefix="tansaku-x-")
        self.env = None
        self.display = None

    # --- start and stop ----------------------------------------------------------------
    def __enter__(self):
        try:
            self._start_x()
            self._start_buses()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait(timeout=5)
        self.processes.clear()
        self.temp.cleanup()

    def start(self, args, env=None, **kwargs):
        """A process of the session, in a process group of its own."""
        environment = dict(self.env or os.environ)
        environment.update(env or {})
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(args, env=environment, start_new_session=True,
                                   stdin=subprocess.DEVNULL, preexec_fn=_end_with_the_test,
                                   **kwargs)
        self.processes.append(process)
        return process

    def _start_x(self):
        with open(os.path.join(self.temp.name, "xvfb.log"), "wb") as log:
            self._start_x_with(log)

    def _start_x_with(self, log):
        for number in DISPLAYS:
            socket = "/tmp/.X11-unix/X{}".format(number)
            if os.path.exists("/tmp/.X{}-lock".format(number)):
                continue
            server = self.start(["Xvfb", ":{}".format(number), "-screen", "0",
                                 "{}x{}x24".format(*self.size), "-dpi", str(self.dpi),
                                 "-nolisten", "tcp", "-noreset"], stdout=log, stderr=log)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and server.poll() is None:
                # The display is ours when the lock names our server (another run may
                # have started one on the same number a moment earlier).
                if (os.path.exists(socket) and self._lock_owner(number) == server.pid and
                        self._answers(number)):
                    self.display = ":{}".format(number)
                    break
                time.sleep(0.05)
            if self.display:
                break
            # Another run took this display first: try the next one.
            if server.poll() is None:
                os.killpg(server.pid, signal.SIGTERM)
                server.wait(timeout=5)
            self.processes.remove(server)
        if not self.display:
            raise RuntimeError("no free X display among :70-:79")
        self.env = dict(os.environ)
        self.env.update({"DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb",
                         "XDG_RUNTIME_DIR": self.temp.name, "LC_ALL": "C.UTF-8"})
        self.env.pop("WAYLAND_DISPLAY", None)

    @staticmethod
    def _lock_owner(number):
        try:
            with open("/tmp/.X{}-lock".format(number)) as f:
                return int(f.read().strip() or 0)
        except (OSError, ValueError):
            return 0

    def _answers(self, number):
        env = dict(os.environ, DISPLAY=":{}".format(number))
        return subprocess.run(["xdpyinfo"], env=env, capture_output=True,
                              timeout=10).returncode == 0

    def _start_buses(self):
        read, write = os.pipe()
        self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                    "--print-address={}".format(write)], pass_fds=(write,))
        os.close(write)
        address = b""
        with os.fdopen(read, "rb") as f:
            address = f.readline().strip()
        if not address:
            raise RuntimeError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address.decode()
        self.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        accessibility = self._accessibility_bus_address()
        # Qt's accessibility bridge asks the session bus for the accessibility bus, which
        # is up now; the test's own client is told its address outright (it would abort
        # the test process if it looked too early).
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        os.environ["AT_SPI_BUS_ADDRESS"] = accessibility
        for key in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY"):
            os.environ[key] = self.env[key]

    def _accessibility_bus_address(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            result = subprocess.run(
                ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                 "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=self.env,
                capture_output=True, text=True, timeout=10)
            address = result.stdout.strip()
            if result.returncode == 0 and address.startswith("unix:"):
                return address
            time.sleep(0.1)
        raise RuntimeError("the accessibility bus did not start")

    # --- windows -------------------------------------------------------------------------
    def windows_named(self, name):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                 "^{}$".format(name)], env=self.env, capture_output=True,
                                timeout=10)
        return [int(w) for w in result.stdout.split()]

    def wait_for_window(self, name, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.windows_named(name)
            if found:
                return found[-1]
            time.sleep(0.1)
        raise AssertionError("no window named {!r} after {} s".format(name, timeout))

    def wait_until_gone(self, name, timeout=15):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.windows_named(name):
                return
            time.sleep(0.1)
        raise AssertionError("window {!r} still there after {} s".format(name, timeout))

    def window_size(self, window):
        out = subprocess.run(["xwininfo", "-id", str(window)], env=self.env,
                             capture_output=True, text=True, check=True, timeout=10).stdout
        values = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return int(values["Width"]), int(values["Height"])

    def properties(self, window):
        """The names of the window's X properties."""
        out = subprocess.run(["xprop", "-id", str(window)], env=self.env, capture_output=True,
                             text=True, check=True, timeout=10).stdout
        return [line.split(" ", 1)[0] for line in out.splitlines() if line and line[0] != "\t"]

    def click(self, x, y):
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"],
                       env=self.env, check=True, timeout=10)

    def keys(self, window, *keys):
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], env=self.env,
                       check=True, timeout=10)
        for key in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", key], env=self.env,
                           check=True, timeout=10)
            time.sleep(0.2)


class Accessible:
    """The program's widgets as the accessibility bus shows them."""

    def __init__(self):
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        self.Atspi = Atspi

    def find(self, role, name, timeout=60):
        """(x, y, width, height) on the screen of the first widget with this role and
        name, once it is there."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self._search(self.Atspi.get_desktop(0), role, name, 0)
            if found is not None:
                extents = found.get_extents(self.Atspi.CoordType.SCREEN)
                if extents.width > 0 and extents.height > 0:
                    return extents.x, extents.y, extents.width, extents.height
            time.sleep(0.2)
        raise AssertionError("no {} named {!r} on the accessibility bus".format(role, name))

    def _search(self, node, role, name, depth):
        if depth > 30:
            return None
        try:
            if node.get_role_name() == role and node.get_name() == name:
                return node
            count = node.get_child_count()
        except Exception:  # an object that went away while we looked
            return None
        for i in range(count):
            try:
                child = node.get_child_at_index(i)
            except Exception:
                continue
            if child is not None:
                found = self._search(child, role, name, depth + 1)
                if found is not None:
                    return found
        return None
