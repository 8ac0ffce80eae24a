#!/usr/bin/env python3
"""The Windows window remembers: a first start shows the defaults, every choice
clicked comes back at the next start, and a damaged settings.json is kept
aside and said once in place of the about text.

    settings_window_test.py TOVIMO_EXE UI_PROBE_EXE [TEST...]
"""

import os
import sys
import time
import unittest

import window_test
from window_test import ABOUT, Wine

# The check and radio buttons of the choices, as a first start shows them.
FIRST_START = {"yemian1": 1, "yemian2": 0, "yemian3": 0, "rdb1": 1, "rdb40": 0, "chu_0": 1,
               "chuti_50": 0, "daan": 0, "buchongfu": 0, "pdf": 0}
# What is clicked in one run, and what the next start shows otherwise than a first one.
CLICKED = ["yemian2", "rdb40", "chu_0", "chuti_50", "daan", "buchongfu", "pdf"]
FLIPPED = {"yemian2", "yemian1", "rdb40", "rdb1", "chu_0", "chuti_50", "daan", "buchongfu", "pdf"}


def checked(wine):
    c = wine.controls()
    return {name: c[name]["checked"] for name in FIRST_START}


class SettingsWindowTest(unittest.TestCase):

    def tearDown(self):
        for found in Wine(EXE, PROBE).settings_files():
            found.unlink()

    def test_each_choice_comes_back_at_the_next_start(self):
        wine = Wine(EXE, PROBE)
        try:
            window = wine.start()
            self.assertEqual(checked(wine), FIRST_START)
            for name in CLICKED:
                wine.click(name)
                time.sleep(0.3)
        finally:
            self.assertEqual(wine.close(), 0)
        self.assertEqual([f.name for f in wine.settings_files()], ["settings.json"])
        try:
            wine.start(remembered=True)
            expected = {n: (1 - v if n in FLIPPED else v) for n, v in FIRST_START.items()}
            self.assertEqual(checked(wine), expected)
            self.assertEqual(wine.controls()["t1"]["text"], ABOUT)
            # The second page is the one shown.
            self.assertTrue(wine.controls()["b_cheng_16"]["visible"])
            self.assertFalse(wine.controls()["b_in10_jia"]["visible"])
        finally:
            self.assertEqual(wine.close(), 0)

    def test_a_damaged_file_is_said_once_and_the_window_starts_from_the_defaults(self):
        wine = Wine(EXE, PROBE)
        folder = next((wine.prefix / "drive_c" / "users").glob("*/AppData/Roaming"))
        (folder / "Tovimo").mkdir(exist_ok=True)
        (folder / "Tovimo" / "settings.json").write_bytes(b'{"zhangshu": 40, "pd')
        for first in (True, False):
            try:
                wine.start(remembered=True)
                self.assertEqual(checked(wine), FIRST_START)
                t1 = wine.controls()["t1"]["text"]
                self.assertEqual("settings.json.damaged-" in t1, first, t1)
                self.assertEqual(t1 == ABOUT, not first, t1)
            finally:
                self.assertEqual(wine.close(), 0)


if __name__ == "__main__":
    if "DISPLAY" not in os.environ or "WINEPREFIX" not in os.environ:
        print("skipped: needs DISPLAY and WINEPREFIX (scripts/test-windows.sh)")
        sys.exit(77)
    EXE, PROBE = sys.argv[1], sys.argv[2]
    window_test.EXE, window_test.PROBE = EXE, PROBE
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[3:]])
