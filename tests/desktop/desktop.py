"""A real desktop for one journey: its own X server (Xvfb), window manager
(openbox), session bus with the accessibility bus behind it, application
folder and, when asked, the controller simulator on a pseudo-terminal.

Controls are found the way a screen reader finds them (role and accessible
name in the accessibility tree) and driven with real input through the X
server (xdotool), so a click reaches the window before its widget, as a
person's does. Everything started here is stopped again on the way out,
whatever happened.
"""

import ctypes
import json
import os
import re
import select
import signal
import shutil
import subprocess
import sys
import tempfile
import time

# A sanitizer build runs several times slower: its journeys are given more time.
PATIENCE = float(os.environ.get("TARVIX_DESKTOP_PATIENCE", "1"))
STEP_TIMEOUT = 10.0 * PATIENCE  # seconds a person would wait before calling it a hang


def seconds(n):
    """n seconds of waiting, stretched for a slower build."""
    return n * PATIENCE


class JourneyFailed(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise JourneyFailed(message)


def _die_with_parent():
    # A driver killed by CTest's time-out takes its servers with it.
    os.setsid()
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def _read_line(fd, timeout, what):
    deadline = time.monotonic() + timeout
    data = b""
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        check(left > 0 and select.select([fd], [], [], left)[0], f"{what} did not start")
        chunk = os.read(fd, 256)
        check(chunk, f"{what} ended while starting")
        data += chunk
    return data.decode().strip()


def wait_until(what, probe, timeout=STEP_TIMEOUT, interval=0.05):
    """Asks probe until it gives something true; a person's patience at most."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            result = probe()
        except JourneyFailed:
            raise
        except Exception:  # the tree changes under a look at it: look again
            result = None
        if result:
            return result
        if time.monotonic() > deadline:
            raise JourneyFailed(f"waited {timeout:.0f} s for {what() if callable(what) else what}")
        time.sleep(interval)


class Desktop:
    def __init__(self, name, bin_dir):
        self.name = name
        self.bin_dir = bin_dir
        self.folder = tempfile.mkdtemp(prefix=f"tarvix-desktop-{name}-")
        self.app_dir = os.path.join(self.folder, "app")
        self.state_file = os.path.join(self.folder, "controller.json")
        self.wire_file = os.path.join(self.folder, "wire.log")
        self._groups = []  # process groups to end, last started first
        self.program = None
        self.sim = None
        self.env = None
        self._atspi = None

    # ------------------------------------------------------------------
    # Starting and stopping

    def _spawn(self, args, log, **kw):
        out = open(os.path.join(self.folder, log), "ab")
        process = subprocess.Popen(args, stdout=kw.pop("stdout", out), stderr=out, env=kw.pop("env", self.env),
                                   preexec_fn=_die_with_parent, **kw)
        out.close()
        self._groups.append(process)
        return process

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start(self):
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "DBUS_", "TARVIX_"))}
        self.env.update(HOME=self.folder, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(self.folder, "config"),
                        QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LC_ALL="C.UTF-8")

        # Xvfb picks a free display itself and names it once it takes connections.
        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                     "-noreset"], "xvfb.log", pass_fds=(write_end,))
        os.close(write_end)
        display = _read_line(read_end, STEP_TIMEOUT, "Xvfb")
        os.close(read_end)
        self.env["DISPLAY"] = f":{display}"

        read_end, write_end = os.pipe()
        self._spawn(["dbus-daemon", "--session", "--nofork", f"--print-address={write_end}"], "dbus.log",
                    pass_fds=(write_end,))
        os.close(write_end)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = _read_line(read_end, STEP_TIMEOUT, "the session bus")
        os.close(read_end)

        self._spawn(["openbox", "--sm-disable"], "openbox.log")
        wait_until("the window manager", lambda: "window id" in self._x(["xprop", "-root",
                                                                          "_NET_SUPPORTING_WM_CHECK"]))
        # The tree is read in this process, on this desktop's buses.
        os.environ["DISPLAY"] = self.env["DISPLAY"]
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.env["DBUS_SESSION_BUS_ADDRESS"]
        import pyatspi  # noqa: E402  (needs the buses above)
        from gi.repository import GLib
        self._atspi = pyatspi
        self._events = GLib.MainContext.default()
        # The tree is cached here and kept current by the program's events;
        # listening is what makes the events come.
        pyatspi.Registry.registerEventListener(lambda event: None, "object:state-changed",
                                               "object:property-change", "object:children-changed", "window:")
        self._cleared = 0.0

    def close(self):
        for process in reversed(self._groups):
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
        self._groups.clear()
        if os.environ.get("TARVIX_DESKTOP_KEEP"):
            print(f"kept {self.folder}")
        else:
            shutil.rmtree(self.folder, ignore_errors=True)

    def keep_logs(self):
        """What each process said, for the failure report."""
        print(f"windows on show: {self.window_titles()}", file=sys.stderr)
        for log in sorted(os.listdir(self.folder)):
            if log.endswith(".log"):
                with open(os.path.join(self.folder, log), errors="replace") as f:
                    lines = f.readlines()[-30:]
                if lines:
                    print(f"--- {log}", file=sys.stderr)
                    print(*lines, sep="", end="", file=sys.stderr)

    def _x(self, args):
        return subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=STEP_TIMEOUT).stdout

    def tool(self, name):
        return os.path.join(self.bin_dir, name)

    # ------------------------------------------------------------------
    # The application folder, the simulator and the program

    def new_folder(self, buildings=(), tenants=None):
        """A first-started application folder; buildings are (name, units, phone)
        and tenants maps a building to its rows (name, unit, phone, code)."""
        subprocess.run([self.tool("desktop_newfolder"), self.app_dir], check=True, env=self.env, timeout=30)
        cli = [self.tool("tarvix-cli"), "--app-dir", self.app_dir]
        for name, units, phone in buildings:
            subprocess.run(cli + ["add-building", name, "--address", "1 Main St", "--phone", phone, "--units",
                                  str(units), "--manager", "Pat Lee", "--mgr-phone", "5550199"],
                           check=True, env=self.env, capture_output=True, timeout=30)
        for building, rows in (tenants or {}).items():
            csv = os.path.join(self.folder, "tenants.csv")
            with open(csv, "w") as f:
                f.write("ID,Name,Unit,Phone,Code\r\n")
                for i, row in enumerate(rows, 1):
                    f.write(",".join([str(i), *row]) + "\r\n")
            subprocess.run(cli + ["import", "tenants", building, csv], check=True, env=self.env,
                           capture_output=True, timeout=60)

    def start_sim(self, *flags, memory=None):
        """The simulated controller, starting from memory (the state file's
        keys; the rest as a new controller). Comm port 1 leads to it through
        a link of a fixed name, so a simulator started again is found again."""
        if memory is not None:
            with open(self.state_file, "w") as f:
                json.dump(memory, f)
        link = os.path.join(self.folder, "com1")
        self.sim = self._spawn([self.tool("tarvix-sim"), "--state", self.state_file, "--log", self.wire_file,
                                "--link", link, *flags], "sim.log", stdout=subprocess.PIPE)
        _read_line(self.sim.stdout.fileno(), STEP_TIMEOUT, "the simulator")
        self.env["TARVIX_COMM1"] = link

    def stop_sim(self):
        self.sim.send_signal(signal.SIGTERM)
        check(self.sim.wait(timeout=STEP_TIMEOUT) == 0, "the simulator did not end cleanly")

    def wire(self):
        """The simulator's log: ("IN"/"OUT", bytes as logged) and ("---", event)."""
        entries = []
        with open(self.wire_file) as f:
            for line in f:
                fields = line.rstrip("\n").split(None, 3)
                if len(fields) < 4:
                    continue
                direction, rest = fields[2], fields[3]
                if direction in ("IN", "OUT"):
                    rest = rest[1:rest.rindex('"')]
                entries.append((direction, rest))
        return entries

    def controller_memory(self):
        with open(self.state_file) as f:
            return json.load(f)

    def start_program(self):
        self.program = self._spawn([self.tool("tarvix"), "--app-dir", self.app_dir], "tarvix.log")
        return self.window("Building Selection", timeout=seconds(20))

    def program_exit(self, timeout=STEP_TIMEOUT):
        """The program's exit status once it has ended; a crash or a hang fails."""
        try:
            status = self.program.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise JourneyFailed(f"the program was still running {timeout:.0f} s after it should have ended: "
                                f"windows {self.window_titles()}")
        check(status == 0, f"the program ended with status {status} ({self._signal_name(status)})")
        return status

    @staticmethod
    def _signal_name(status):
        return signal.Signals(-status).name if status < 0 else "exit code"

    def alive(self):
        status = self.program.poll()
        if status is not None:
            raise JourneyFailed(f"the program ended (status {status}, {self._signal_name(status)})")

    # ------------------------------------------------------------------
    # The accessibility tree

    def _application(self):
        while self._events.pending():
            self._events.iteration(False)
        desktop = self._atspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == self.program.pid:
                # Read afresh now and then, so a missed event costs a second, not the journey.
                if time.monotonic() - self._cleared > 1.0:
                    app.clear_cache()
                    self._cleared = time.monotonic()
                return app
        return None

    def _top_levels(self):
        self.alive()
        app = self._application()
        if app is None:
            return []
        return [w for w in app if w is not None and w.getState().contains(self._atspi.STATE_SHOWING)]

    def window_titles(self):
        try:
            return [w.name for w in self._top_levels()]
        except Exception:
            return []

    @staticmethod
    def _titled(name, title):
        """The building screen adds the database in use to its caption."""
        return name == title or (name or "").startswith(title + " - ")

    def _showing_window(self, title):
        return next((w for w in self._top_levels() if self._titled(w.name, title)), None)

    def window(self, title, timeout=STEP_TIMEOUT):
        """The window on show with this title; a screen reloaded meanwhile is
        found again on each look. The program calls a window showing a moment
        before the X server has mapped it, and a click in that moment goes to
        whatever lies beneath: a person sees the window first, so do we."""
        wait_until(lambda: f'the window "{title}" (showing: {self.window_titles()})',
                   lambda: self._showing_window(title) and self._mapped(title), timeout)
        return Window(self, title)

    def _mapped(self, title):
        return self._x(["xdotool", "search", "--onlyvisible", "--name",
                        f"^{re.escape(title)}( - .*)?$"]).strip() != ""

    def gone(self, title, timeout=STEP_TIMEOUT):
        wait_until(f'the window "{title}" to close',
                   lambda: not any(self._titled(name, title) for name in self.window_titles()), timeout)

    def message(self, timeout=STEP_TIMEOUT):
        """The message box on show: (title, text, box)."""
        def probe():
            for w in self._top_levels():
                if w.getRole() == self._atspi.ROLE_ALERT:
                    texts = [c.name for c, role in _walk(w, self._atspi) if role == "label" and c.name]
                    if texts and Control(self, w).find_all("push button"):
                        return w, texts
            return None
        box, texts = wait_until(lambda: f"a message box (showing: {self.window_titles()})", probe, timeout)
        return box.name, "\n".join(texts), Control(self, box)

    def expect_message(self, text, answer="OK", timeout=STEP_TIMEOUT):
        title, shown, box = self.message(timeout)
        check(text in shown, f'expected the message "{text}", saw "{shown}" titled "{title}"')
        box.button(answer).click()
        wait_until(f'the message "{text}" to close', lambda: not box.showing())
        return title, shown

    def no_message(self):
        for w in self._top_levels():
            if w.getRole() == self._atspi.ROLE_ALERT:
                raise JourneyFailed(f'unexpected message box "{w.name}": '
                                    + " ".join(c.name for c, _ in _walk(w, self._atspi) if c.name))

    # ------------------------------------------------------------------
    # Real input

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                                timeout=STEP_TIMEOUT)
        check(result.returncode == 0, f"xdotool {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def key(self, *keys):
        self.xdotool("key", "--delay", "30", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "15", text)

    def takes_clicks_at_pointer(self, window_title, popup):
        """Whether a click now reaches the window it is meant for: for an item
        of a pop-up menu the pop-up itself, for anything else the window of
        that title in its frame, not the bare root or a window beneath."""
        under = dict(line.split("=", 1) for line in self.xdotool("getmouselocation", "--shell").split())
        info = self._x(["xwininfo", "-children", "-id", under["WINDOW"]])
        if popup:
            return "Override Redirect State: yes" in self._x(["xwininfo", "-id", under["WINDOW"]])
        return f'"{window_title}"' in info

    def taking_keys(self, title, timeout=STEP_TIMEOUT):
        """Waits until the window is on the display and the window manager
        gives it the keys: a key sent sooner goes to whichever had them."""
        wait_until(f'the window "{title}" on the display, taking the keys',
                   lambda: self._mapped(title) and self._window_id(title) == self.xdotool("getactivewindow").strip(),
                   timeout=timeout)

    def _window_id(self, title):
        ids = self.xdotool("search", "--onlyvisible", "--name", f"^{re.escape(title)}( - .*)?$").split()
        check(ids, f'no window "{title}" on the display')
        return ids[-1]

    def geometry(self, title):
        """(x, y, width, height) of the window's inside, on the display."""
        values = dict(line.split("=", 1) for line in
                      self.xdotool("getwindowgeometry", "--shell", self._window_id(title)).split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def place_window(self, title, x, y, width, height):
        """What a person's drag of the frame does: the window moved and sized
        through the window manager."""
        window = self._window_id(title)
        self.xdotool("windowsize", window, str(width), str(height))
        self.xdotool("windowmove", window, str(x), str(y))
        wait_until(lambda: f'"{title}" at {width}x{height} (it is {self.geometry(title)})',
                   lambda: self.geometry(title)[2:] == (width, height))

    def maximise(self, title):
        subprocess.run(["wmctrl", "-i", "-r", self._window_id(title), "-b", "add,maximized_vert,maximized_horz"],
                       env=self.env, check=True, timeout=STEP_TIMEOUT)
        wait_until(f'"{title}" maximised', lambda: self.maximised(title))

    def maximised(self, title):
        state = self._x(["xprop", "-id", self._window_id(title), "_NET_WM_STATE"])
        return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state

    def close_window(self, title):
        """The window manager's close (the title bar's button), as a request."""
        ids = self.xdotool("search", "--all", "--onlyvisible", "--name", f"^{re.escape(title)}( - .*)?$").split()
        check(ids, f'no window "{title}" on the display')
        subprocess.run(["wmctrl", "-i", "-c", ids[-1]], env=self.env, check=True, timeout=STEP_TIMEOUT)


def _walk(node, atspi, into_lists=False):
    """Every control under node with its role name; the items of lists and
    of menus not on show are left out unless asked for."""
    for child in node:
        if child is None:
            continue
        role = child.getRoleName()
        yield child, role
        if role == "list" and not into_lists:
            continue
        if role == "popup menu" and not child.getState().contains(atspi.STATE_SHOWING):
            continue
        yield from _walk(child, atspi, into_lists)


class Control:
    """One control or window. It remembers how it was found and finds itself
    again once its node is gone (a reloaded screen is a new window)."""

    def __init__(self, desktop, node, parent=None, locator=None):
        self.desktop = desktop
        self._atspi = desktop._atspi
        self._node = node
        self._parent = parent
        self._locator = locator

    def _alive(self, node):
        try:
            node.clear_cache()
            states = node.getState()
        except Exception:
            return False
        # Visible, not necessarily showing: a list's rows scrolled out of view are still there.
        return states.contains(self._atspi.STATE_VISIBLE) and not states.contains(self._atspi.STATE_DEFUNCT)

    @property
    def node(self):
        if self._locator is not None and not self._alive(self._node):
            self._node = self._parent._locate(*self._locator)
        return self._node

    @property
    def name(self):
        return self.node.name

    def role(self):
        return self.node.getRoleName()

    def find_all(self, role, name=None, into_lists=False):
        self.desktop._application()  # brings the cache up to date
        return [Control(self.desktop, c) for c, r in _walk(self.node, self._atspi, into_lists)
                if r == role and (name is None or c.name == name)]

    def _locate(self, role, name, index, timeout):
        def probe():
            found = [c.node for c in self.find_all(role, name, into_lists=(role == "list item"))
                     if c._alive(c.node)]
            return found[index] if len(found) > index else None
        return wait_until(lambda: f'{role} "{name}" in "{self.name}"', probe, timeout)

    def find(self, role, name, index=0, timeout=STEP_TIMEOUT):
        """The control of this role and accessible name (the index-th of them)."""
        locator = (role, name, index, timeout)
        return Control(self.desktop, self._locate(*locator), self, locator)

    def button(self, name):
        return self.find("push button", name)

    def radio(self, name):
        return self.find("radio button", name)

    def text_box(self, name, index=0):
        return self.find("text", name, index)

    def states(self):
        node = self.node
        node.clear_cache()  # what is asserted is read from the program itself
        return node.getState()

    def showing(self):
        try:
            return self.states().contains(self._atspi.STATE_SHOWING)
        except JourneyFailed:
            return False
        except Exception:
            return False

    def enabled(self):
        return self.states().contains(self._atspi.STATE_ENABLED)

    def checked(self):
        return self.states().contains(self._atspi.STATE_CHECKED)

    def selected(self):
        return self.states().contains(self._atspi.STATE_SELECTED)

    def text(self):
        t = self.node.queryText()
        return t.getText(0, t.characterCount)

    def centre(self):
        box = self.node.queryComponent().getExtents(self._atspi.DESKTOP_COORDS)
        check(box.width > 0 and box.height > 0, f'{self.role()} "{self.name}" has no area on the screen')
        return box.x + box.width // 2, box.y + box.height // 2

    def _point_at_centre(self):
        """The pointer over the control, once the control is on the display
        to take the click; a --sync move to where the pointer already is
        would wait for a motion that never comes."""
        node = self.node
        popup = node.parent is not None and node.parent.getRoleName() == "popup menu"
        while node.parent is not None and node.parent.getRole() != self._atspi.ROLE_APPLICATION:
            node = node.parent
        window_title = node.name

        def pointed():
            x, y = self.centre()
            here = self.desktop.xdotool("getmouselocation", "--shell")
            if f"X={x}\nY={y}\n" not in here:
                self.desktop.xdotool("mousemove", "--sync", str(x), str(y))
            return self.desktop.takes_clicks_at_pointer(window_title, popup)
        wait_until(lambda: f'{self.role()} "{self.name}" on the display of "{window_title}" to take a click',
                   pointed)

    def click(self):
        self._point_at_centre()
        self.desktop.xdotool("click", "1")

    def double_click(self):
        self._point_at_centre()
        self.desktop.xdotool("click", "--repeat", "2", "--delay", "80", "1")

    def fill(self, text):
        """Clicks into the box, selects what it holds and types text over it."""
        self.click()
        wait_until(f'the focus in "{self.name}"', lambda: self.states().contains(self._atspi.STATE_FOCUSED))
        self.desktop.key("ctrl+a", "BackSpace")
        if text:
            self.desktop.type(text)
        wait_until(lambda: f'"{text}" in "{self.name}" (it holds "{self.text()}")', lambda: self.text() == text)

    def menu(self, *path):
        """Opens a menu bar entry and clicks through to the item."""
        for name in path:
            self.find("menu item", name).click()

    def list_items(self):
        self.desktop._application()
        return [Control(self.desktop, c) for c in self.node if c is not None]


class Window(Control):
    """A window on show, known by its title."""

    def __init__(self, desktop, title):
        super().__init__(desktop, None)
        self.title = title

    @property
    def node(self):
        if self._node is None or not self._alive(self._node):
            self._node = wait_until(lambda: f'the window "{self.title}" (showing: {self.desktop.window_titles()})',
                                    lambda: self.desktop._showing_window(self.title))
        return self._node
