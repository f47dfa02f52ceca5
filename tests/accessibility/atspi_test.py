"""The window as a screen reader meets it: through AT-SPI, the interface
screen readers use on this desktop. Runs inside its own D-Bus session
(dbus-run-session), starts the accessibility bus itself, and starts a copy
of the program built for a fresh SQLite file.

usage: atspi_test.py --program P --database D --schema S --bus-launcher L
"""
import argparse
import os
import sqlite3
import subprocess
import sys
import time
import unittest
import warnings

import pyatspi

ARGS = None
PATIENCE = 20.0


def eventually(condition, patience=PATIENCE):
    deadline = time.monotonic() + patience
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.1)


def descendants(accessible):
    for child in accessible:
        if child is None:
            continue
        yield child
        yield from descendants(child)


class ScreenReader(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bus = subprocess.Popen([ARGS.bus_launcher, "--launch-immediately"])
        cls.addClassCleanup(cls.bus.wait)
        cls.addClassCleanup(cls.bus.terminate)

    def setUp(self):
        if os.path.exists(ARGS.database):
            os.remove(ARGS.database)
        with sqlite3.connect(ARGS.database) as db, open(ARGS.schema) as schema:
            db.executescript(schema.read())
            db.execute("INSERT INTO Messages (Username, Message) VALUES ('a', 'first')")
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.program = subprocess.Popen([ARGS.program], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.addCleanup(self.stop)
        self.app = eventually(self.application)
        self.assertIsNotNone(self.app, "the program never appeared on the accessibility bus")

    def stop(self):
        self.program.kill()
        output = self.program.communicate()[0].decode(errors="replace")
        if output:
            print("--- what the program wrote:\n" + output, file=sys.stderr)

    def application(self):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "multiplayer" and app.get_process_id() == self.program.pid:
                return app
        return None

    def find(self, role, name=None):
        """The one control of that role (and name), once the window shows it."""

        def found():
            matches = [a for a in descendants(self.app) if a.getRole() == role and (name is None or a.name == name)]
            return matches[0] if len(matches) == 1 else None

        control = eventually(found)
        self.assertIsNotNone(control, f"no single {pyatspi.Role(role)} named {name!r}")
        return control

    def rows(self):
        with sqlite3.connect(ARGS.database) as db:
            return db.execute("SELECT Username, Message FROM Messages ORDER BY rowid").fetchall()

    def test_the_window_and_its_controls_are_named_by_role_and_caption(self):
        window = self.find(pyatspi.ROLE_FRAME, "Form1")
        for caption in ("Button1", "Refresh"):
            button = self.find(pyatspi.ROLE_PUSH_BUTTON, caption)
            self.assertTrue(any(child == button for child in descendants(window)))
            self.assertIn("Press", [button.queryAction().getName(i) for i in range(button.queryAction().nActions)])
        self.find(pyatspi.ROLE_TABLE)

    def test_the_text_box_reads_the_first_message(self):
        box = self.find(pyatspi.ROLE_TEXT)
        text = box.queryText()
        self.assertEqual(text.getText(0, -1), "first")
        self.assertTrue(box.getState().contains(pyatspi.STATE_EDITABLE))

    def test_pressing_button1_adds_a_row_and_leaves_the_text_box_alone(self):
        button = self.find(pyatspi.ROLE_PUSH_BUTTON, "Button1")
        action = button.queryAction()
        press = [action.getName(i) for i in range(action.nActions)].index("Press")
        self.assertTrue(action.doAction(press))
        self.assertEqual(eventually(lambda: len(self.rows()) == 2 and self.rows()), [("a", "first"), ("Test", "Hello")])
        self.assertEqual(self.find(pyatspi.ROLE_TEXT).queryText().getText(0, -1), "first")


def main():
    global ARGS
    # pyatspi calls libatspi's older names; their warnings say nothing about the program.
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    parser = argparse.ArgumentParser()
    for option in ("--program", "--database", "--schema", "--bus-launcher"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
