#!/usr/bin/env python3
""""打开文件夹" in the Windows window under Wine: the shell hands the output
folder to Explorer, here a stand-in beside the program that notes what it was
given and ends, so that no file manager is left running; a file in the
folder's place is said in t1.

    open_folder_window_test.py TOVIMO_EXE UI_PROBE_EXE STANDIN_EXPLORER_EXE [TEST...]
"""

import os
import shutil
import sys
import tempfile
import time
import unittest

import window_test
from window_test import ABOUT, Wine


class OpenFolderWindowTest(unittest.TestCase):

    def setUp(self):
        # The program and the stand-in side by side, where the shell looks first.
        self.folder = tempfile.mkdtemp(prefix="tovimo-explorer-")
        shutil.copy(EXE, self.folder)
        shutil.copy(EXPLORER, os.path.join(self.folder, "explorer.exe"))
        self.noted = os.path.join(self.folder, "explorer.noted")
        self.wine = Wine(os.path.join(self.folder, os.path.basename(EXE)), PROBE)

    def tearDown(self):
        shutil.rmtree(self.folder)

    def wait_noted(self, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(self.noted):
                with open(self.noted, encoding="utf-8") as f:
                    return f.read()
            time.sleep(0.3)
        return None

    def test_the_folder_goes_to_explorer(self):
        try:
            self.wine.start()
            self.wine.click("b_dakai")
            self.assertEqual(self.wait_noted(), "C:\\数学题")
            self.assertEqual(self.wine.controls()["t1"]["text"], ABOUT)
        finally:
            self.assertEqual(self.wine.close(), 0)

    def test_a_file_in_the_folders_place_is_said(self):
        output = self.wine.output
        made = not output.exists()
        moved = None
        if not made:
            moved = output.with_name("数学题.test-aside")
            output.rename(moved)
        output.write_bytes(b"a teacher's notes")
        try:
            self.wine.start()
            self.wine.click("b_dakai")
            time.sleep(1)
            t1 = self.wine.controls()["t1"]["text"]
            self.assertTrue(t1.startswith("无法打开文件夹 C:/数学题：C:/数学题 不是文件夹"), t1)
            self.assertFalse(os.path.exists(self.noted))
            self.assertEqual(output.read_bytes(), b"a teacher's notes")
        finally:
            code = self.wine.close()
            output.unlink()
            if moved is not None:
                moved.rename(output)
        self.assertEqual(code, 0)


if __name__ == "__main__":
    if "DISPLAY" not in os.environ or "WINEPREFIX" not in os.environ:
        print("skipped: needs DISPLAY and WINEPREFIX (scripts/test-windows.sh)")
        sys.exit(77)
    EXE, PROBE, EXPLORER = sys.argv[1], sys.argv[2], sys.argv[3]
    window_test.EXE, window_test.PROBE = EXE, PROBE
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[4:]])
