#!/usr/bin/env python3
"""The end-to-end journey: the real application (with the test build's component probe) on the test display,
against the service emulator started as `scripts/run` starts it (scripts/support/start-devservice, with --test
and the full catalogue), the plugin client alongside, driven as a person would: pointer and keys through XTest
(xdotool), files dropped over XDND by the test's own drag source.

Each step is one function; after each one the screen is saved as a PNG in the output folder and checked cheaply,
the emulator's request log of the step is kept, and the next state is awaited with a bounded wait. A failure
names its step; the screenshots, the application's log and output and the emulator's request log stay in the
output folder (build/test/screens/e2e).

    journey.py --app APP --screenshot TOOL --drop TOOL --source CHECKOUT --out FOLDER [--keep-home]
"""

import argparse
import json
import os
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ElementTree

EMAIL = "demo@velkora.example"
PASSWORD = "harbex-demo"
LOOP_GLYPH = "\ue9cd"  # the sound list's mark of a loop
LONG_PREVIEW_SECONDS = 6  # the length of a marimba loop's preview in the emulator's catalogue


class StepFailure(Exception):
    pass


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


# How many times longer every wait may last: a ThreadSanitizer build checks each memory access and runs the
# application several times slower (never applied to a check that the application waited long enough).
SLOWDOWN = 1


def wait_for(what, condition, timeout=15.0, interval=0.1):
    """Polls the condition until it gives something true (which is returned) or the time is up (a failure that
    says what was awaited)."""
    timeout *= SLOWDOWN
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except Exception as error:  # a state read half-way (a file being replaced) is read again
            last_error = error
        if time.monotonic() >= deadline:
            detail = " (last error: %r)" % last_error if last_error else ""
            raise StepFailure("timed out after %.0f s waiting for %s%s" % (timeout, what, detail))
        time.sleep(interval)


