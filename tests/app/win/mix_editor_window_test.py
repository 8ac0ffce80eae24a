#!/usr/bin/env python3
"""The mix editor of the Windows window under Wine, driven with real X input.

Opens "编辑组合…" on the third page of tovimo.exe, reads the editor with
ui_probe.exe, makes a mix with the keyboard alone (Tab, Enter), and presses the
mix's new button: its workbook in drive_c/数学题 is read back by openpyxl. The
editor is read again at 150 % display scale, where every text must fit.

    mix_editor_window_test.py TOVIMO_EXE UI_PROBE_EXE [--screenshot PNG] [TEST...]
"""

import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import window_test
from window_test import Wine, problems, set_log_pixels, sheets_of, text_room, xdotool

EDITOR = "自选组合"
SUM = re.compile(r"^(\d+) \+ (\d+) = $")
DIFFERENCE = re.compile(r"^(\d+) - (\d+) = $")
# The editor's own controls, as it names them (the count boxes stand in a panel).
EDITOR_CONTROLS = {"mix_list_label", "mix_list", "mix_name_label", "mix_name",
                   "mix_name_refusal", "mix_notice", "mix_types", "mix_total",
                   "mix_total_refusal", "mix_shuffled", "mix_save", "mix_delete", "mix_cancel"}


def dump_editor(wine, check=True):
    with tempfile.TemporaryFile() as out:
        code = subprocess.run(["wine", wine.probe, "dump", EDITOR], stdin=subprocess.DEVNULL,
                              stdout=out, stderr=subprocess.DEVNULL).returncode
        out.seek(0)
        text = out.read().decode("utf-8")
    if code != 0:
        if check:
            raise AssertionError("ui_probe dump %s: exit %d" % (EDITOR, code))
        return None
    return json.loads(text)


def open_editor(test, wine):
    window = wine.dump()
    wine.click("yemian3", window)
    time.sleep(0.3)
    wine.click("b_bianji_zuhe")
    # Shown and laid out: two readings alike.
    deadline = time.time() + 60
    last = None
    while time.time() < deadline:
        editor = dump_editor(wine, check=False)
        if editor is not None and all(c["visible"] for c in editor["controls"]):
            places = [c["rect"] for c in editor["controls"]] + [editor["client"]]
            if places == last:
                return editor
            last = places
        time.sleep(0.3)
    test.fail("the editor did not open")


