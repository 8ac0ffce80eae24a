#!/usr/bin/env python3
"""The Windows window with the keyboard alone, as a dialog: Tab goes from
control to control (out of a text box too), Shift+Tab back, the arrow keys
move within the sheet-count radio buttons and choose the one reached, Space
presses what has the focus.

    keyboard_window_test.py TOVIMO_EXE UI_PROBE_EXE [TEST...]
"""

import os
import sys
import time
import unittest

import window_test
from window_test import RADIOS, Wine, xdotool


def keys(*names):
    xdotool("key", "--delay", 60, *names)
    time.sleep(0.4)


class KeyboardWindowTest(unittest.TestCase):

    def setUp(self):
        self.wine = Wine(EXE, PROBE)
        self.wine.start()

    def tearDown(self):
        self.assertEqual(self.wine.close(), 0)

    def focus(self):
        return self.wine.dump()["focus"]

    def test_tab_and_shift_tab_move_between_the_controls(self):
        self.wine.click("chu_0")  # unticks it and takes the focus
        time.sleep(0.3)
        self.assertEqual(self.focus(), "chu_0")
        keys("Tab")
        self.assertEqual(self.focus(), "chuti_50")
        keys("shift+Tab")
        self.assertEqual(self.focus(), "chu_0")
        keys("space")
        self.assertEqual(self.wine.controls()["chu_0"]["checked"], 1, "Space presses it")
        # Out of the status box, which would otherwise take the Tab as text.
        self.wine.click("t1")
        time.sleep(0.3)
        self.assertEqual(self.focus(), "t1")
        before = self.wine.controls()["t1"]["text"]
        keys("Tab")
        self.assertNotEqual(self.focus(), "t1")
        self.assertEqual(self.wine.controls()["t1"]["text"], before)

    def test_the_arrow_keys_choose_within_a_group(self):
        self.wine.click("rdb3")
        time.sleep(0.3)
        keys("Right")
        c = self.wine.controls()
        self.assertEqual(self.focus(), "rdb5")
        self.assertEqual([c[n]["checked"] for n, *_ in RADIOS], [0, 0, 0, 1, 0, 0, 0, 0])
        keys("Left", "Left")
        c = self.wine.controls()
        self.assertEqual(self.focus(), "rdb2")
        self.assertEqual([c[n]["checked"] for n, *_ in RADIOS], [0, 1, 0, 0, 0, 0, 0, 0])
        # What was chosen is what a generation uses.
        self.wine.click("b_in10_jia")
        time.sleep(0.3)
        window = self.wine.wait_idle()
        self.assertIn("10以内加法100题", self.wine.controls(window)["t1"]["text"])
        workbook = self.wine.output / "10以内加法100题.xlsx"
        try:
            sheets, _ = window_test.sheets_of(workbook)
            self.assertEqual(len(sheets), 2)
        finally:
            workbook.unlink(missing_ok=True)


if __name__ == "__main__":
    if "DISPLAY" not in os.environ or "WINEPREFIX" not in os.environ:
        print("skipped: needs DISPLAY and WINEPREFIX (scripts/test-windows.sh)")
        sys.exit(77)
    EXE, PROBE = sys.argv[1], sys.argv[2]
    window_test.EXE, window_test.PROBE = EXE, PROBE
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[3:]])