def read_png(path):
    """The pixels of an 8-bit RGB PNG file (what the screenshot tool writes) as (width, height, rows of bytes)."""
    import struct
    import zlib
    with open(path, "rb") as file:
        data = file.read()
    position, chunks, width, height = 8, [], 0, 0
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            chunks.append(body)
        position += 12 + length
    raw = zlib.decompress(b"".join(chunks))
    stride = width * 3
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - 3] if i >= 3 else 0
            up = previous[i]
            corner = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                estimate = left + up - corner
                pa, pb, pc = abs(estimate - left), abs(estimate - up), abs(estimate - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def pixel(image, x, y):
    _, _, rows = image
    return tuple(rows[y][x * 3:x * 3 + 3])


def brightness(colour):
    return sum(colour) / 3.0


class ProbeReading:
    """One reading of the component probe's file: `at`, the application's clock when the probe wrote it;
    `playing_at`, the probe's last turn at which the player bar showed a preview playing; the components."""

    def __init__(self, at, playing_at, components):
        self.at = at
        self.playing_at = playing_at
        self.components = components


class Component:
    """One line of the probe's file: a showing component with its screen bounds."""

    def __init__(self, fields):
        self.depth = int(fields[0])
        self.id = fields[1]
        self.name = fields[2]
        self.cls = fields[3]
        self.x, self.y, self.w, self.h = (int(v) for v in fields[4:8])
        self.text = fields[8] if len(fields) > 8 else ""
        self.flag = len(fields) > 9 and fields[9] == "1"
        self.blocked = len(fields) > 10 and fields[10] == "1"

    @property
    def centre(self):
        return self.x + self.w // 2, self.y + self.h // 2

    def __repr__(self):
        return "<%s id=%r name=%r text=%r %d,%d %dx%d>" % (self.cls, self.id, self.name, self.text, self.x, self.y,
                                                           self.w, self.h)


class PluginClient:
    """The plugin client (tools/ipcclient/ipc_client.py) on a connection of its own; a thread reads every message
    into a list that the steps look through."""

    def __init__(self, ipc_client, port):
        self.ipc = ipc_client
        self.connection = wait_for("the plugin server to accept a connection",
                                   lambda: self.ipc.Connection("127.0.0.1", port), timeout=20)
        self.messages = []
        self.lock = threading.Lock()
        self.running = True
        self.closed = False
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while self.running:
            try:
                _, message = self.connection.recv(timeout=0.2)
            except TimeoutError:
                continue
            except Exception:
                self.closed = True
                return
            with self.lock:
                self.messages.append(message)

    def send(self, message_type, request_hash, body=None):
        self.connection.send(message_type, request_hash, body)

    def find(self, predicate):
        with self.lock:
            return [m for m in self.messages if predicate(m)]

    def reply_to(self, request_hash):
        found = self.find(lambda m: m.get("requestHash") == request_hash)
        return found[0] if found else None

    def close(self):
        self.running = False
        self.thread.join(2)
        self.connection.close()


class Journey:
    def __init__(self, arguments):
        self.args = arguments
        self.source = os.path.abspath(arguments.source)
        self.out = os.path.abspath(arguments.out)
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)
        self.home = tempfile.mkdtemp(prefix="vt-e2e-home-")
        open(os.path.join(self.home, "alsa.conf"), "w").close()
        self.config = os.path.join(self.home, ".config")
        self.properties = os.path.join(self.config, "Vantrelle")
        self.settings_file = os.path.join(self.properties, "Velkora Harbex.settings")
        self.service_data = os.path.join(self.home, ".local", "share", "velkora-harbex", "devservice")
        self.library = os.path.join(self.home, "Velkora")
        self.probe_file = os.path.join(self.home, "probe.txt")
        self.service_port = free_port()
        self.plugin_port = free_port()
        self.env = dict(os.environ)
        self.env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "VT_E2E_PROBE_FILE": self.probe_file,
            # No sound card: an empty ALSA configuration offers no device, and previews play into the
            # application's silent stand-in output at the real pace.
            "ALSA_CONFIG_PATH": os.path.join(self.home, "alsa.conf"),
        })
        self.service = None
        self.service_log = None
        self.app = None
        self.app_output = None
        self.client = None
        self.shots = 0
        self.step_name = "set-up"
        self.request_log = []
        sys.path.insert(0, os.path.join(self.source, "tools", "ipcclient"))
        import ipc_client
        self.ipc = ipc_client

    # ---------------------------------------------------------------------------------------------------- the service

    def start_service(self):
        """Starts the emulator as `scripts/run` does, on the journey's fixed port, and waits until the application's
        environment is selected."""
        self.service_log = open(os.path.join(self.out, "devservice-output.log"), "a")
        self.service = subprocess.Popen(
            [os.path.join(self.source, "scripts", "support", "start-devservice"), self.service_data, self.properties,
             "--test", "--catalogue", "full", "--port", str(self.service_port)],
            env=self.env, stdout=self.service_log, stderr=subprocess.STDOUT)
        wait_for("the service emulator to start",
                 lambda: self.service.poll() is None and os.path.exists(os.path.join(self.service_data, "ready"))
                 or self.service.poll() is not None, timeout=180)
        if self.service.poll() is not None:
            raise StepFailure("the service emulator ended at its start (exit code %s)" % self.service.returncode)

    def stop_service(self):
        if self.service is not None and self.service.poll() is None:
            self.keep_requests()
            self.service.terminate()
            try:
                self.service.wait(10)
            except subprocess.TimeoutExpired:
                self.service.kill()
                self.service.wait(5)
        self.service = None

    def api(self, method, path, body=None, token=None, timeout=10):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.service_port, path), data=data,
                                         method=method)
        if data is not None:
            request.add_header("Content-Type", "application/json")
        if token:
            request.add_header("Authorization", "Bearer " + token)
        with urllib.request.urlopen(request, timeout=timeout) as answer:
            text = answer.read().decode("utf-8")
        return json.loads(text) if text else None

    def keep_requests(self):
        """Moves the emulator's recent requests into the journey's own log (the emulator keeps only the last
        thousand), each marked with the step that made it."""
        # Read and forgotten in one step: a request that came between a read and a separate forget was lost.
        try:
            recent = self.api("DELETE", "/_test/requests")
        except Exception:
            return []
        for entry in recent:
            entry["step"] = self.step_name
        self.request_log.extend(recent)
        return recent

    def requests_of_step(self):
        self.keep_requests()
        return [r for r in self.request_log if r["step"] == self.step_name]

    def database(self):
        connection = sqlite3.connect(os.path.join(self.service_data, "devservice.sqlite"), timeout=5)
        connection.row_factory = sqlite3.Row
        return connection

    # ------------------------------------------------------------------------------------------------ the application

    def write_settings(self, values):
        tree = ElementTree.parse(self.settings_file)
        root = tree.getroot()
        for name, value in values.items():
            for element in root.findall("VALUE"):
                if element.get("name") == name:
                    element.set("val", str(value))
                    break
            else:
                ElementTree.SubElement(root, "VALUE", {"name": name, "val": str(value)})
        tree.write(self.settings_file, encoding="UTF-8", xml_declaration=True)

    def settings(self):
        """The settings file's values by name: the "val" attribute, or the text of a value kept as XML."""
        root = ElementTree.parse(self.settings_file).getroot()
        return {element.get("name"): element.get("val") if element.get("val") is not None
                else " ".join(text.strip() for text in element.itertext() if text.strip())
                for element in root.findall("VALUE")}

    def start_app(self):
        if os.path.exists(self.probe_file):
            os.remove(self.probe_file)
        self.app_output = open(os.path.join(self.out, "app-output.log"), "a")
        self.app = subprocess.Popen([self.args.app], env=self.env, stdout=self.app_output, stderr=subprocess.STDOUT)

    def app_log(self):
        path = os.path.join(self.properties, "harbex_log.txt")
        with open(path, encoding="utf-8", errors="replace") as log:
            return log.read()

    # ---------------------------------------------------------------------------------------------- what is on screen

    def snapshot(self):
        """One reading of the probe: its stamps and the showing components. The stamps are the application's own
        clock (seconds): when the probe wrote the reading, and the last turn of the probe at which the player bar
        showed a preview playing (None before the first, or from a probe without stamps)."""
        lines = wait_for("the component probe's file", self._probe_lines, timeout=10, interval=0.05)
        stamps = []
        if lines and lines[0].startswith("#tick"):
            for field in lines[0].split("\t")[2:4]:
                try:
                    stamps.append(float(field))
                except ValueError:
                    stamps.append(None)
        stamps += [None] * (2 - len(stamps))
        components = [Component(line.split("\t")) for line in lines if line.count("\t") >= 7 and not line.startswith("#")]
        return ProbeReading(stamps[0], stamps[1], components)

    def components(self):
        return self.snapshot().components

    def _probe_lines(self):
        with open(self.probe_file, encoding="utf-8", errors="replace") as probe:
            return probe.read().splitlines()

    def probe_tick(self):
        try:
            with open(self.probe_file, encoding="utf-8", errors="replace") as probe:
                first = probe.readline()
            return int(first.split("\t")[1]) if first.startswith("#tick") else -1
        except (OSError, ValueError, IndexError):
            return -1

    def settle(self, timeout=30.0):
        """Waits until the application's message thread runs freely: the probe's timer (every 150 ms) goes round
        at least three times in 0.6 s. A click made while the thread is busy would wait in the queue and land
        later, perhaps on what the view put in its place meanwhile."""
        deadline = time.monotonic() + timeout * SLOWDOWN
        while True:
            if self.app is not None and self.app.poll() is not None:
                return
            start = self.probe_tick()
            time.sleep(0.6)
            if start >= 0 and self.probe_tick() >= start + 3:
                return
            if time.monotonic() >= deadline:
                raise StepFailure("the application stayed busy for %.0f s" % timeout)

    def find_all(self, **criteria):
        return self.find_all_in(self.components(), **criteria)

    def find_all_in(self, components, **criteria):
        return [c for c in components if all(self._matches(c, key, value) for key, value in criteria.items())]

    def find_in(self, components, **criteria):
        found = self.find_all_in(components, **criteria)
        return found[0] if found else None

    @staticmethod
    def _matches(component, key, value):
        if key == "within":
            x, y, w, h = value
            cx, cy = component.centre
            return x <= cx < x + w and y <= cy < y + h
        if key == "cls_contains":
            return value in component.cls
        if key == "text_contains":
            return value in component.text
        if key == "min_size":
            return component.w >= value[0] and component.h >= value[1]
        return getattr(component, key) == value

    def find(self, **criteria):
        found = self.find_all(**criteria)
        return found[0] if found else None

    def wait_component(self, what, timeout=15.0, **criteria):
        return wait_for(what, lambda: self.find(**criteria), timeout=timeout)

    def windows(self):
        return [c for c in self.components() if c.depth == 0]

    def screenshot(self, name):
        self.shots += 1
        path = os.path.join(self.out, "%02d-%s.png" % (self.shots, name))
        subprocess.run([self.args.screenshot, path], check=True, timeout=20, env=self.env)
        # What the probe saw at the same moment, for a reader of a failed run.
        try:
            with open(path[:-4] + ".components.txt", "w") as dump:
                dump.write("\n".join("  " * c.depth + repr(c) for c in self.components()))
        except OSError:
            pass
        return path

    # ------------------------------------------------------------------------------------------------------ the hands

    def xdotool(self, *arguments):
        subprocess.run(["xdotool"] + [str(a) for a in arguments], check=True, timeout=20, env=self.env)

    def move(self, x, y):
        # "--sync" waits for the motion, which never comes when the pointer is there already.
        where = subprocess.run(["xdotool", "getmouselocation", "--shell"], check=True, timeout=20, env=self.env,
                               capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in where.split() if "=" in line)
        if (int(values.get("X", -1)), int(values.get("Y", -1))) != (x, y):
            self.xdotool("mousemove", "--sync", x, y)
        time.sleep(0.05)  # lets the pointer's motion reach the window before a button does

    def click(self, x, y, button=1):
        # Pressed and released as a hand does, a moment apart (a click of no duration at all is not a person's).
        self.move(x, y)
        self.xdotool("mousedown", button)
        time.sleep(0.08)
        self.xdotool("mouseup", button)

    def click_component(self, component, button=1):
        self.click(*component.centre, button=button)

    def click_until(self, what, target, condition, attempts=3, timeout=5.0):
        """Clicks the component that `target` finds until the condition holds: a click that lands while a view is
        still being laid out is made again (bounded)."""
        for attempt in range(attempts):
            self.settle()
            # A click on a component that a modal one (a closing window, a dialog) blocks would be lost.
            component = self.wait_component(what, blocked=False, **target)
            self.click_component(component)
            self.settle()
            try:
                return wait_for(what, condition, timeout=timeout)
            except StepFailure:
                if attempt == attempts - 1:
                    raise

    def type_text(self, text):
        self.xdotool("type", "--delay", 30, text)

    def key(self, *names):
        self.xdotool("key", "--delay", 40, *names)

    def scroll(self, x, y, clicks):
        self.move(x, y)
        self.xdotool("click", "--repeat", abs(clicks), "--delay", 40, 5 if clicks > 0 else 4)

    # ------------------------------------------------------------------------------------------------------ the steps

    def fill_field(self, component_id, text, shown):
        field = self.wait_component("the field " + component_id, id=component_id)
        for attempt in range(3):
            self.click_component(field)
            try:
                wait_for("the field %s to take the keyboard focus" % component_id,
                         lambda: self.find(id=component_id, flag=True), timeout=5)
                break
            except StepFailure:
                if attempt == 2:
                    raise
        current = self.find(id=component_id).text
        if current == shown:
            return
        if current:
            self.key("End", *(["BackSpace"] * (len(current) + 1)))
        self.type_text(text)
        wait_for("the text typed in " + component_id, lambda: self.find(id=component_id, text=shown))

    def sign_in(self):
        """Types the e-mail and the password into the login window and presses Return."""
        self.settle()
        self.fill_field("loginTextEditor", EMAIL, EMAIL)
        self.fill_field("passwordTextEditor", PASSWORD, "*" * len(PASSWORD))
        self.key("Return")

    def step_1_start(self):
        """The emulator as `scripts/run` starts it, the application, the login window; the plugin client connects
        before sign-in and its GET_STATE waits."""
        self.start_service()
        os.makedirs(self.properties, exist_ok=True)
        self.write_settings({"IpcPort": self.plugin_port})
        self.start_app()
        self.wait_component("the login window", timeout=30, cls="VTLoginWindow")
        login = self.wait_component("the login form", cls="VTLoginWindowContentComponent")
        if (login.w, login.h) != (640, 400):
            raise StepFailure("the login window is %dx%d, not 640x400" % (login.w, login.h))
        if not self.find(id="loginTextEditor") or not self.find(id="submitButton", text="LOGIN"):
            raise StepFailure("the login window lacks its e-mail field or its LOGIN button")
        self.client = PluginClient(self.ipc, self.plugin_port)
        self.client.send(self.ipc.GET_STATE, 101)
        time.sleep(1.0)  # the reply must not come before sign-in: a short look, then the screen
        if self.client.reply_to(101) is not None:
            raise StepFailure("GET_STATE was answered before sign-in")
        self.login = login
        self.screenshot("login-window")

    def step_2_sign_in(self):
        """Types the demo account's e-mail and password, Return; the main window at 1050 x 700; the plugin client's
        waiting GET_STATE is answered with the user and the folders."""
        self.sign_in()
        main = self.wait_component("the main window", timeout=40, cls="VTLaunchWindow")
        wait_for("the login window to go", lambda: not self.find(cls="VTLoginWindow"), timeout=20)
        main = self.find(cls="VTLaunchWindow")
        if (main.w, main.h) != (1050, 700):
            raise StepFailure("the main window is %dx%d, not 1050x700" % (main.w, main.h))
        reply = wait_for("the plugin client's GET_STATE answer", lambda: self.client.reply_to(101), timeout=30)
        body = reply.get("body") or {}
        user = json.dumps(body.get("user", body))
        if "demo" not in user:
            raise StepFailure("GET_STATE's answer names no demo user: %s" % json.dumps(body)[:300])
        if not body.get("folders") and "folders" not in json.dumps(body):
            raise StepFailure("GET_STATE's answer has no folders: %s" % json.dumps(body)[:300])
        logins = [r for r in self.requests_of_step() if "login" in r.get("path", "")]
        if not logins:
            raise StepFailure("the emulator saw no sign-in request")
        self.main = main
        self.screenshot("main-window")

    def visible_in(self, component, area):
        x, y, w, h = area.x, area.y, area.w, area.h
        return component.x >= x and component.y >= y and component.x + component.w <= x + w \
            and component.y + component.h <= y + h

    def step_3_home_page(self):
        """Closes the landing page ("Start Browsing"); the home page's rows fill with the emulator's packs and
        pictures; scrolls down to "Moods"."""
        self.click_until("the landing page to close after Start Browsing", {"text": "Start Browsing"},
                         lambda: not self.find(text="Start Browsing"), timeout=10)
        if self.find(cls="VTSoundPackHeader") is not None:
            # Seen now and then: the click that closed the landing page also opened the pack whose tile took its
            # place under the pointer. Noted, and the breadcrumb's root leads home.
            print("[ NOTE ] the click on Start Browsing also opened a pack of the home page", flush=True)
            self.screenshot("landing-click-opened-a-pack")
            self.click_until("the home page through the breadcrumb", {"name": "categoryButton", "text": "Browse"},
                             lambda: self.find(cls="HomePageComponent"), timeout=10)
        home = self.wait_component("the home page", cls="HomePageComponent")
        viewport = wait_for("the home page's viewport",
                            lambda: [c for c in self.find_all(cls_contains="Viewport") if c.w > 400 and c.h > 300])[0]
        tiles = wait_for("the home page's pack tiles", lambda: self.find_all(cls="HomePageSoundPackItem"), timeout=30)
        packs = {row["name"] for row in self.database().execute("SELECT name FROM packs")}
        # The pictures may have come already while the sign-in step waited for the main window.
        def pictures():
            self.keep_requests()
            return [r for r in self.request_log if r["path"].startswith("/files/image")]

        wait_for("pictures to be fetched", pictures, timeout=20)
        # The rows' spinners go once their packs have come; the screen is saved then.
        wait_for("the home page's rows to fill", lambda: not [
            c for c in self.find_all(cls="LoadingAnimating") if self.visible_in(c, viewport)], timeout=30)
        self.settle()
        self.screenshot("home-page")
        moods = self.wait_component("the Moods title", cls="juce::Label", text="Moods")

        def moods_in_view():
            title = self.find(cls="juce::Label", text="Moods")
            return title is not None and self.visible_in(title, viewport)

        for _ in range(40):
            if moods_in_view():
                break
            # Over the page's left margin: a row's own viewport would take the wheel sideways.
            self.scroll(viewport.x + 10, viewport.y + viewport.h // 2, 3)
            time.sleep(0.15)
        wait_for("the Moods section scrolled into view", moods_in_view, timeout=5)
        self.home_page = home
        self.home_viewport = viewport
        self.tiles = tiles
        self.packs = packs
        self.screenshot("home-page-moods")

    def step_4_browse(self):
        """Browse: "Factory" as a grid, then as a list; filters by a tag chip; opens a pack; its breadcrumb leads
        back."""
        self.click_until("the Factory tab", {"cls": "VTLaunchWindowTabBarButton", "text": "Factory"},
                         lambda: self.find(cls="VTLaunchWindowTabBarButton", text="Factory", flag=True))
        self.settle()
        self.click_until("the grid view", {"name": "gridViewButton"}, lambda: self.find(name="gridViewButton", flag=True))
        self.settle()
        self.screenshot("factory-grid")
        self.click_until("the list view", {"name": "listViewButton"}, lambda: self.find(name="listViewButton", flag=True))
        self.settle()
        self.screenshot("factory-list")
        self.filter_by_tag_chip()
        window = self.find(cls="VTLaunchWindow")
        tile = wait_for("the factory's pack tiles", lambda: [
            t for t in self.find_all(cls="VTSoundPackComponent") if self.visible_in(t, window)], timeout=30)[0]
        self.click_until("a pack's page", {"x": tile.x, "y": tile.y, "cls": tile.cls},
                         lambda: self.find(cls="VTSoundPackHeader"), timeout=10)
        self.settle()
        title = self.wait_component("the breadcrumb's pack name", name="categoryLabel").text
        if not self.database().execute("SELECT 1 FROM packs WHERE name = ?", (title,)).fetchone():
            raise StepFailure("the breadcrumb names %r, no pack of the emulator" % title)
        self.screenshot("pack-opened")
        self.click_until("the breadcrumb back to the factory", {"name": "categoryButton", "text": "Factory"},
                         lambda: not self.find(cls="VTSoundPackHeader")
                         and self.find(name="titleLabel", text="Factory", cls="RobotoBoldLabel"), timeout=10)
        self.settle()
        self.screenshot("back-to-factory")

    def single_tag_row(self, area):
        """The one row of a tag list inside the area (a search narrowed it to one), else None."""
        rows = self.find_all(cls_contains="TagsListboxModel::Item", within=area)
        return rows[0] if len(rows) == 1 else None

    @staticmethod
    def steady(read, pause=0.5):
        """What read() gives twice in a row, a pause apart (a view still filling gives different answers), else None."""
        first = read()
        time.sleep(pause)
        return first if first and read() == first else None

    def filter_by_tag_chip(self):
        """The "Type" filter panel: the tag found through its search chosen; the list asks the emulator for the sounds
        of that tag and shows only them, the chip among the active filters; the chip pressed takes the filter away."""
        database = self.database()
        tag = database.execute(
            "SELECT id, value FROM styles WHERE type = 4 AND user_id = 0 AND value = 'Bass'").fetchone()
        self.click_until("the Type filter panel", {"name": "typeTagsButton"},
                         lambda: self.find(cls="VTSplittedTagsPanel"), timeout=5)
        self.settle()
        panel = self.find(cls="VTSplittedTagsPanel")
        area = (panel.x, panel.y, panel.w, panel.h)
        if len(self.find_all(cls_contains="TagsListboxModel::Item", within=area)) < 2:
            raise StepFailure("the Type panel offers no tags to choose")
        self.screenshot("type-panel")
        field = self.wait_component("the Type panel's search field", name="searchField", within=area)
        for attempt in range(3):
            self.click_component(field)
            try:
                wait_for("the Type panel's search field to take the keyboard focus",
                         lambda: self.find(name="searchField", within=area, flag=True), timeout=5)
                break
            except StepFailure:
                if attempt == 2:
                    raise
        self.type_text(tag["value"])
        row = wait_for("the Type panel narrowed to %r" % tag["value"], lambda: self.single_tag_row(area), timeout=10)
        self.click_until("the tag chip %r among the active filters" % tag["value"],
                         {"x": row.x, "y": row.y, "cls": row.cls},
                         lambda: self.find(cls_contains="TagItemComponent", text=tag["value"]), timeout=10)
        self.settle()

        def sounds_of_the_tag():
            from urllib.parse import parse_qs
            return [r for r in self.requests_of_step() if r["path"].endswith("/sounds/content/factory")
                    and str(tag["id"]) in parse_qs(r.get("body") or "").get("styles[]", [])]

        wait_for("the sounds of %r asked of the emulator" % tag["value"], sounds_of_the_tag, timeout=20)
        window = self.find(cls="VTLaunchWindow")

        tagged = {row["title"] for row in database.execute(
            "SELECT title FROM sounds JOIN sound_styles ON sound_id = id WHERE style_id = ?", (tag["id"],))}

        def only_the_tag():
            titles = [r.text for r in self.find_all(cls="VTSoundListItem") if self.visible_in(r, window) and r.text]
            return titles and all(title in tagged for title in titles)

        wait_for("the list to show only sounds of %r" % tag["value"], only_the_tag, timeout=20)
        self.settle()
        self.screenshot("filtered-by-" + tag["value"].lower())
        if self.find(cls="VTSplittedTagsPanel"):
            self.key("Escape")
        self.click_until("the tag chip to go", {"cls_contains": "TagItemComponent", "text": tag["value"]},
                         lambda: not self.find(cls_contains="TagItemComponent", text=tag["value"]), timeout=10)
        wait_for("the list to show other sounds again", lambda: not only_the_tag(), timeout=20)
        self.settle()

    def catalogue_word(self):
        """A word that many published sound titles of the catalogue hold."""
        counts = {}
        for row in self.database().execute("SELECT title FROM sounds WHERE kind = 'sound' AND published = 1"):
            for word in row["title"].split():
                if word.isalpha() and len(word) >= 4:
                    counts[word] = counts.get(word, 0) + 1
        return max(sorted(counts), key=lambda w: counts[w])

    def search(self, text):
        # The home page's search field opens the factory list, whose own field (elsewhere) then takes the text;
        # the first letter typed there opens the search's results, and the field is clicked again to go on.
        def focused_field():
            time.sleep(0.3)
            field = self.find(name="searchTextEditor")
            return field if field is not None and field.flag else None

        def focus_field():
            for _ in range(4):
                field = self.wait_component("the search field", name="searchTextEditor")
                if field.flag and focused_field() is not None:
                    return
                self.click_component(field)
                focused = focused_field()
                if focused is not None and (focused.x, focused.y) == (field.x, field.y) and focused_field() is not None:
                    return
            wait_for("the search field to take the keyboard focus", focused_field, timeout=3)

        focus_field()
        # Ctrl+A is the window's "select all": the field is emptied key by key.
        current = self.find(name="searchTextEditor").text
        if current:
            self.key("End", *(["BackSpace"] * (len(current) + 1)))
            wait_for("the search field emptied", lambda: self.find(name="searchTextEditor", text=""))
        # The first letter opens the results (the view is rebuilt); the rest goes in once it has settled, a key at a
        # time, each awaited before the next: a key that comes late must not be typed twice.
        def field_text():
            field = self.find(name="searchTextEditor")
            return field.text if field is not None else ""

        for attempt in range(3):
            self.settle()
            current = field_text()
            if current and not text.startswith(current):
                focus_field()
                self.key("End", *(["BackSpace"] * (len(current) + 1)))
                wait_for("the search field emptied", lambda: field_text() == "", timeout=15)
                current = ""
            try:
                while current != text:
                    if len(current) <= 1 or not self.find(name="searchTextEditor", flag=True):
                        focus_field()
                    self.type_text(text[len(current)])
                    current = text[:len(current) + 1]
                    wait_for("%r typed in the search field" % current,
                             lambda: field_text() == current or not current.startswith(field_text()), timeout=15)
                    if field_text() != current:
                        raise StepFailure("the search field holds %r, not %r" % (field_text(), current))
                    if len(current) == 1:
                        self.settle()
                break
            except StepFailure:
                if attempt == 2:
                    raise
        focus_field()
        self.key("Return")

    def searched_for(self, text):
        return [r for r in self.requests_of_step()
                if text.lower() in (json.dumps(r.get("query")) + (r.get("body") or "")).lower()]

    def sounds_searched_for(self, text):
        """The sound list requests of this step whose "title" parameter is the text (the pack search sends "name")."""
        from urllib.parse import parse_qs
        found = []
        for entry in self.requests_of_step():
            if "/sounds/content/" not in entry["path"] or "packs" in entry["path"]:
                continue
            form = parse_qs(entry.get("body") or "")
            if form.get("title") == [text]:
                found.append(entry)
        return found

    def filled_rows(self):
        """The sound list's rows that show an item (a row still loading has a single placeholder child)."""
        components = self.components()
        rows = []
        for index, component in enumerate(components):
            if component.cls != "VTListBox::RowComponent":
                continue
            children = 0
            for later in components[index + 1:]:
                if later.depth <= component.depth:
                    break
                children += 1
            if children > 3:
                rows.append(component)
        return rows

    def step_5_search(self):
        """Searches a word of the catalogue, then "abc": the request log shows the searches; the list, then
        "No result has been found for"."""
        word = self.catalogue_word()
        self.search(word)
        wait_for("the pack search for %r to reach the emulator" % word, lambda: self.searched_for("name=" + word[0]),
                 timeout=20)
        wait_for("the sound search for %r to reach the emulator" % word, lambda: self.sounds_searched_for(word),
                 timeout=20)
        wait_for("the list of sounds found", self.filled_rows, timeout=20)
        self.screenshot("search-" + word.lower())
        self.search("abc")
        wait_for("the list to empty", lambda: not self.filled_rows(), timeout=20)
        wait_for("the list's empty screen naming the search", lambda: self.find(
            name="EmptyScreenLabel", text="No result has been found for") and self.find(
            name="EmptyScreenSubLabel", text='"abc"'), timeout=20)
        self.settle()
        self.screenshot("search-abc")

    def library_files(self):
        """Every regular file under the library folder (its hidden .misc folder left out), by SHA-256."""
        import hashlib
        found = {}
        for folder, folders, files in os.walk(self.library):
            folders[:] = [f for f in folders if not f.startswith(".")]
            for name in files:
                path = os.path.join(folder, name)
                try:
                    with open(path, "rb") as file:
                        found.setdefault(hashlib.sha256(file.read()).hexdigest(), []).append(path)
                except OSError:
                    pass
        return found

    def wait_for_files(self, what, expected, timeout=90):
        """Waits for files with those fingerprints in the library; a failure says how many came, how many are still
        being written (".vtdown"), and whether the application's message thread went round meanwhile."""
        ticks = self.probe_tick()
        try:
            wait_for(what, lambda: expected <= set(self.library_files()), timeout=timeout, interval=0.5)
        except StepFailure as failure:
            found = self.library_files()
            writing = sum(1 for paths in found.values() for path in paths if path.endswith(".vtdown"))
            raise StepFailure("%s: %d of %d came, %d files still being written, the probe's timer went round %d times"
                              % (failure, len(expected & set(found)), len(expected), writing,
                                 self.probe_tick() - ticks))

    def step_7_download_pack(self):
        """Clears the search, opens the factory pack with the fewest sounds and downloads it from its header: the
        downloads show the task, every file lands in the library with the emulator's fingerprint, and the plugin
        client gets PROGRESS_UPDATE pushes."""
        bar = self.wait_component("the search bar", name="activeSearchListView")
        self.click_until("the search cleared", {"name": "closeButton", "within": (bar.x, bar.y, bar.w, bar.h)},
                         lambda: not self.find(name="searchTextEditor", text="abc"))
        window = self.find(cls="VTLaunchWindow")
        right = window.x + window.w - 30
        # Tiles whose left part shows (the row runs on past the window's right edge).
        tiles = wait_for("the factory's pack tiles", lambda: [
            t for t in self.find_all(cls="VTSoundPackComponent") if window.x <= t.x and t.x + 60 < right
            and t.y >= window.y and t.y + t.h <= window.y + window.h], timeout=30)
        database = self.database()

        def sounds_of(name):
            row = database.execute("SELECT id FROM packs WHERE name = ? AND kind = 1", (name,)).fetchone()
            if row is None:
                return None, []
            sounds = [r for r in database.execute(
                "SELECT id, title, hash FROM sounds WHERE pack_id = ? AND kind = 'sound' AND published = 1",
                (row["id"],))]
            return row["id"], sounds

        components = self.components()
        choices = []
        for tile in tiles:
            titles = [c.text for c in components if c.name == "titleLabel" and tile.x <= c.x < tile.x + tile.w
                      and tile.y <= c.y <= tile.y + tile.h]
            for title in titles:
                pack, sounds = sounds_of(title)
                if pack is not None and sounds:
                    choices.append((len(sounds), title, pack, sounds, tile))
        if not choices:
            raise StepFailure("no pack tile names a pack of the emulator")
        count, title, pack, sounds, tile = min(choices, key=lambda c: c[0])
        self.settle()
        self.click(min(tile.centre[0], right - 20), tile.y + tile.h // 3)
        wait_for("the page of the pack %r" % title, lambda: self.find(name="categoryLabel", text=title), timeout=15)
        download = self.wait_component("the pack's download button", name="downloadComponent")
        self.screenshot("pack-page")
        before = self.library_files()
        self.click_until("the pack's download to start", {"name": "downloadComponent"},
                         lambda: len(self.library_files()) > len(before) or self.client.find(
                             lambda m: m.get("type") == 5), timeout=20)
        self.screenshot("pack-downloading")
        expected = {s["hash"] for s in sounds if s["hash"]}
        self.wait_for_files("the pack's %d files in the library with the emulator's fingerprints" % len(expected),
                            expected)
        self.settle()
        self.screenshot("pack-downloaded")
        # The plugin hears of the downloads it starts itself: it downloads the next smallest pack of the row.
        # (The smallest other factory pack: the factory page has listed them all.)
        others = sorted(((len(sounds_of(r["name"])[1]), r["name"]) for r in database.execute(
            "SELECT name FROM packs WHERE kind = 1 AND visible = 1 AND owner = (SELECT owner FROM packs WHERE id = ?) "
            "AND id != ?",
            (pack, pack))), key=lambda c: c[0])
        other_title = others[0][1]
        other_pack, other_sounds = sounds_of(other_title)
        self.client.send(16, 7001, {"packId": other_pack, "packType": 1})
        wait_for("PROGRESS_UPDATE pushes of the pack %r to the plugin client" % other_title,
                 lambda: self.client.find(lambda m: m.get("type") == 5 and (m.get("body") or {}).get("packId")
                                          == other_pack), timeout=30)
        other_expected = {s["hash"] for s in other_sounds if s["hash"]}
        self.wait_for_files("the pack %r's files in the library" % other_title, other_expected)
        wait_for("the plugin's pack download to end at 100 %", lambda: self.client.find(
            lambda m: m.get("type") == 5 and (m.get("body") or {}).get("packId") == other_pack
            and (m.get("body") or {}).get("progress", 0) >= 1.0), timeout=30)
        self.downloaded_pack = (pack, title, sounds)
        del download

    def player_bar(self, components=None):
        """The player bar where it shows inside the main window (it slides in from below the window's edge), in the
        given probe reading or a new one."""
        if components is None:
            components = self.components()
        window = self.find_in(components, cls="VTLaunchWindow")
        bar = self.find_in(components, cls="VTSoundLibraryPlayerBar")
        if window is None or bar is None or bar.h < 20 or bar.y + 20 > window.y + window.h:
            return None
        return bar

    def player_bar_hidden(self):
        """A probe reading that shows no player bar; None while it shows."""
        reading = self.snapshot()
        return reading if self.player_bar(reading.components) is None else None

    @staticmethod
    def check_bar_waited(hidden, after):
        """The player bar hides about 5 s after the last preview stopped or paused. Judged on the application's
        clock, never the driver's: the probe's last turn that saw a preview playing came before the stop, and the
        first reading the driver finds without the bar was written after the hiding, so their distance is at least
        the bar's wait, however late a loaded machine let the driver read."""
        if hidden.at is None:
            raise StepFailure("the probe's readings carry no stamps of the application's clock")
        if hidden.playing_at is None:
            # A message thread held up for the whole preview left the probe no turn to see it: nothing to judge by.
            print("[ NOTE ] the probe saw no preview playing; the player bar's wait %s is not judged" % after, flush=True)
            return
        waited = hidden.at - hidden.playing_at
        if waited < 3.5:
            raise StepFailure("the player bar hid %.1f s %s (on the application's clock), before its 5 s"
                              % (waited, after))

    def step_6_preview(self):
        """Previews the first sound of the pack's list: the player bar slides in naming it, plays, stops, and hides
        about 5 s later."""
        self.move(300, 600)  # off the window: no tooltip, no hovered row
        self.settle()
        # The first loop of the list (the loop glyph): its preview lasts a few beats, long enough to be seen playing.
        def first_loop():
            rows = sorted(self.find_all(cls="VTSoundListItem"), key=lambda r: r.y)
            for row in rows:
                icon = self.find(name="typeIconLabel", within=(row.x, row.y, row.w, row.h))
                if icon is not None and icon.text == LOOP_GLYPH:
                    return icon
            return None

        icon = wait_for("a loop in the pack's list", first_loop)
        self.click_until("the player bar to slide in", {"name": "typeIconLabel", "x": icon.x, "y": icon.y},
                         self.player_bar, timeout=15)
        name = self.wait_component("the previewed sound's name in the player bar", name="fileNameLabel").text
        titles = {row["title"] for row in self.database().execute("SELECT title FROM sounds WHERE pack_id = ?",
                                                                   (self.downloaded_pack[0],))}
        if name not in titles:
            raise StepFailure("the player bar names %r, not a sound of the pack" % name)
        # The preview's file comes from the emulator. The catalogue's previews are short (the list plays on into
        # the next ones): the bar then shows the play button again, and hides about 5 s after the last stopped.
        wait_for("the preview fetched from the emulator",
                 lambda: [r for r in self.requests_of_step() if r["path"].startswith("/files/preview/")], timeout=10)
        self.screenshot("preview-playing")
        wait_for("the preview to stop", lambda: self.find(name="playButton") and not self.find(name="pauseButton"),
                 timeout=20, interval=0.05)
        elapsed = self.find(name="elapsedTimeLabel")
        self.screenshot("preview-stopped")
        hidden = wait_for("the player bar to hide after the preview", self.player_bar_hidden, timeout=15)
        self.check_bar_waited(hidden, "after the preview stopped")
        if elapsed is None or ":" not in elapsed.text:
            raise StepFailure("the player bar showed no elapsed time")
        self.screenshot("preview-bar-hidden")

    def step_6b_long_preview(self):
        """Previews a marimba loop of the factory (its preview lasts a few seconds): the elapsed time moves; the
        volume set on the player bar; pause: the time stands, the bar hides about 5 s later."""
        self.click_until("the Factory tab", {"cls": "VTLaunchWindowTabBarButton", "text": "Factory"},
                         lambda: self.find(cls="VTLaunchWindowTabBarButton", text="Factory", flag=True)
                         and not self.find(cls="VTSoundPackHeader"))
        self.settle()
        self.search("Marimba")
        window = self.find(cls="VTLaunchWindow")

        def first_marimba_loop():
            for row in sorted(self.find_all(cls="VTSoundListItem"), key=lambda r: r.y):
                if "Marimba Loop" in row.text and self.visible_in(row, window):
                    icon = self.find(name="typeIconLabel", within=(row.x, row.y, row.w, row.h))
                    if icon is not None and icon.text == LOOP_GLYPH:
                        return row, icon
            return None

        self.move(300, 600)
        self.settle()
        row, icon = wait_for("a marimba loop in the list", first_marimba_loop, timeout=20)
        # A reading taken before the click: the preview starts after its stamp.
        started_after = self.snapshot().at
        self.click_until("the player bar to slide in", {"name": "typeIconLabel", "x": icon.x, "y": icon.y},
                         lambda: self.player_bar() and self.find(name="pauseButton"), timeout=15)
        wait_for("the player bar to name %r" % row.text, lambda: self.find(name="fileNameLabel", text=row.text),
                 timeout=5)
        seen = set()

        def elapsed_moved():
            label = self.find(name="elapsedTimeLabel")
            if label is not None and ":" in label.text:
                seen.add(label.text)
            return len(seen) >= 2 and label is not None and label.text != "0:00" and label.text

        wait_for("the elapsed time to move", elapsed_moved, timeout=10, interval=0.05)
        self.screenshot("long-preview-playing")
        self.set_volume()
        for attempt in range(3):
            reading = self.snapshot()
            stamp = reading.at
            if self.find_in(reading.components, name="pauseButton"):
                break
            # The preview ended before the driver came to pause it. On the application's clock it played for at
            # most the time from the reading before its click to this reading: shorter than its length is the
            # application's fault; otherwise a loaded machine held the driver up, and it is played again and
            # paused at once.
            if stamp is not None and started_after is not None and stamp - started_after < LONG_PREVIEW_SECONDS - 1:
                raise StepFailure("the preview stopped within %.1f s of its start, before its %d s end (elapsed %s)"
                                  % (stamp - started_after, LONG_PREVIEW_SECONDS, sorted(seen)))
            if attempt == 2:
                raise StepFailure("the preview ended three times before the driver could pause it (elapsed %s)"
                                  % sorted(seen))
            self.move(300, 600)
            self.settle()
            started_after = self.snapshot().at
            self.click_until("the preview to play again", {"name": "typeIconLabel", "x": icon.x, "y": icon.y},
                             lambda: self.player_bar() and self.find(name="pauseButton"), timeout=15)
        self.click_until("the preview to pause", {"name": "pauseButton"},
                         lambda: self.find(name="playButton") and not self.find(name="pauseButton"), timeout=5)
        at_pause = self.find(name="elapsedTimeLabel").text
        self.move(300, 600)
        time.sleep(1.5)
        if self.find(name="elapsedTimeLabel") is not None and self.find(name="elapsedTimeLabel").text != at_pause:
            raise StepFailure("the elapsed time moved on after the pause (%s, then %s)" % (
                at_pause, self.find(name="elapsedTimeLabel").text))
        self.screenshot("long-preview-paused")
        hidden = wait_for("the player bar to hide after the pause", self.player_bar_hidden, timeout=15)
        self.check_bar_waited(hidden, "after the pause")
        bar = self.wait_component("the search bar", name="activeSearchListView")
        self.click_until("the search cleared", {"name": "closeButton", "within": (bar.x, bar.y, bar.w, bar.h)},
                         lambda: not self.find(name="searchTextEditor", text="Marimba"))
        self.settle()
        self.screenshot("long-preview-bar-hidden")

    def volume_slider(self):
        bar = self.find(name="volumeBar")
        return self.find(cls="juce::Slider", within=(bar.x, bar.y, bar.w, bar.h)) if bar is not None else None

    def set_volume(self):
        """Clicks the player bar's volume slider at two fifths of its length: the level changes and is kept in the
        settings file."""
        bar = self.wait_component("the player bar's volume slider", name="volumeBar")
        before = wait_for("the volume slider's level", lambda: self.volume_slider(), timeout=5).text
        stored = self.settings().get("LastPlayerVolumeLevel")
        self.click(bar.x + bar.w * 2 // 5, bar.y + bar.h // 2)

        def changed_level():
            slider = self.volume_slider()
            return slider is not None and slider.text not in ("", before) and slider.text

        level = wait_for("the volume level to change", changed_level, timeout=5)
        wait_for("the volume level kept in the settings file",
                 lambda: self.settings().get("LastPlayerVolumeLevel") not in (None, "", stored), timeout=10)
        self.volume = level
        self.move(300, 600)  # off the window again

    def make_drop_folder(self):
        """A folder of two short WAV files of the journey's own, outside the library, as a user would drop."""
        import math
        import struct
        import wave
        folder = os.path.join(self.home, "Recordings", "Journey Takes")
        os.makedirs(folder, exist_ok=True)
        for index, frequency in enumerate((220.0, 330.0)):
            path = os.path.join(folder, "Journey Take %d.wav" % (index + 1))
            with wave.open(path, "wb") as out:
                out.setnchannels(1)
                out.setsampwidth(2)
                out.setframerate(22050)
                out.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * frequency * i / 22050)))
                                         for i in range(22050 // 2)))
        return folder

    def drop(self, x, y, folder, hover=False):
        """Runs the XDND source on the point; its output gives the time each answer of the target took. A target that
        does not answer is told apart from one that refuses: the failure then says whether the application's message
        thread went round meanwhile (the probe's timer)."""
        ticks = self.probe_tick()
        result = subprocess.run([self.args.drop] + (["--hover"] if hover else []) + [str(x), str(y), folder],
                                env=self.env, timeout=120, capture_output=True, text=True)
        if result.returncode == 3:
            result.stderr += " (the probe's timer went round %d times meanwhile)" % (self.probe_tick() - ticks)
        return result

    def hover_drops(self, x, y, folder, count):
        """The drag passed over the list and taken away again `count` times (VT_E2E_DROP_STRESS): every position must
        be answered and accepted; the slowest answer is printed."""
        slowest = 0
        for attempt in range(count):
            result = self.drop(x, y, folder, hover=True)
            if result.returncode != 0:
                raise StepFailure("hovering drag %d of %d (%d): %s" % (attempt + 1, count, result.returncode,
                                                                      result.stderr.strip()))
            for line in result.stdout.splitlines():
                if line.startswith("answer "):
                    slowest = max(slowest, int(line.split()[1]))
        print("         %d hovering drags answered, the slowest answer %d ms" % (count, slowest), flush=True)

    def saved_lists_every_top_level_item(self):
        """Saved, scrolled to its end as the user scrolls it (each of the service's pages comes as the end nears),
        has listed every item the emulator holds at the top of the user's library; then it is scrolled back up."""
        expected = {row["title"] for row in self.database().execute(
            "SELECT title FROM sounds WHERE owner = ? AND parent = 0 AND factory = 0 AND viewable = 1 "
            "AND state = 'ready' AND kind IN ('folder', 'sound', 'instrument')", (self.demo_user_id(),))}
        box = self.wait_component("the library's list", cls="VTMediaItemsListBox")
        window = self.find(cls="VTLaunchWindow")
        x, y = box.x + 40, min(box.y + box.h, window.y + window.h) - 60
        seen = set()
        unchanged = 0
        # Bounded: a scroll that brings no new row for several turns (the settled list's end) ends it.
        for _ in range(120):
            before = len(seen)
            seen |= {row.text for row in self.find_all(cls="VTSoundListItem") if row.text}
            if expected <= seen:
                break
            unchanged = unchanged + 1 if len(seen) == before else 0
            if unchanged >= 6:
                break
            self.scroll(x, y, 4)
            self.settle()
        self.scroll(x, y, -200)
        self.settle()
        missing = expected - seen
        if missing:
            raise StepFailure("Saved scrolled to its end lists %d of the %d items at the top of the user's library; "
                              "missing: %s" % (len(expected) - len(missing), len(expected), sorted(missing)[:12]))
        print("         Saved lists all %d items at the top of the user's library" % len(expected), flush=True)

    def step_8_drop_folder(self):
        """Drops a folder of local files on the library's list as a file manager does: the import dialog reports
        the import; "Upload those files", COMPLETE: the emulator holds every file under its SHA-256."""
        import hashlib
        self.click_until("the Saved tab", {"cls": "VTLaunchWindowTabBarButton", "text": "Saved"},
                         lambda: self.find(cls="VTLaunchWindowTabBarButton", text="Saved", flag=True))
        self.settle()
        self.screenshot("saved")
        self.saved_lists_every_top_level_item()
        folder = self.make_drop_folder()
        digests = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as take:
                digests[hashlib.sha256(take.read()).hexdigest()] = name
        # On a sound's row, whose title is a plain spot of the list (a folder's row would take the files into that
        # folder): the files go to the top of the user's library. The list is scrolled until such a row shows whole.
        folder_titles = {row["title"] for row in self.database().execute(
            "SELECT title FROM sounds WHERE owner = ? AND kind = 'folder'", (self.demo_user_id(),))}

        def sound_row():
            window = self.find(cls="VTLaunchWindow")
            rows = [r for r in sorted(self.find_all(cls="VTSoundListItem"), key=lambda c: c.y)
                    if self.visible_in(r, window) and r.text and r.text not in folder_titles]
            return rows[0] if rows else None

        for _ in range(30):
            self.settle()
            row = sound_row()
            if row is not None:
                time.sleep(0.3)
                again = sound_row()
                if again is not None and (again.text, again.y) == (row.text, row.y):
                    break
                continue
            box = self.wait_component("the library's list", cls="VTMediaItemsListBox")
            window = self.find(cls="VTLaunchWindow")
            self.scroll(box.x + 40, min(box.y + box.h, window.y + window.h) - 60, 2)
            time.sleep(0.2)
        else:
            raise StepFailure("no sound's row came into view in the Saved list")
        x, y = row.x + 140, row.y + row.h // 2
        self.move(x, y)
        # The pointer's arrival may start work (a hover, a tooltip): the drag starts once the thread runs freely.
        self.settle()
        hovers = int(os.environ.get("VT_E2E_DROP_STRESS", "0"))
        if hovers > 0:
            self.hover_drops(x, y, folder, hovers)
        result = self.drop(x, y, folder)
        if result.returncode != 0:
            raise StepFailure("the drop was not taken (%d): %s" % (result.returncode, result.stderr.strip()))
        wait_for("the import dialog", lambda: self.find(cls="VTImportFilesDialog") or self.find(cls="VTAlertWindow"),
                 timeout=20)
        self.settle()
        self.screenshot("dropped")
        alert = self.find(cls="VTAlertWindow")
        if alert is not None:
            raise StepFailure("an alert instead of the import dialog: %r" % alert.name)
        wait_for("the import to complete", lambda: self.find(name="statusLabel", text_contains="completed"), timeout=20)
        self.settle()
        self.click_until("the upload switched on", {"name": "syncButton", "text": "Upload those files"},
                         lambda: self.find(name="syncButton", flag=True), timeout=5)
        wait_for("the dialog's button to read COMPLETE", lambda: self.find(name="createButton", text="COMPLETE"),
                 timeout=5)
        self.screenshot("import-dialog")
        self.click_until("the import dialog to close", {"name": "createButton", "text": "COMPLETE"},
                         lambda: not self.find(cls="VTImportFilesDialog"))

        def held():
            stored = {row["hash"] for row in self.database().execute(
                "SELECT hash FROM sounds WHERE owner = ? AND uploaded = 1 AND state = 'ready'", (self.demo_user_id(),))}
            kept = set()
            for digest in digests:
                path = os.path.join(self.service_data, "uploads", digest)
                if os.path.exists(path):
                    with open(path, "rb") as stored_file:
                        if hashlib.sha256(stored_file.read()).hexdigest() == digest:
                            kept.add(digest)
            return set(digests) <= stored and set(digests) <= kept

        wait_for("the emulator to hold the dropped files %s under their SHA-256" % sorted(digests.values()), held,
                 timeout=40, interval=0.5)
        alert = self.find(cls="VTAlertWindow")
        if alert is not None:
            raise StepFailure("an alert after the upload: %r" % alert.name)
        # The dropped folder's row shows in the Saved list, which the user has not left: looked for down the list
        # (the wheel over it), from its top.
        title = os.path.basename(folder)
        self.scroll(x, y, -40)
        for _ in range(30):
            self.settle()
            window = self.find(cls="VTLaunchWindow")
            if any(self.visible_in(row, window) for row in self.find_all(cls="VTSoundListItem", text=title)):
                break
            box = self.wait_component("the library's list", cls="VTMediaItemsListBox")
            self.scroll(box.x + 40, min(box.y + box.h, window.y + window.h) - 60, 2)
            time.sleep(0.2)
        else:
            raise StepFailure("the dropped folder %r has no row in the Saved list" % title)
        if not self.find(cls="VTLaunchWindowTabBarButton", text="Saved", flag=True):
            raise StepFailure("the Saved tab was left")
        self.settle()
        self.screenshot("uploaded")

    def online_pushes(self):
        return [(m.get("body") or {}) for m in self.client.find(lambda m: m.get("type") == 10)]

    def app_database(self):
        """The application's own database (the user's library records), read-only."""
        for folder, _, files in os.walk(self.home):
            if "vantrelle.sqlite" in files:
                connection = sqlite3.connect("file:%s?mode=ro" % os.path.join(folder, "vantrelle.sqlite"), uri=True,
                                             timeout=5)
                connection.row_factory = sqlite3.Row
                return connection
        raise StepFailure("the application has no database under its home")

    def edited_records(self):
        with self.app_database() as connection:
            return {row[0] for row in connection.execute("SELECT * FROM EDITED_SOUNDS")}

    def own_sound_rows(self):
        """The library list's rows that show a sound of the demo user's own (one whose title no other sound of the
        user has, in no collection shared with others), top to bottom, each with the sound's record."""
        database = self.database()
        user = self.demo_user_id()
        shared = {row["sound_id"] for row in database.execute(
            "SELECT sound_id FROM collection_sounds "
            "WHERE collection_id IN (SELECT collection_id FROM collection_shares)")}
        by_title = {}
        for row in database.execute("SELECT id, title FROM sounds WHERE owner = ? AND kind = 'sound'", (user,)):
            by_title.setdefault(row["title"], []).append(row["id"])
        window = self.find(cls="VTLaunchWindow")
        found = []
        for row in sorted(self.find_all(cls="VTSoundListItem"), key=lambda c: c.y):
            ids = by_title.get(row.text, [])
            if self.visible_in(row, window) and len(ids) == 1 and ids[0] not in shared:
                found.append((row, ids[0]))
        return found

    def scroll_to_own_sounds(self):
        """Scrolls the library page (the wheel over its list) until two rows of the user's own sounds show, and
        waits until the page stands still."""
        for _ in range(30):
            self.settle()
            rows = self.own_sound_rows()
            if len(rows) >= 2:
                def still():
                    nonlocal rows
                    time.sleep(0.3)
                    now = self.own_sound_rows()
                    steady = [(r.y, i) for r, i in now] == [(r.y, i) for r, i in rows]
                    rows = now
                    return steady and len(now) >= 2
                wait_for("the library page to stand still", still, timeout=10)
                return rows
            box = self.wait_component("the library's list", cls="VTMediaItemsListBox")
            window = self.find(cls="VTLaunchWindow")
            self.scroll(box.x + 40, min(box.y + box.h, window.y + window.h) - 60, 2)
            time.sleep(0.2)
        raise StepFailure("no two rows of the demo user's own sounds came into view in the library's list")

    def sound_styles(self, sound):
        return {row["style_id"] for row in self.database().execute(
            "SELECT style_id FROM sound_styles WHERE sound_id = ?", (sound,))}

    def new_mood_for(self, sound, taken=()):
        """A mood of the catalogue that the sound does not have yet: (style id, name)."""
        styles = self.sound_styles(sound)
        for row in self.database().execute("SELECT id, value FROM styles WHERE type = 2 AND user_id = 0 ORDER BY id"):
            if row["id"] not in styles and row["value"] not in taken:
                return row["id"], row["value"]
        raise StepFailure("the sound %d has every mood already" % sound)

    def edit_tags(self, row, mood, shot):
        """Right-clicks the row's title, "Edit tags" in its menu, finds the mood through the editor's search, chooses
        it, SAVE."""
        title = row.text
        for attempt in range(3):
            self.settle()
            row = self.wait_component("the row of %r" % title, cls="VTSoundListItem", text=title)
            self.click(row.x + 140, row.y + row.h // 2, button=3)
            try:
                entry = self.wait_component("the row's menu entry \"Edit tags\"", timeout=5,
                                            cls="VTPopupContextMenuItem", text="Edit tags")
                header = self.find(cls="VTPopupContextMenuHeader")
                if header is None or header.text != title:
                    raise StepFailure("the menu is of %r, not of %r" % (header.text if header else None, title))
                break
            except StepFailure:
                if attempt == 2:
                    raise
                self.key("Escape")
                wait_for("the menu to close", lambda: not self.find(cls="VTPopupContextMenuItem"), timeout=5)
        self.screenshot(shot + "-menu")
        self.move(*entry.centre)
        wait_for("the menu entry highlighted under the pointer",
                 lambda: self.find(cls="VTPopupContextMenuItem", text="Edit tags", flag=True), timeout=5)
        self.click_component(entry)
        dialog = self.wait_component("the tags editor", cls="VTTagsPanelDialog", timeout=10)
        self.settle()
        area = (dialog.x, dialog.y, dialog.w, dialog.h)
        field = self.wait_component("the tags editor's search field", name="searchField", within=area)
        for attempt in range(3):
            self.click_component(field)
            try:
                wait_for("the tags editor's search field to take the keyboard focus",
                         lambda: self.find(name="searchField", within=area, flag=True), timeout=5)
                break
            except StepFailure:
                if attempt == 2:
                    raise
        self.type_text(mood)
        wait_for("%r typed in the tags editor's search" % mood, lambda: self.find(name="searchField", text=mood))
        title = self.wait_component("the tags editor's Mood list", name="sectionTitle", text="Mood", within=area)
        section = next(c for c in self.find_all(cls_contains="FilterSection")
                       if c.x <= title.x < c.x + c.w and c.y <= title.y < c.y + c.h)
        within = (section.x, section.y, section.w, section.h)

        row = wait_for("the Mood list narrowed to %r" % mood, lambda: self.single_tag_row(within), timeout=10)
        self.click_component(row)
        self.settle()
        self.screenshot(shot + "-editor")
        self.click_until("the tags editor to close with SAVE", {"name": "saveButton", "text": "SAVE", "within": area},
                         lambda: not self.find(cls="VTTagsPanelDialog"), timeout=10)
        self.settle()

    @staticmethod
    def sound_edits(sound, requests):
        """The requests that changed the sound (an edit of its fields or a binding of tags)."""
        found = []
        for entry in requests:
            if entry["method"] in ("GET", "HEAD"):
                continue
            path = entry["path"]
            if path.endswith("/sounds/%d" % sound) or ("/styles" in path and str(sound) in path):
                found.append(entry)
        return found

    def step_9_service_vanishes(self):
        """Edits a sound's tags through its context menu (the emulator's record changes, the plugin client hears of
        it); stops the emulator: the offline state shows, a tag edit made then is kept; restarts it on the same port:
        back online, the offline edit reaches the emulator once, the library as it was."""
        self.settle()
        label, sound = self.scroll_to_own_sounds()[0]
        style, mood = self.new_mood_for(sound)
        self.edit_tags(label, mood, "tags")
        wait_for("the emulator's record of sound %d to hold the tag %r" % (sound, mood),
                 lambda: style in self.sound_styles(sound), timeout=20)

        def files_update():
            return self.client.find(lambda m: m.get("type") == 17 and any(
                (f or {}).get("id") == sound for f in ((m.get("body") or {}).get("files") or [])))

        wait_for("FILES_UPDATE of sound %d to the plugin client" % sound, files_update, timeout=20)
        self.screenshot("tags-edited")

        # The sound downloaded (its row's download button): without the service the library lists what is on disk.
        fingerprint = self.database().execute("SELECT hash FROM sounds WHERE id = ?", (sound,)).fetchone()["hash"]
        title = label.text
        row = self.wait_component("the row of %r" % title, cls="VTSoundListItem", text=title)
        self.click_until("the sound %r downloaded" % title,
                         {"name": "ignDownloadButon", "within": (row.x, row.y, row.w, row.h)},
                         lambda: fingerprint in self.library_files(), timeout=20)
        self.settle()

        before = len(self.online_pushes())
        files_before = self.library_files()
        self.stop_service()
        wait_for("the plugin client to hear that the service went", lambda: len(self.online_pushes()) > before,
                 timeout=40)
        # The library's header shows the offline state: only the local files, the Local/Cloud choice held.
        wait_for("the offline state in the library's header",
                 lambda: self.find(name="localImageButton", flag=True), timeout=20)
        self.settle()
        self.screenshot("offline")
        if set(self.library_files()) != set(files_before):
            raise StepFailure("the library's files changed while the service was away")

        # Offline the list shows the files on disk: the sound downloaded, edited again.
        offline_sound = sound
        offline_label = self.wait_component("the downloaded sound's row", cls="VTSoundListItem", text=title)
        offline_style, offline_mood = self.new_mood_for(offline_sound, taken=(mood,))
        edited_before = self.edited_records()
        self.edit_tags(offline_label, offline_mood, "offline-tags")
        wait_for("the offline edit of sound %d kept in the application's database" % offline_sound,
                 lambda: offline_sound in self.edited_records() - edited_before, timeout=20)
        self.screenshot("offline-edited")

        offline_count = len(self.online_pushes())
        self.keep_requests()
        sent_before = len(self.request_log)
        self.start_service()
        wait_for("the plugin client to hear that the service is back", lambda: len(self.online_pushes()) > offline_count,
                 timeout=40)
        wait_for("the offline edit to reach the emulator",
                 lambda: offline_style in self.sound_styles(offline_sound), timeout=40)
        wait_for("the offline edit's record to go from the application's database",
                 lambda: offline_sound not in self.edited_records(), timeout=20)
        wait_for("the online state in the library's header",
                 lambda: self.find(name="localImageButton", flag=False), timeout=20)
        self.settle()
        time.sleep(2.0)  # a second sending would come with the synchronisation that sent the first
        self.keep_requests()
        edits = self.sound_edits(offline_sound, self.request_log[sent_before:])
        if len(edits) != 1:
            raise StepFailure("the offline edit reached the emulator %d times: %s" % (
                len(edits), ["%s %s" % (e["method"], e["path"]) for e in edits]))
        if style not in self.sound_styles(sound):
            raise StepFailure("the tag edited before the service went is gone from the emulator")
        stored = self.database().execute("SELECT title FROM sounds WHERE id = ?", (sound,)).fetchone()["title"]
        if stored != title:
            raise StepFailure("the offline edit renamed the sound %r to %r on the emulator" % (title, stored))
        self.screenshot("online-again")

    def demo_user_id(self):
        return self.database().execute("SELECT id FROM users WHERE email = ?", (EMAIL,)).fetchone()["id"]

    def step_10_plugin_commands(self):
        """From the plugin client: TOGGLE_FILES_FAVORITE on a sound of the list (the emulator's favourites follow),
        then SHOW_WINDOW (the main window stays up, in front)."""
        user = self.demo_user_id()
        database = self.database()
        favourites = {row["sound_id"] for row in database.execute("SELECT sound_id FROM favourites WHERE user_id = ?",
                                                                  (user,))}
        # A sound of the pack the journey downloaded (its list is loaded), not yet a favourite of the demo user.
        candidates = [s["id"] for s in sorted(self.downloaded_pack[2], key=lambda s: s["title"])]
        sound = next(i for i in candidates if i not in favourites)
        self.client.send(self.ipc.TOGGLE_FILES_FAVORITE if hasattr(self.ipc, "TOGGLE_FILES_FAVORITE") else 8, 1001,
                         {"files": [{"id": sound}]})
        wait_for("the answer to TOGGLE_FILES_FAVORITE", lambda: self.client.reply_to(1001), timeout=20)
        wait_for("the emulator to hold the favourite", lambda: self.database().execute(
            "SELECT 1 FROM favourites WHERE user_id = ? AND sound_id = ?", (user, sound)).fetchone(), timeout=20)
        self.screenshot("favourite-from-plugin")
        self.client.send(18, 1002)
        self.settle()
        window = self.wait_component("the main window", cls="VTLaunchWindow")
        if (window.w, window.h) != (1050, 700):
            raise StepFailure("the main window is %dx%d after SHOW_WINDOW" % (window.w, window.h))
        self.favourite_sound = sound
        self.screenshot("show-window")

    def top_bar_colour(self, path):
        """The mean colour of the top bar's right part (no text there but the logo's end), from a screenshot."""
        bar = self.find(name="topBar")
        image = read_png(path)
        samples = [pixel(image, x, y) for x in range(bar.x + bar.w - 40, bar.x + bar.w - 4, 6)
                   for y in range(bar.y + 3, bar.y + 8, 2)]
        return tuple(sum(c[i] for c in samples) / len(samples) for i in range(3))

    def step_11a_preferences(self):
        """Preferences: the night mode switch (on by default) turned off, OK: the day colours, kept in the settings
        (and, after the next sign-in, on screen)."""
        night = self.top_bar_colour(self.screenshot("before-preferences"))
        self.click_until("the preferences", {"name": "preferenceButton"},
                         lambda: self.find(cls="VTPreferencesDialog"), timeout=10)
        switch = self.wait_component("the night mode switch", name="m_nightModeButton")
        if not switch.flag:
            raise StepFailure("the night mode is off before the journey turned it off")
        self.click_until("the night mode switch off", {"name": "m_nightModeButton"},
                         lambda: self.find(name="m_nightModeButton", flag=False))
        self.screenshot("preferences-day")
        self.click_until("the preferences to close", {"name": "m_okButton", "text": "OK"},
                         lambda: not self.find(cls="VTPreferencesDialog"))
        self.settle()
        day = self.top_bar_colour(self.screenshot("day"))
        if sum(abs(a - b) for a, b in zip(day, night)) < 6:
            raise StepFailure("the top bar kept its night colour %s in the day mode" % (night,))
        self.theme_colour = day
        wait_for("the day theme kept in the settings file",
                 lambda: self.settings().get("AppColourTheme") not in (None, "1"), timeout=15)

    CATEGORIES = ("Factory", "Saved", "Sources", "Shared", "Liked")

    def category_order(self):
        buttons = [c for c in self.find_all(cls="VTLaunchWindowTabBarButton") if c.text in self.CATEGORIES]
        return [c.text for c in sorted(buttons, key=lambda c: c.y)]

    def listed_titles(self):
        return [c.text for c in sorted(self.find_all(cls="VTSoundListItem"), key=lambda c: c.y) if c.text]

    def step_11b_categories_and_favourites(self):
        """Drags "Liked" up onto "Saved" in the side panel: the categories' new order, kept in the settings file;
        opens the favourites ("Liked"): the sound liked from the plugin client is listed."""
        self.settle()
        before = self.category_order()
        liked = self.wait_component("the Liked category", cls="VTLaunchWindowTabBarButton", text="Liked")
        saved = self.wait_component("the Saved category", cls="VTLaunchWindowTabBarButton", text="Saved")
        x, y = liked.centre
        self.move(x, y)
        self.xdotool("mousedown", 1)
        # A hand's drag: small steps, each motion reaching the window before the next.
        for step_y in range(y - 4, saved.centre[1] - 1, -4):
            self.xdotool("mousemove", x, step_y)
            time.sleep(0.02)
        self.xdotool("mousemove", x, saved.centre[1])
        time.sleep(0.1)
        self.xdotool("mouseup", 1)
        self.settle()
        expected = [name for name in before if name != "Liked"]
        expected.insert(expected.index("Saved"), "Liked")
        wait_for("the categories in the order %s" % expected, lambda: self.category_order() == expected, timeout=10)
        wait_for("the categories' order kept in the settings file",
                 lambda: "Liked" in (self.settings().get("SoundLibraryCategoryOrder") or ""), timeout=10)
        self.category_expected = expected
        self.screenshot("categories-reordered")
        if not self.find(cls="VTLaunchWindowTabBarButton", text="Liked", flag=True):
            self.click_until("the Liked category", {"cls": "VTLaunchWindowTabBarButton", "text": "Liked"},
                             lambda: self.find(cls="VTLaunchWindowTabBarButton", text="Liked", flag=True))
        self.settle()
        favourite = self.database().execute("SELECT title FROM sounds WHERE id = ?",
                                            (self.favourite_sound,)).fetchone()["title"]
        wait_for("the favourites listed", self.listed_titles, timeout=20)
        self.settle()
        self.favourite_titles = wait_for("the favourites' list to stand still", lambda: self.steady(self.listed_titles),
                                         timeout=10)
        self.screenshot("favourites")
        # The list is longer than the window: the sound liked from the plugin client is searched among them.
        self.search(favourite)
        wait_for("the sound liked from the plugin client found among the favourites",
                 lambda: self.listed_titles() and set(self.listed_titles()) == {favourite}, timeout=20)
        self.settle()
        self.screenshot("favourite-found")
        bar = self.wait_component("the search bar", name="activeSearchListView")
        self.click_until("the search cleared", {"name": "closeButton", "within": (bar.x, bar.y, bar.w, bar.h)},
                         lambda: not self.find(name="searchTextEditor", text=favourite))
        wait_for("the favourites listed as before the search",
                 lambda: self.listed_titles() == self.favourite_titles, timeout=20)
        self.settle()

    def open_user_menu(self, button_id):
        panel = self.wait_component("the user panel", cls="VTUserInfoPanel")
        self.click_until("the user menu's " + button_id, {"cls": "VTUserInfoPanel"},
                         lambda: self.find(id=button_id))
        self.screenshot("user-menu")
        return panel

    def step_11_sign_out_in_quit(self):
        """Signs out through the user panel; signs in again (the last view comes back); quits through the user
        panel: exit code 0, the emulator's state consistent."""
        last_view = [c.text for c in self.find_all(cls="VTLaunchWindowTabBarButton", flag=True)]
        self.open_user_menu("m_logoutButton")
        self.click_until("the login window after Logout", {"id": "m_logoutButton"},
                         lambda: self.find(cls="VTLoginWindow"))
        self.screenshot("signed-out")
        self.sign_in()
        self.wait_component("the main window", timeout=40, cls="VTLaunchWindow")
        wait_for("the login window to go", lambda: not self.find(cls="VTLoginWindow"), timeout=20)
        self.settle()
        wait_for("the last view %s restored" % last_view, lambda: [
            c.text for c in self.find_all(cls="VTLaunchWindowTabBarButton", flag=True)] == last_view, timeout=15)
        wait_for("the categories in their chosen order %s" % self.category_expected,
                 lambda: self.category_order() == self.category_expected, timeout=10)
        wait_for("the favourites listed as before", lambda: self.listed_titles() == self.favourite_titles, timeout=20)
        self.settle()
        restored = self.top_bar_colour(self.screenshot("signed-in-again"))
        if sum(abs(a - b) for a, b in zip(restored, self.theme_colour)) > 6:
            raise StepFailure("the chosen colours %s did not come back (%s)" % (self.theme_colour, restored))
        # The volume: the player bar comes back at the level chosen in the first session.
        self.move(300, 600)
        row = sorted(self.find_all(cls="VTSoundListItem"), key=lambda c: c.y)[0]
        icon = self.wait_component("a favourite's type icon", name="typeIconLabel", within=(row.x, row.y, row.w, row.h))
        self.click_until("the player bar to slide in again", {"name": "typeIconLabel", "x": icon.x, "y": icon.y},
                         self.player_bar, timeout=15)
        wait_for("the volume level %s restored" % self.volume,
                 lambda: self.volume_slider() is not None and self.volume_slider().text == self.volume, timeout=5)
        self.screenshot("volume-restored")
        self.open_user_menu("m_quitButton")
        self.click_until("the application to quit", {"id": "m_quitButton"}, lambda: self.app.poll() is not None,
                         timeout=30)
        if self.app.returncode != 0:
            raise StepFailure("the application quit with exit code %s" % self.app.returncode)
        user = self.demo_user_id()
        if not self.database().execute("SELECT 1 FROM favourites WHERE user_id = ? AND sound_id = ?",
                                       (user, self.favourite_sound)).fetchone():
            raise StepFailure("the favourite set from the plugin client is gone from the emulator")

    def sorting_ids(self):
        """The sort box's items kept in the settings file ("SortingOptions"), by id."""
        return [int(v) for v in (self.settings().get("SortingOptions") or "").split() if v.isdigit()]

    @staticmethod
    def home_popular_titles(components):
        """The titles of the home page's popular sounds as its grid shows them, in its order."""
        titles = []
        for index, item in enumerate(components):
            if item.cls != "HomePageMediaFileItem":
                continue
            for inner in components[index + 1:]:
                if inner.depth <= item.depth:
                    break
                if inner.depth == item.depth + 1 and inner.name == "m_title":
                    titles.append(inner.text)
                    break
        return titles

    def service_popular_titles(self):
        """The emulator's popular sounds as the home page asks for them (the application's request after the typed
        sign-in, sent again in a session of the journey's own), titled as the home page shows them, up to its 40."""
        asked = [r for r in self.request_log if r["path"].endswith("/sounds/content/factory")
                 and "sort=popular" in (r.get("body") or "")]
        if not asked:
            raise StepFailure("the application never asked the emulator for the popular sounds")
        base = "http://127.0.0.1:%d" % self.service_port
        form = urllib.parse.urlencode({"email": EMAIL, "password": PASSWORD}).encode()
        with urllib.request.urlopen(urllib.request.Request(base + "/api/v3/users/auth/login", data=form),
                                    timeout=10) as answer:
            token = json.loads(answer.read().decode("utf-8"))["token"]
        request = urllib.request.Request(base + asked[0]["path"], data=asked[0]["body"].encode(),
                                         headers={"Authorization": "Bearer " + token})
        with urllib.request.urlopen(request, timeout=10) as answer:
            results = json.loads(answer.read().decode("utf-8")).get("results") or []
        # The application capitalises each word's first letter (ASCII only) and joins the words with one space.
        return [" ".join(word[0].upper() + word[1:] if ord(word[0]) < 0x80 else word
                         for word in row["title"].split()) for row in results if isinstance(row, dict)][:40]

    def step_12_restart_with_stored_sign_in(self):
        """Starts the application again with the stored sign-in while the service is briefly out of reach (the
        sign-in goes on without it, the main window is made offline): no login window; once the service is reached,
        Saved lists the user's whole library (every folder and collection the emulator holds), Local and Cloud off,
        and the settings keep no Local only that the user never chose, and the home page's popular sounds are the
        emulator's. "Quit" with exit code 0."""
        if 4 in self.sorting_ids():
            raise StepFailure("the settings hold Local only before the start: %s" % self.sorting_ids())
        # The sign-in's question about the user is answered as by a service that cannot be reached, once, and the
        # connectivity probe that follows waits 8 s for its answer: the stored sign-in goes on without the service,
        # the main window is made offline, and the application finds the service again by itself.
        self.api("POST", "/_test/faults", {"path": "/api/v3/users/auth/me", "status": 503, "times": 1})
        self.api("POST", "/_test/faults", {"path": "/probe", "delay_ms": 8000, "times": 1})
        self.start_app()
        self.wait_component("the main window", timeout=60, cls="VTLaunchWindow")
        if self.find(cls="VTLoginWindow"):
            raise StepFailure("the login window came up: the stored sign-in was not used")
        try:
            # Offline, the header bar shows "Local" on (and cannot be changed).
            wait_for("the offline start", lambda: self.find(name="localImageButton", flag=True), timeout=5)
            self.screenshot("restarted-offline")
        except StepFailure:
            print("[ NOTE ] %s: the driver came too late to see the start offline" % self.step_name, flush=True)
        self.settle()
        self.click_until("the Saved tab", {"cls": "VTLaunchWindowTabBarButton", "text": "Saved"},
                         lambda: self.find(cls="VTLaunchWindowTabBarButton", text="Saved", flag=True))
        user = self.demo_user_id()
        database = self.database()
        folders = {row["title"] for row in database.execute(
            "SELECT title FROM sounds WHERE owner = ? AND kind = 'folder' AND parent = 0", (user,))}
        collections = {row["name"] for row in database.execute(
            "SELECT name FROM packs WHERE kind = 0 AND owner = ?", (user,))}
        shown = {}

        def whole_library():
            components = self.components()
            shown["rows"] = {c.text for c in self.find_all_in(components, cls="VTSoundListItem")}
            packs = self.find_in(components, name="soundPagePacks")
            shown["collections"] = {c.text for c in self.find_all_in(
                components, name="titleLabel", within=(packs.x, packs.y, packs.w, packs.h))} if packs else set()
            return folders <= shown["rows"] and collections <= shown["collections"]

        try:
            wait_for("Saved to list the user's whole library", whole_library, timeout=30)
        except StepFailure:
            raise StepFailure("Saved lists %d of the folders %s and %d of the collections %s" % (
                len(folders & shown.get("rows", set())), sorted(folders),
                len(collections & shown.get("collections", set())), sorted(collections)))
        self.settle()
        self.screenshot("saved-after-restart")
        lit = [c.name for c in self.find_all(cls="VTIconWithTextToggleButton", flag=True)
               if c.name in ("localImageButton", "cloudImageButton")]
        if lit:
            raise StepFailure("%s lit though the user chose neither" % lit)
        if 4 in self.sorting_ids():
            raise StepFailure("the settings hold Local only after the start: %s" % self.sorting_ids())
        # The start answered the popular sounds from this computer (the user's own downloaded folders): once the
        # service is reached, the home page shows its list.
        expected = self.service_popular_titles()
        self.click_until("the Home tab", {"cls": "VTLaunchWindowTabBarButton", "text": "Home"},
                         lambda: self.find(cls="HomePageComponent"))
        popular = {}

        def popular_of_the_service():
            popular["titles"] = self.home_popular_titles(self.components())
            return popular["titles"] == expected

        try:
            wait_for("the home page's popular sounds to be the emulator's", popular_of_the_service, timeout=30)
        except StepFailure:
            raise StepFailure("the home page's popular sounds are %s, not the emulator's %d, first %s" % (
                popular.get("titles"), len(expected), expected[:3]))
        self.settle()
        self.screenshot("home-after-restart")
        self.open_user_menu("m_quitButton")
        self.click_until("the application to quit", {"id": "m_quitButton"}, lambda: self.app.poll() is not None,
                         timeout=30)
        if self.app.returncode != 0:
            raise StepFailure("the application quit with exit code %s" % self.app.returncode)

    # ----------------------------------------------------------------------------------------------------- the runner

    STEPS = [step_1_start, step_2_sign_in, step_3_home_page, step_4_browse, step_5_search, step_7_download_pack, step_6_preview,
             step_6b_long_preview, step_8_drop_folder,
             step_9_service_vanishes,
             step_10_plugin_commands,
             step_11a_preferences, step_11b_categories_and_favourites, step_11_sign_out_in_quit,
             step_12_restart_with_stored_sign_in]

    def run(self):
        failed = None
        try:
            for step in self.STEPS:
                self.step_name = step.__name__
                print("[ STEP ] %s: %s" % (self.step_name, step.__doc__.split("\n")[0].strip()), flush=True)
                started = time.monotonic()
                step(self)
                self.keep_requests()
                print("[  OK  ] %s (%.1f s)" % (self.step_name, time.monotonic() - started), flush=True)
        except Exception as error:
            failed = error
            print("[FAILED] %s: %s" % (self.step_name, error), flush=True)
            if not isinstance(error, StepFailure):
                traceback.print_exc()
            try:
                self.screenshot("failure-" + self.step_name)
            except Exception:
                pass
            try:
                with open(os.path.join(self.out, "components-at-failure.txt"), "w") as dump:
                    dump.write("\n".join(repr(c) for c in self.components()))
            except Exception:
                pass
            self.keep_thread_stacks()
        finally:
            self.finish()
        if failed:
            print("The journey failed at %s; screenshots and logs are in %s" % (self.step_name, self.out), flush=True)
            return 1
        print("The journey passed; screenshots and logs are in %s" % self.out, flush=True)
        return 0

    def keep_thread_stacks(self):
        """Where gdb is installed, the application's threads as they stand at the failure (a step that waits on a
        stuck thread shows where it stopped)."""
        if self.app is None or self.app.poll() is not None or shutil.which("gdb") is None:
            return
        try:
            with open(os.path.join(self.out, "threads-at-failure.txt"), "w") as dump:
                subprocess.run(["gdb", "-p", str(self.app.pid), "-batch", "-ex", "set pagination off",
                                "-ex", "thread apply all bt 30"], stdout=dump, stderr=subprocess.STDOUT, timeout=60)
        except Exception:
            pass

    def finish(self):
        if self.client is not None:
            self.client.close()
        if self.app is not None and self.app.poll() is None:
            self.app.send_signal(signal.SIGINT)
            try:
                self.app.wait(20)
            except subprocess.TimeoutExpired:
                self.app.kill()
                self.app.wait(5)
        self.keep_requests()
        self.stop_service()
        with open(os.path.join(self.out, "requests.json"), "w") as log:
            json.dump(self.request_log, log, indent=1)
        try:
            shutil.copy(os.path.join(self.properties, "harbex_log.txt"), os.path.join(self.out, "app.log"))
        except OSError:
            pass
        for stream in (self.app_output, self.service_log):
            if stream is not None:
                stream.close()
        if not self.args.keep_home:
            shutil.rmtree(self.home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True)
    parser.add_argument("--screenshot", required=True)
    parser.add_argument("--drop", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--keep-home", action="store_true", help="leave the journey's temporary home in place")
    parser.add_argument("--slowdown", type=int, default=1, help="stretch every wait by this factor")
    arguments = parser.parse_args()
    global SLOWDOWN
    SLOWDOWN = max(1, arguments.slowdown)
    return Journey(arguments).run()


if __name__ == "__main__":
    sys.exit(main())
