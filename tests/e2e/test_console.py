#!/usr/bin/python3
"""Drives the real kestro program from outside, the way a screen reader user would.

Under Xvfb and a D-Bus session of its own (the script starts both when it is run bare), it sets
up a user database with kestro-userdb, a dev broker on a free port and an event database, starts
the console and, through AT-SPI only, finding every control by its label or accessible name:

  logs in, starts a process against the dev broker and reads the message, opens the event viewer
  and turns a page, changes and saves a value in the broker configuration editor.

Usage: test_console.py BUILD_DIR
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    sys.exit(1)


def outer(build):
    """Starts Xvfb and a D-Bus session, and runs this script again inside them."""
    for tool in ("Xvfb", "dbus-run-session"):
        if shutil.which(tool) is None:
            fail(tool + " is missing: run scripts/setup-debian.sh")
    # Xvfb picks a free display itself and writes its number to the pipe, so two runs at once
    # never race for the same one.
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, pass_fds=(write_end,))
    os.close(write_end)
    try:
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number.isdigit():
            fail("Xvfb did not start")
        display = int(number)
        env = dict(os.environ, DISPLAY=":%d" % display, KESTRO_E2E_INNER="1",
                   QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   NO_AT_BRIDGE="0", GTK_MODULES="")
        env.pop("WAYLAND_DISPLAY", None)
        return subprocess.call(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__),
                                build], env=env)
    finally:
        xvfb.terminate()
        xvfb.wait()


# ---------------------------------------------------------------------------------------------
# Inside the session.

class Setup:
    """The user database, the dev broker and the settings the console reads beside itself."""

    def __init__(self, build, work):
        self.build = build
        self.work = work
        self.user = "e2e"
        self.password = "e2e-Secret-1"
        self.interface = "Resax"
        self.location = self.build_location()
        self.broker = None
        self.port = None

    def tool(self, name):
        path = {
            "userdb": "tools/userdb/kestro-userdb",
            "devbroker": "tools/devbroker/kestro-devbroker",
            "eventgen": "tools/eventgen/kestro-eventgen",
            "kestro": "src/kestro",
        }[name]
        full = os.path.join(self.build, path)
        if not os.access(full, os.X_OK):
            fail(full + " is missing: build the project first")
        return full

    def build_location(self):
        try:
            with open(os.path.join(self.build, "CMakeCache.txt")) as cache:
                for line in cache:
                    match = re.match(r"KESTRO_LOCATION:\w+=(.*)", line.strip())
                    if match:
                        return match.group(1)
        except OSError:
            pass
        return "Sweden"

    def run(self, *args, stdin=None):
        done = subprocess.run(list(args), input=stdin, capture_output=True, text=True)
        if done.returncode != 0:
            fail("%s failed: %s" % (" ".join(args[:2]), done.stderr.strip()))
        return done.stdout

    def start(self):
        # The console reads kestro.ini beside itself: it runs from a folder of its own.
        self.console_dir = os.path.join(self.work, "console")
        os.makedirs(self.console_dir)
        self.console = os.path.join(self.console_dir, "kestro")
        shutil.copy2(self.tool("kestro"), self.console)

        state = os.path.join(self.work, "broker")
        events = os.path.join(state, "events.db")
        os.makedirs(state)
        # Enough resax records for two pages of the viewer.
        self.run(self.tool("eventgen"), "--rows", "2500", "--days", "2", "sqlite:" + events)

        log = open(os.path.join(self.work, "broker.log"), "w")
        self.broker = subprocess.Popen([self.tool("devbroker"), "--listen", "127.0.0.1:0",
                                        "--state", state], stdout=log, stderr=subprocess.STDOUT)
        for _ in range(200):
            with open(os.path.join(self.work, "broker.log")) as out:
                match = re.search(r"^listening on .*:(\d+)$", out.read(), re.M)
            if match:
                self.port = match.group(1)
                break
            if self.broker.poll() is not None:
                fail("the dev broker did not start")
            time.sleep(0.05)
        if not self.port:
            fail("the dev broker did not say where it listens")
        with open(os.path.join(state, "logon")) as logon:
            self.broker_user, self.broker_password = logon.readline().strip().split(":", 1)

        db = os.path.join(self.work, "CRVDB.db")
        ini = os.path.join(self.console_dir, "kestro.ini")
        with open(ini, "w") as settings:
            # The dev broker serves plain TCP here.
            settings.write("UserDatabase=%s\nBrokerTimeoutSeconds=10\nBrokerTls=off\n" % db)
        userdb = self.tool("userdb")
        self.run(userdb, "create", db)
        self.run(userdb, "add-interface", db, self.interface, self.location)
        self.run(userdb, "add-user", db, self.user, stdin=self.password + "\n")
        self.run(userdb, "grant", db, self.user, self.interface, self.location, "--server",
                 "127.0.0.1", "--port", self.port)

    def stop(self):
        if self.broker and self.broker.poll() is None:
            self.broker.terminate()
            self.broker.wait()


class Screen:
    """The console's accessible tree, searched the way a screen reader finds things."""

    def __init__(self, pid):
        import pyatspi  # Debian's python3-pyatspi
        self.pyatspi = pyatspi
        self.pid = pid
        self.app = None

    def application(self, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            desktop = self.pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                try:
                    if app is not None and app.get_process_id() == self.pid:
                        self.app = app
                        return app
                except Exception:
                    continue
            time.sleep(0.2)
        fail("the console did not appear on the accessibility bus")

    def walk(self, node, depth=0):
        if node is None or depth > 40:
            return
        yield node
        try:
            count = node.childCount
        except Exception:
            return
        for i in range(count):
            try:
                child = node.getChildAtIndex(i)
            except Exception:
                continue
            yield from self.walk(child, depth + 1)

    def showing(self, node):
        try:
            return node.getState().contains(self.pyatspi.STATE_SHOWING)
        except Exception:
            return False

    def role(self, node):
        try:
            return node.getRoleName()
        except Exception:
            return ""

    def name(self, node):
        try:
            return node.name or ""
        except Exception:
            return ""

    def find(self, name, roles, timeout=20, within=None, showing=True):
        """The first control with this accessible name (a label's text for an input tied to
        it, a button's caption) and one of these roles."""
        deadline = time.time() + timeout
        while True:
            for node in self.walk(within or self.app):
                if self.name(node) == name and self.role(node) in roles and (
                        not showing or self.showing(node)):
                    return node
            if time.time() > deadline:
                self.dump()
                fail("no %s named %r" % ("/".join(roles), name))
            time.sleep(0.2)

    def labelled(self, label, timeout=20):
        """The input a visible label names: its labelled-by relation, else its own name."""
        inputs = ("text", "password text", "combo box", "spin button", "list", "table", "tree",
                  "tree table")
        deadline = time.time() + timeout
        while True:
            for node in self.walk(self.app):
                if self.role(node) not in inputs or not self.showing(node):
                    continue
                try:
                    for relation in node.getRelationSet():
                        if relation.getRelationType() == self.pyatspi.RELATION_LABELLED_BY:
                            for t in range(relation.getNTargets()):
                                if self.name(relation.getTarget(t)) == label:
                                    return node
                except Exception:
                    pass
                if self.name(node) == label:
                    return node
            if time.time() > deadline:
                self.dump()
                fail("no input labelled %r" % label)
            time.sleep(0.2)

    def button(self, name, timeout=20, within=None):
        return self.find(name, ("push button",), timeout, within)

    def press(self, node):
        action = node.queryAction()
        index = 0
        for i in range(action.nActions):
            if action.getName(i) in ("Press", "press", "click", "Toggle", "toggle"):
                index = i
                break
        # A menu entry runs its command before it answers, and a command that opens a modal
        # window answers only when that closes: the press is sent, its answer not awaited.
        from gi.repository import Atspi, GLib
        Atspi.set_timeout(1500, 15000)
        try:
            action.doAction(index)
        except GLib.GError as error:
            if "Did not receive a reply" not in str(error):
                raise
        finally:
            Atspi.set_timeout(25000, 15000)

    def type_into(self, node, text):
        node.queryEditableText().setTextContents(text)

    def text_of(self, node):
        try:
            t = node.queryText()
            return t.getText(0, t.characterCount)
        except Exception:
            return self.name(node)

    def menu(self, *path):
        """Chooses a menu entry by the captions along its path."""
        node = self.app
        for caption in path:
            node = self.find(caption, ("menu", "menu item", "check menu item"), within=node,
                             showing=False)
        self.press(node)

    def message(self, timeout=30):
        """The text of the message box on top, and its OK button. The progress of a wait
        ("Please wait") is no message: what the wait ends in is."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            for node in self.walk(self.app):
                if (self.role(node) in ("dialog", "alert") and self.showing(node)
                        and self.name(node) != "Please wait"):
                    texts = [self.name(n) for n in self.walk(node)
                             if self.role(n) == "label" and self.name(n)]
                    if texts:
                        return node, "\n".join(texts)
            time.sleep(0.2)
        self.dump()
        fail("no message box appeared")

    def answer(self, box, caption="OK"):
        self.press(self.button(caption, within=box))
        self.wait_gone(box)

    def wait_gone(self, window, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline and self.showing(window):
            time.sleep(0.1)
        if self.showing(window):
            fail("%r stays open" % self.name(window))

    def dump(self):
        print("Accessible tree of the console:", file=sys.stderr)
        for node in self.walk(self.app):
            if self.showing(node):
                relations = []
                try:
                    for relation in node.getRelationSet():
                        relations.append("%s->%s" % (
                            relation.getRelationType(),
                            [self.name(relation.getTarget(t))
                             for t in range(relation.getNTargets())]))
                except Exception as e:
                    relations.append(repr(e))
                print("  %s %r %s" % (self.role(node), self.name(node), " ".join(relations)),
                      file=sys.stderr)


def inner(build):
    work = tempfile.mkdtemp(prefix="kestro-e2e-")
    setup = Setup(build, work)
    console = None
    try:
        setup.start()
        console = subprocess.Popen([setup.console], cwd=work,
                                   stdout=open(os.path.join(work, "console.log"), "w"),
                                   stderr=subprocess.STDOUT)
        screen = Screen(console.pid)
        screen.application()

        # Log in: the boxes are found by the labels beside them.
        screen.type_into(screen.labelled("User Id", timeout=40), setup.user)
        screen.type_into(screen.labelled("Password"), setup.password)
        # The user's one interface is chosen already; an empty choice is a fault too.
        offered = screen.text_of(screen.labelled("Interface"))
        if offered != setup.interface:
            fail("the login offers %r, not the user's one interface %r" % (offered,
                                                                        setup.interface))
        screen.press(screen.button("OK"))
        screen.find("Finance", ("menu", "menu item"), timeout=30)
        print("logged in")

        # Start a process; the first broker command asks for the broker logon.
        screen.menu("Finance", "Resax", "Create")
        parameters = screen.find("Connection Parameters", ("dialog",), timeout=30)
        screen.type_into(screen.labelled("User Id"), setup.broker_user)
        screen.type_into(screen.labelled("Password"), setup.broker_password)
        screen.press(screen.button("Done"))
        screen.wait_gone(parameters)
        box, text = screen.message()
        if "Request has been posted to the server" not in text:
            fail("the start command said: " + text)
        screen.answer(box)
        print("started a process: " + text.splitlines()[0])

        # The event viewer opens on the resax records; ">" turns to the second page.
        screen.menu("Options", "Event Viewer")
        header = screen.find("Events of interface Resax", ("label",), timeout=30)
        next_page = screen.button("Next page")
        table = screen.labelled("Events")
        first = first_cell(screen, table)
        screen.press(next_page)
        deadline = time.time() + 20
        while first_cell(screen, table) == first and time.time() < deadline:
            time.sleep(0.2)
        turned = first_cell(screen, table)
        if turned == first:
            fail("the page did not turn (first id still %s)" % first)
        print("turned a page: first id %s, then %s" % (first, turned))
        screen.press(screen.button("Exit"))
        del header

        # The broker configuration editor: change the mail address and save.
        screen.menu("Options", "Broker Configuration")
        email = screen.labelled("Email Id", timeout=30)
        address = "e2e-%d@example.com" % os.getpid()
        screen.type_into(email, address)
        screen.press(screen.button("Save"))
        box, text = screen.message()
        # The preview of the change comes first, and must: it is confirmed with its Save button.
        if "Save them?" not in text:
            fail("Save showed no preview of the change; it said: " + text)
        screen.answer(box, "Save")
        box, text = screen.message()
        if "Saved successfully!" not in text:
            fail("Save said: " + text)
        screen.answer(box)
        stored = open(os.path.join(work, "broker", "files", "finance-config.xml")).read()
        if address not in stored:
            fail("the saved address is not in the broker's configuration file")
        print("saved a value in the configuration editor")
        print("PASS")
        return 0
    finally:
        if console and console.poll() is None:
            console.send_signal(signal.SIGTERM)
            try:
                console.wait(10)
            except subprocess.TimeoutExpired:
                console.kill()
        setup.stop()
        if os.environ.get("KESTRO_E2E_KEEP"):
            print("work folder kept: " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def first_cell(screen, table):
    """The text of the first cell of the list's first row (the record id)."""
    try:
        cell = table.queryTable().getAccessibleAt(0, 0)
        return screen.name(cell)
    except Exception:
        for node in screen.walk(table):
            if screen.role(node) in ("table cell", "tree item") and screen.name(node):
                return screen.name(node)
    return ""


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    if os.environ.get("KESTRO_E2E_INNER"):
        return inner(build)
    return outer(build)


if __name__ == "__main__":
    sys.exit(main())