def editor_closed(wine, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if dump_editor(wine, check=False) is None:
            return True
        time.sleep(0.3)
    return False


def check_editor_fits(test, editor):
    """Every text whole in its control, every control inside the editor."""
    c = {control["name"]: control for control in editor["controls"]}
    test.assertEqual(set(c), EDITOR_CONTROLS)
    _, _, width, height = editor["client"]
    for name, control in c.items():
        with test.subTest(control=name):
            x, y, w, h = control["rect"]
            test.assertTrue(0 <= x and 0 <= y and x + w <= width and y + h <= height,
                            (name, control["rect"], editor["client"]))
            if control["class"] in ("Edit", "ListBox") or not control["text"]:
                continue
            room = text_room(control, editor)
            test.assertLessEqual(control["extent"][0], room[0], "text cut: %r" % control)
            test.assertLessEqual(control["extent"][1], room[1], "text cut: %r" % control)
    # The editor stands on the work area.
    wx, wy, ww, wh = editor["window"]
    ax, ay, aw, ah = editor["work_area"]
    test.assertTrue(ax <= wx and ay <= wy and wx + ww <= ax + aw and wy + wh <= ay + ah)
    return c


def mixes_files(wine):
    return list((wine.prefix / "drive_c" / "users").glob("*/AppData/Roaming/Tovimo/mixes.json"))


class MixEditorWindowTest(unittest.TestCase):
    """A mix made in the editor with the keyboard, saved, pressed, its workbook read."""

    def test_a_mix_made_saved_pressed_and_written(self):
        wine = Wine(EXE, PROBE)
        if mixes_files(wine):
            self.skipTest("a mixes file is there already")
        made_output_folder = not wine.output.exists()
        workbook = wine.output / "Week5100题.xlsx"
        try:
            wine.start()
            editor = open_editor(self, wine)
            self.assertEqual(editor["title"], EDITOR)
            c = check_editor_fits(self, editor)
            self.assertEqual(c["mix_total"]["text"], "合计 0 题")
            self.assertEqual(c["mix_shuffled"]["checked"], 1)
            self.assertEqual([c[n]["text"] for n in ("mix_save", "mix_delete", "mix_cancel")],
                             ["保存", "删除", "取消"])

            x, y, w, h = c["mix_name"]["screen"]
            xdotool("mousemove", x + w // 2, y + h // 2, "click", 1)
            xdotool("type", "--delay", 40, "Week5")
            # Tab to the first type's box, then the next one's.
            for keys in (["Tab"], ["6", "0"], ["Tab"], ["4", "0"]):
                xdotool("key", "--delay", 40, *keys)
            time.sleep(0.5)
            c = check_editor_fits(self, dump_editor(wine))
            self.assertEqual(c["mix_name"]["text"], "Week5")
            self.assertEqual(c["mix_name_refusal"]["text"], "")
            self.assertEqual(c["mix_total"]["text"], "合计 100 题（标准）")
            self.assertEqual(c["mix_total_refusal"]["text"], "")
            if SCREENSHOT:
                subprocess.run(["import", "-window", "root", "-crop",
                                "%dx%d+%d+%d" % tuple(editor["window"][2:] + editor["window"][:2]),
                                "+repage", SCREENSHOT], check=True)
            xdotool("key", "Return")
            self.assertTrue(editor_closed(wine), "Enter did not save")

            self.assertEqual(len(mixes_files(wine)), 1, "mixes.json not written")
            window = wine.dump()
            buttons = wine.controls(window)
            self.assertTrue(buttons["b_zuhe1"]["visible"])
            self.assertEqual(buttons["b_zuhe1"]["text"], "Week5")
            c = wine.controls(wine.run_command("b_zuhe1"))
            self.assertIn("Week5100题", c["t1"]["text"])
            sheets, _ = sheets_of(workbook)
            self.assertEqual(len(sheets), 1)
            cells = sheets[0]
            self.assertIn("Week5", cells)
            sums = problems(cells, SUM)
            differences = problems(cells, DIFFERENCE)
            self.assertEqual((len(sums), len(differences)), (60, 40))
            for m in sums:
                self.assertLessEqual(int(m.group(1)) + int(m.group(2)), 10, m.group(0))
            for m in differences:
                self.assertGreaterEqual(int(m.group(1)) - int(m.group(2)), 0, m.group(0))
        finally:
            code = wine.close()
            for found in mixes_files(wine):
                shutil.rmtree(found.parent)
            workbook.unlink(missing_ok=True)
            if made_output_folder and wine.output.is_dir() and not any(wine.output.iterdir()):
                wine.output.rmdir()
        self.assertEqual(code, 0)


class MixEditorScalingTest(unittest.TestCase):
    """The editor at 150 % display scale: its texts fit; Escape closes it."""

    def test_150_percent(self):
        set_log_pixels(144)
        wine = Wine(EXE, PROBE)
        try:
            wine.start()
            editor = open_editor(self, wine)
            self.assertEqual(editor["system_dpi"], 144, "Wine took the scale")
            c = check_editor_fits(self, editor)
            self.assertGreaterEqual(c["mix_save"]["font_px"], 15, "the font grew with the scale")
            xdotool("key", "Escape")
            self.assertTrue(editor_closed(wine), "Escape did not cancel")
            self.assertEqual(mixes_files(wine), [])
        finally:
            code = wine.close()
            set_log_pixels(None)
        self.assertEqual(code, 0)


if __name__ == "__main__":
    if "DISPLAY" not in os.environ or "WINEPREFIX" not in os.environ:
        print("skipped: needs DISPLAY and WINEPREFIX (scripts/test-windows.sh)")
        sys.exit(77)
    args = sys.argv[1:]
    SCREENSHOT = None
    if "--screenshot" in args:
        i = args.index("--screenshot")
        SCREENSHOT = args[i + 1]
        del args[i:i + 2]
    EXE, PROBE = args[0], args[1]
    window_test.EXE, window_test.PROBE = EXE, PROBE
    unittest.main(argv=[sys.argv[0], "-v", *args[2:]])
