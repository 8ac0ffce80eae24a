#!/usr/bin/env python3
"""The Windows window under Wine, driven with real X input.

Starts tovimo.exe in the Wine prefix and on the X display of the environment
(WINEPREFIX, DISPLAY: scripts/test-windows.sh provides both), reads every
control with ui_probe.exe (a Windows program walking the window), checks them
against this test's own table, then clicks and types with xdotool and checks
t1, t2 and the workbooks that land in drive_c/数学题, read back by openpyxl.
Also starts the program on a drive C where no folder can be made, with a file
where the folder should be, and a second time while it runs.

    window_test.py TOVIMO_EXE UI_PROBE_EXE [--screenshot PNG [--dpi N]] [TEST...]

DisplayScalingTest starts the window at several display scales; WindowTest
uses it at the prefix's own.
"""

import ctypes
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

import openpyxl

TITLE = "Tovimo-小学数学出题机v1.5.4"
ABOUT = ("版本：v1.5.4\r\n作者：Tovimo 开发组\r\n"
         "发布时间：2024年9月1日            原帖地址:https://example.org/tovimo/v1.5.4")
HINT = "请先点击题目按钮，待文件生成后再点打印按钮!!!"
CLIENT_WIDTH, CLIENT_HEIGHT = 1200, 570

# Button styles (low four bits) and window styles of the controls.
BS_PUSHBUTTON, BS_AUTOCHECKBOX, BS_AUTORADIOBUTTON, BS_OWNERDRAW = 0x0, 0x3, 0x9, 0xB
PUSH_STYLES = (BS_PUSHBUTTON, BS_OWNERDRAW)
ES_MULTILINE = 0x4
WS_HSCROLL, WS_VSCROLL = 0x00100000, 0x00200000

RED, WHITE, GRAY, GREEN = (255, 0, 0), (255, 255, 255), (128, 128, 128), (0, 128, 0)

# name, kind, text, x, y (x None: centred at the top edge)
LABELS = [
    ("l", "电脑必须已经安装了wps或office", None, 0),
    ("l2", "            1.选择张数        2.选择题型        3.开始打印            ", 320, 25),
    ("l3", "|", 500, 50),
    ("l5", "--- 打 印 预 览 ---", 845, 58),
]
BOXES = [("t1", 12, 85, 90, 3), ("t2", 660, 84, 75, 36)]
# The pages of type buttons: name, text, x (all at y 15), a group of their own.
PAGE_RADIOS = [("yemian1", "100以内加减", 12), ("yemian2", "乘除与多位数", 115),
               ("yemian3", "自选组合", 225)]
# 字号, right of the steps banner, at y 15, a group of their own.
SIZE_RADIOS = [("zihao0", "标准", 715), ("zihao1", "大字", 785), ("zihao2", "特大字", 855)]
# 竖式, right of 字号, at y 15.
SHUSHI = ("shushi", "竖式", 945)
RADIOS = [("rdb1", "1张", 27), ("rdb2", "2张", 83), ("rdb3", "3张", 139), ("rdb5", "5张", 196),
          ("rdb10", "10张", 256), ("rdb20", "20张", 316), ("rdb30", "30张", 376),
          ("rdb40", "40张", 441)]
CHECKS = [("chu_0", "除 '0'", 515, 1), ("chuti_50", "50 题", 571, 0), ("daan", "附答案", 640, 0),
          ("buchongfu", "不重复", 710, 0), ("pdf", "附PDF", 775, 0)]
TYPE_BUTTONS = [
    ("b_in10_jia", "10以内-加法", 10, 140),
    ("b_in10_jian", "10以内-减法", 10, 175),
    ("b_in10_jia_and_jian", "10以内-加法减法混合", 10, 210),
    ("b_in10_lianjia", "10以内-连续加法", 10, 245),
    ("b_in10_lianjian", "10以内-连续减法", 10, 280),
    ("b_in10_lianjia_and_lianjian", "10以内-连续加法连续减法混合", 10, 315),
    ("b_in10_lianjia_and_lianjian_ronghe", "10以内-连续加法连续减法融合", 10, 350),
    ("b_in20_bujinweijia", "20以内-不进位加法", 10, 385),
    ("b_in20_butuiweijian", "20以内-不退位减法", 10, 420),
    ("b_in20_bujinweijia_and_butuiweijian", "20以内-不进位加法不退位减法混合", 10, 455),
    ("b_in20_jinweijia", "20以内-进位加法", 10, 490),
    ("b_in20_tuiweijian", "20以内-退位减法", 10, 525),
    ("b_in20_jinweijia_and_tuiweijian", "20以内-进位加法退位减法混合", 230, 140),
    ("b_in20_jia", "20以内-加法", 230, 175),
    ("b_in20_jian", "20以内-减法", 230, 210),
    ("b_in20_jia_and_jian", "20以内-加法减法混合", 230, 245),
    ("b_in20_lianjia", "20以内-连续加法", 230, 280),
    ("b_in20_lianjian", "20以内-连续减法", 230, 315),
    ("b_in20_lianjia_and_lianjian", "20以内-连续加法连续减法混合", 230, 350),
    ("b_in20_lianjia_and_lianjian_ronghe", "20以内-连续加法连续减法融合", 230, 385),
    ("b_in100_jinweijia_1w", "100以内-进位加法（1位数）", 230, 420),
    ("b_in100_jinweijia_2w", "100以内-进位加法（2位数）", 230, 455),
    ("b_in100_tuiweijian_1w", "100以内-退位减法（1位数）", 230, 490),
    ("b_in100_tuiweijian_2w", "100以内-退位减法（2位数）", 230, 525),
    ("b_in100_lianjia", "100以内-连续加法", 450, 140),
    ("b_in100_lianjian", "100以内-连续减法", 450, 175),
    ("b_in100_lianjia_and_lianjian", "100以内-连续加法连续减法混合", 450, 210),
    ("b_in100_lianjia_and_lianjian_ronghe", "100以内-连续加法连续减法融合", 450, 245),
    ("b_in10_tiankongti", "10以内-填空题", 450, 280),
    ("b_in10_tiankongti_2", "10以内-填空题(2)", 450, 315),
    ("b_in20_tiankongti", "20以内-填空题", 450, 350),
    ("b_in20_tiankongti_2", "20以内-填空题(2)", 450, 385),
    ("b_in100_tiankongti", "100以内-填空题", 450, 420),
    ("b_in100_tiankongti_2", "100以内-填空题(2)", 450, 455),
]
# The second page's type buttons: their text is their sheet title.
PAGE_TWO_BUTTONS = [
    ("b_cheng_16", "表内乘法(1~6)", 10, 140),
    ("b_cheng_19", "表内乘法(1~9)", 10, 175),
    ("b_chu_16", "表内除法(1~6)", 10, 210),
    ("b_chu_19", "表内除法(1~9)", 10, 245),
    ("b_chengchu", "表内乘除法混合", 10, 280),
    ("b_chengchu_tiankong", "表内乘除法填空题", 10, 315),
    ("b_chengjia_chengjian", "乘加乘减", 10, 350),
    ("b_yushu_chu", "有余数的除法", 10, 385),
    ("b_yushu_tiankong", "有余数的除法填空题", 10, 420),
    ("b_liangji_hunhe", "两级混合运算", 230, 140),
    ("b_kuohao_hunhe", "带小括号的混合运算", 230, 175),
    ("b_zhengbai_jiajian", "整百、整千数加减", 230, 210),
    ("b_jibaijishi_jiajian", "几百几十加减几百几十", 230, 245),
    ("b_sanwei_jiajian", "三位数加减法", 230, 280),
    ("b_zhengshi_cheng_yi", "整十、整百数乘一位数", 450, 140),
    ("b_liangwei_cheng_yi", "两位数乘一位数", 450, 175),
    ("b_zhengshi_chu_yi", "整十、整百数除以一位数", 450, 210),
    ("b_liangwei_chu_yi", "两位数除以一位数", 450, 245),
    ("b_cheng_zhengshi", "两位数乘整十数", 450, 280),
    ("b_chu_zhengshi", "除数是整十数的除法", 450, 315),
    ("b_sanwei_cheng_yi", "三位数乘一位数", 450, 350),
    ("b_liangwei_cheng_liangwei", "两位数乘两位数", 450, 385),
    ("b_sanwei_chu_yi", "三位数除以一位数", 450, 420),
]
# The third page: 30 places of mix buttons, the editor's button, the hint.
PAGE_THREE = ["b_zuhe%d" % i for i in range(1, 31)] + ["b_bianji_zuhe", "l_zuhe_tishi"]
PRINT_BUTTON = ("b_daying", "开 始 打 印", 450, 491)
# The output folder's button, right of the banner: 12 characters by 1 line.
FOLDER_BUTTON = ("b_dakai", "打开文件夹", 1030, 12)
CREATION_ORDER = ([n for n, *_ in LABELS] + [n for n, *_ in BOXES] +
                  [n for n, *_ in PAGE_RADIOS] + [n for n, *_ in SIZE_RADIOS] + [SHUSHI[0]] +
                  [n for n, *_ in RADIOS] +
                  [n for n, *_ in CHECKS] + ["b_dakai"] + [n for n, *_ in TYPE_BUTTONS] +
                  [n for n, *_ in PAGE_TWO_BUTTONS] + PAGE_THREE + ["b_daying"])
# What the first page shows: everything but the other pages' buttons.
FIRST_PAGE = [n for n in CREATION_ORDER
              if n not in PAGE_THREE and n not in {b for b, *_ in PAGE_TWO_BUTTONS}]
# Background and text colour of the coloured controls of the first page.
COLOURED = {"l": (RED, WHITE), "l2": (RED, WHITE), "b_daying": (GREEN, WHITE),
            **{n: (GRAY, WHITE) for n, *_ in TYPE_BUTTONS if "tiankongti" in n}}
WS_GROUP = 0x00020000
BUTTON_PAD_Y = 4  # above and below a push button's lines

ADDITION = re.compile(r"^(\d+) \+ (\d+) = $")


def scaled(pixels, dpi):
    """A place or size of the table at a display's pixels per inch, rounded."""
    return (pixels * dpi + 48) // 96


def check_text_boxes(test, c, dpi, client_width, client_height):
    """Both boxes hold their columns and lines of a fixed-width font that shows
    Chinese, beside the preview's scroll bar, and lie inside the window."""
    t1 = c["t1"]
    # The font as drawn: where each character of the about text stands.
    pos = t1["positions"]
    start = t1["text"].index("v1.5.4")
    ascii_x = [pos[start + i][0] for i in range(7)]
    steps = {b - a for a, b in zip(ascii_x, ascii_x[1:])}
    test.assertEqual(len(steps), 1, "ASCII of one width: %s" % steps)
    advance = steps.pop()
    chinese = pos[1][0] - pos[0][0]  # 版 to 本
    test.assertGreater(chinese, advance, "Chinese drawn, wider than ASCII")
    test.assertLessEqual(chinese, 2 * advance, "a Chinese character within two columns")
    line_height = pos[t1["text"].index("作")][1] - pos[0][1]
    test.assertGreater(line_height, 0)

    for name, x, y, columns, lines in BOXES:
        with test.subTest(box=name):
            box = c[name]
            test.assertEqual(box["class"], "Edit")
            test.assertEqual(box["rect"][:2], [scaled(x, dpi), scaled(y, dpi)])
            test.assertTrue(box["style"] & ES_MULTILINE)
            test.assertFalse(box["style"] & WS_HSCROLL, "no horizontal scroll bar")
            test.assertEqual(bool(box["style"] & WS_VSCROLL), name == "t2",
                             "a scroll bar on the preview box only")
            # The text area holds columns x lines of the font, and not one
            # more column: the preview's bar stands beside them.
            _, _, fw, _ = box["format"]
            test.assertGreaterEqual(fw, columns * advance)
            test.assertLess(fw, (columns + 1) * advance)
            test.assertGreaterEqual(box["client"][3], lines * line_height)
            test.assertLess(box["client"][3], (lines + 1) * line_height)
    t1x, _, t1w, _ = c["t1"]["rect"]
    t2x, t2y, t2w, t2h = c["t2"]["rect"]
    test.assertLessEqual(t1x + t1w, t2x)
    test.assertLessEqual(t2x + t2w, client_width)
    test.assertLessEqual(t2y + t2h, client_height)


def overlapping(controls):
    """The pairs of shown controls that overlap, by name."""
    pairs = set()
    controls = [c for c in controls if c["visible"]]
    for i, a in enumerate(controls):
        ax, ay, aw, ah = a["rect"]
        for b in controls[i + 1:]:
            bx, by, bw, bh = b["rect"]
            if ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah:
                pairs.add((a["name"], b["name"]))
    return pairs


def text_room(control, window):
    """Width and height a control's text may take: a check box or radio button
    keeps its indicator and up to a digit's width before the text, a push
    button its edges."""
    _, _, width, height = control["own_client"]
    style = control["style"] & 0xF
    if control["class"] == "Button" and style in (BS_AUTOCHECKBOX, BS_AUTORADIOBUTTON):
        width -= window["check_box"] + control["zero_width"]
    elif control["class"] == "Button":
        width -= 2 * window["edge"]
        height -= 2 * window["edge"]
    return width, height


def confirmation(stem):
    return "已生成文件 " + stem + " (保存在C盘数学题文件夹内)"


# The note that the files a generation replaced were kept: as a line of its
# own, with the kept folder's name; joined to the key's line, without it.
KEPT_LINE = r"\r\n上次的文件已移到 C:/数学题/以前/\d{4}-\d\d-\d\d \d\d-\d\d-\d\d( \(\d+\))?"
KEPT_JOINED = "，上次的文件已移到 C:/数学题/以前"


class Wine:
    """The program under test and the tools that look at it."""

    def __init__(self, exe, probe):
        self.exe, self.probe = exe, probe
        self.prefix = pathlib.Path(os.environ["WINEPREFIX"])
        self.output = self.prefix / "drive_c" / "数学题"
        self.process = None

    def settings_files(self):
        return list((self.prefix / "drive_c" / "users").glob(
            "*/AppData/Roaming/Tovimo/settings.json*"))

    def start(self, remembered=False):
        """The window, shown; from the defaults unless `remembered`: a test's
        choices never reach the next test's start."""
        if not remembered:
            for found in self.settings_files():
                found.unlink()
        self.process = subprocess.Popen(["wine", self.exe], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        deadline = time.time() + 120
        while time.time() < deadline:
            window = self.dump(check=False)
            # Shown, once laid out at its monitor's scale (the first page, or
            # the remembered one: the print button is on every page).
            shown = FIRST_PAGE if not remembered else ["b_daying"]
            if (window is not None and len(window["controls"]) == len(CREATION_ORDER)
                    and all(c["visible"] for c in window["controls"] if c["name"] in shown)):
                return window
            if self.process.poll() is not None:
                raise AssertionError("tovimo.exe ended with %d" % self.process.returncode)
            time.sleep(0.5)
        raise AssertionError("no window titled %s" % TITLE)

    def dump(self, check=True):
        # Output through a file, not a pipe: a Wine server that the call
        # starts would hold a pipe open long after the probe has ended.
        with tempfile.TemporaryFile() as out:
            code = subprocess.run(["wine", self.probe, "dump", TITLE], stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=subprocess.DEVNULL).returncode
            out.seek(0)
            text = out.read().decode("utf-8")
        if code != 0:
            if check:
                raise AssertionError("ui_probe dump: exit %d" % code)
            return None
        return json.loads(text)

    def controls(self, window=None):
        window = window or self.dump()
        return {c["name"]: c for c in window["controls"]}

    def click(self, name, window=None, repeat=1, delay_ms=60):
        x, y, w, h = self.controls(window)[name]["screen"]
        xdotool("mousemove", x + w // 2, y + h // 2, "click", "--repeat", repeat,
                "--delay", delay_ms, 1)

    def wait_idle(self, timeout=120):
        """The window once no command runs; every change to the boxes is in."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            window = self.dump()
            if not window["busy"]:
                return window
            time.sleep(0.2)
        raise AssertionError("the command did not end")

    def run_command(self, name):
        window = self.dump()
        self.click(name, window)
        time.sleep(0.3)
        return self.wait_idle()

    def probe_run(self, command):
        """ui_probe COMMAND TITLE: its exit code and what it printed."""
        with tempfile.TemporaryFile() as out:
            code = subprocess.run(["wine", self.probe, command, TITLE], stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=subprocess.DEVNULL).returncode
            out.seek(0)
            return code, out.read().decode("utf-8").strip()

    def close(self):
        if self.process is None or self.process.poll() is not None:
            return None if self.process is None else self.process.returncode
        subprocess.run(["wine", self.probe, "close", TITLE], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            return self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def screenshot_ppm():
    """The root window as (width, height, rgb bytes)."""
    data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                          capture_output=True, check=True).stdout
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6"
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:]


def pixel(shot, x, y):
    width, _, rgb = shot
    i = 3 * (y * width + x)
    return tuple(rgb[i:i + 3])


def sheets_of(path):
    book = openpyxl.load_workbook(path)
    return [[book[name].cell(row=r, column=c).value or ""
             for r in range(1, 53) for c in range(1, 8)] for name in book.sheetnames], book


def problems(cells, pattern):
    return [m for m in (pattern.match(str(v)) for v in cells) if m]


# Runs in a mount namespace of its own, where the prefix's drive C is
# read-only: the program, and a Wine server of a private prefix that shares
# drive C (the server creates folders on the program's behalf), meet a C: on
# which no folder can be made. Nothing changes outside the namespace.
READ_ONLY_DRIVE_C = r"""
set -u
shared=$1 private=$2 exe=$3 probe=$4 title=$5
mount --bind "$shared/drive_c" "$shared/drive_c" &&
  mount -o remount,bind,ro "$shared/drive_c" || exit 77
export WINEPREFIX="$private"
wine "$exe" & program=$!
for _ in $(seq 1 120); do
  wine "$probe" dump "$title" >"$private/dump.json" && break
  sleep 0.5
done
wine "$probe" close "$title"
wait $program
echo "exit $?" >"$private/exit"
wineserver -k
"""


def columns(line):
    """Columns in the status box: a Chinese character or full-width mark takes two."""
    return sum(2 if len(ch.encode("utf-8")) >= 3 else 1 for ch in line)


class BlockedFolderTest(unittest.TestCase):
    """A teacher's file named 数学题 stands where the output folder should be."""

    def test_the_file_is_said_at_start_and_by_each_generation_until_moved(self):
        wine = Wine(EXE, PROBE)
        if wine.output.exists():
            self.skipTest("C:/数学题 is there already")
        moved = wine.output.with_name("数学题.txt")
        wine.output.write_bytes(b"a teacher's notes")
        try:
            lines = wine.controls(wine.start())["t1"]["text"].split("\r\n")
            self.assertEqual(len(lines), 2, lines)
            self.assertTrue(lines[0].startswith("题目无法保存：C:/数学题 不是文件夹"), lines)
            self.assertIn("名为“数学题”的文件", lines[0])
            self.assertIn("改名或移走", lines[0])
            self.assertIn("不必重新打开", lines[1])
            cause = lines[0][len("题目无法保存："):]

            t1 = wine.controls(wine.run_command("b_in10_jia"))["t1"]["text"]
            self.assertEqual(t1, "生成失败：" + cause, "the same cause, not the system's")
            for line in lines + [t1]:
                self.assertLessEqual(columns(line), 90, line)
            self.assertEqual(wine.output.read_bytes(), b"a teacher's notes")

            # Moved away as asked: the next press makes the folder, no restart.
            wine.output.rename(moved)
            t1 = wine.controls(wine.run_command("b_in10_jia"))["t1"]["text"]
            self.assertEqual(t1, confirmation("C:/数学题/10以内加法100题"))
            self.assertTrue((wine.output / "10以内加法100题.xlsx").is_file())
        finally:
            code = wine.close()
            moved.unlink(missing_ok=True)
            if wine.output.is_dir():
                shutil.rmtree(wine.output)
            else:
                wine.output.unlink(missing_ok=True)
        self.assertEqual(code, 0)


class OneWindowTest(unittest.TestCase):
    """Started again while it runs: the running window comes forward, nothing else."""

    def test_a_second_start_restores_the_window_and_ends(self):
        wine = Wine(EXE, PROBE)
        made_output_folder = not wine.output.exists()
        try:
            wine.start()
            self.assertEqual(wine.probe_run("minimize")[0], 0)
            self.assertTrue(wine.dump()["iconic"])

            started = time.time()
            second = subprocess.run(["wine", EXE], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    timeout=60)
            elapsed = time.time() - started
            self.assertEqual(second.returncode, 0)
            self.assertLess(elapsed, 5, "the second start took %.1f s to end" % elapsed)

            self.assertEqual(wine.probe_run("count"), (0, "1"), "exactly one window")
            deadline = time.time() + 5
            while wine.dump()["iconic"] and time.time() < deadline:
                time.sleep(0.2)
            window = wine.dump()
            self.assertFalse(window["iconic"], "still minimised")
            self.assertTrue(window["foreground"], "not in front")
            self.assertIsNone(wine.process.poll(), "the first copy ended")
        finally:
            code = wine.close()
            if made_output_folder and wine.output.is_dir() and not any(wine.output.iterdir()):
                wine.output.rmdir()
        self.assertEqual(code, 0)


class StartFailureTest(unittest.TestCase):
    def test_output_folder_that_cannot_be_made_is_said_in_a_message_box(self):
        shared = pathlib.Path(os.environ["WINEPREFIX"])
        if (shared / "drive_c" / "数学题").exists():
            self.skipTest("C:/数学题 is there already")
        if shutil.which("unshare") is None or os.geteuid() != 0:
            self.skipTest("needs unshare as root")
        private = pathlib.Path(tempfile.mkdtemp(prefix="tovimo-prefix-"))
        try:
            for reg in ("system.reg", "user.reg", "userdef.reg", ".update-timestamp"):
                shutil.copy2(shared / reg, private / reg)
            (private / "dosdevices").mkdir()
            (private / "dosdevices" / "c:").symlink_to(shared / "drive_c")
            (private / "dosdevices" / "z:").symlink_to("/")
            (private / "drive_c").symlink_to(shared / "drive_c")
            run = subprocess.run(["unshare", "-m", "sh", "-c", READ_ONLY_DRIVE_C, "sh", str(shared),
                                  str(private), EXE, PROBE, TITLE], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
            if run.returncode == 77 or not (private / "exit").exists():
                self.skipTest("no mount namespace with a read-only bind mount here")
            box = json.loads((private / "dump.json").read_text(encoding="utf-8"))
            texts = [c["text"] for c in box["controls"] if c["class"] == "Static" and c["text"]]
            self.assertEqual(box["title"], TITLE)
            self.assertEqual(len(texts), 1, box)
            self.assertTrue(texts[0].startswith("无法创建输出文件夹 C:/数学题："), texts[0])
            self.assertGreater(len(texts[0]), len("无法创建输出文件夹 C:/数学题："), "with the reason")
            self.assertEqual((private / "exit").read_text().strip(), "exit 1")
            self.assertFalse((shared / "drive_c" / "数学题").exists())
        finally:
            shutil.rmtree(private)


class WindowTest(unittest.TestCase):
    """One program run, step by step: each test builds on the state the last left."""

    wine = None
    made_output_folder = False
    files = []

    @classmethod
    def setUpClass(cls):
        cls.wine = Wine(EXE, PROBE)
        cls.made_output_folder = not cls.wine.output.exists()
        cls.start_window = cls.wine.start()

    @classmethod
    def tearDownClass(cls):
        code = cls.wine.close()
        for name in cls.files:
            (cls.wine.output / name).unlink(missing_ok=True)
        if cls.made_output_folder and cls.wine.output.is_dir() and not any(cls.wine.output.iterdir()):
            cls.wine.output.rmdir()
        if code != 0:
            raise AssertionError("tovimo.exe ended with %r after WM_CLOSE" % code)

    def workbook(self, name):
        WindowTest.files.append(name)
        path = self.wine.output / name
        self.assertTrue(path.is_file(), "%s not written" % path)
        return sheets_of(path)

    def test_01_window_and_controls_as_the_table_says(self):
        window = self.start_window
        self.assertEqual(window["title"], TITLE)
        self.assertEqual(window["name"], "windows")
        self.assertEqual(window["client"][2:], [CLIENT_WIDTH, CLIENT_HEIGHT])
        self.assertTrue(self.wine.output.is_dir(), "C:/数学题 not made at start")
        self.assertEqual([c["name"] for c in window["controls"]], CREATION_ORDER,
                         "controls in creation order (later ones lie on top)")
        c = self.wine.controls(window)
        for control in c.values():
            with self.subTest(control=control["name"]):
                self.assertTrue(control["enabled"])
                self.assertEqual(control["visible"], control["name"] in FIRST_PAGE)

        for name, text, x, y in LABELS:
            with self.subTest(label=name):
                self.assertEqual((c[name]["class"], c[name]["text"]), ("Static", text))
                lx, ly, lw, lh = c[name]["rect"]
                self.assertGreater(lw * lh, 0)
                if x is None:  # packed at the top edge, centred
                    self.assertLessEqual(abs(lx - (CLIENT_WIDTH - lw) // 2), 1)
                    self.assertEqual(ly, 0)
                else:
                    self.assertEqual((lx, ly), (x, y))

        for name, text, x in RADIOS:
            with self.subTest(radio=name):
                self.assertEqual((c[name]["class"], c[name]["text"]), ("Button", text))
                self.assertEqual(c[name]["style"] & 0xF, BS_AUTORADIOBUTTON)
                self.assertEqual(c[name]["rect"][:2], [x, 50])
                self.assertEqual(c[name]["checked"], 1 if name == "rdb1" else 0)
        # The page buttons: the first of each group starts it, so the arrow
        # keys keep within the pages or within the sheet counts.
        for name, text, x in PAGE_RADIOS:
            with self.subTest(radio=name):
                self.assertEqual((c[name]["class"], c[name]["text"]), ("Button", text))
                self.assertEqual(c[name]["style"] & 0xF, BS_AUTORADIOBUTTON)
                self.assertEqual(c[name]["rect"][:2], [x, 15])
                self.assertEqual(c[name]["checked"], 1 if name == "yemian1" else 0)
        for name, text, x in SIZE_RADIOS:
            with self.subTest(radio=name):
                self.assertEqual((c[name]["class"], c[name]["text"]), ("Button", text))
                self.assertEqual(c[name]["style"] & 0xF, BS_AUTORADIOBUTTON)
                self.assertEqual(c[name]["rect"][:2], [x, 15])
                self.assertEqual(c[name]["checked"], 1 if name == "zihao0" else 0)
        for name in ("yemian1", "yemian2", "yemian3", "zihao0", "zihao1", "rdb1", "rdb2"):
            self.assertEqual(bool(c[name]["style"] & WS_GROUP),
                             name in ("yemian1", "zihao0", "rdb1"), name)
        for name, text, x, checked in CHECKS:
            with self.subTest(check=name):
                self.assertEqual((c[name]["class"], c[name]["text"]), ("Button", text))
                self.assertEqual(c[name]["style"] & 0xF, BS_AUTOCHECKBOX)
                self.assertEqual(c[name]["rect"][:2], [x, 50])
                self.assertEqual(c[name]["checked"], checked)
        # Each fits its text without running into the next one in the row, nor
        # the last into the preview heading, which stands a little lower.
        row = [n for n, *_ in RADIOS] + ["l3"] + [n for n, *_ in CHECKS] + ["l5"]
        pages = ([n for n, *_ in PAGE_RADIOS] + ["l2"] + [n for n, *_ in SIZE_RADIOS] +
                 [SHUSHI[0], "b_dakai"])
        name, text, x = SHUSHI
        self.assertEqual((c[name]["class"], c[name]["text"]), ("Button", text))
        self.assertEqual(c[name]["style"] & 0xF, BS_AUTOCHECKBOX)
        self.assertEqual((c[name]["rect"][:2], c[name]["checked"]), ([x, 15], 0))
        for left, right in list(zip(row, row[1:])) + list(zip(pages, pages[1:])):
            with self.subTest(row=(left, right)):
                lx, _, lw, _ = c[left]["rect"]
                self.assertLessEqual(lx + lw, c[right]["rect"][0])

        for name, text, x, y in TYPE_BUTTONS + [PRINT_BUTTON]:
            with self.subTest(button=name):
                self.assertEqual((c[name]["class"], c[name]["text"]), ("Button", text))
                self.assertEqual(c[name]["rect"][:2], [x, y])
                style = BS_OWNERDRAW if name in COLOURED else BS_PUSHBUTTON
                self.assertEqual(c[name]["style"] & 0xF, style)
        # 27 characters by 1 line, the print button by 3: all of one width,
        # the print button's lines three times a type button's.
        sizes = {tuple(c[n]["rect"][2:]) for n, *_ in TYPE_BUTTONS}
        self.assertEqual(len(sizes), 1, sizes)
        (width, height), = sizes
        pw, ph = c["b_daying"]["rect"][2:]
        self.assertEqual(pw, width)
        self.assertEqual(ph - 2 * BUTTON_PAD_Y, 3 * (height - 2 * BUTTON_PAD_Y))
        self.assertLessEqual(10 + width, 230)
        self.assertLessEqual(450 + width, c["t2"]["rect"][0], "third column clears the preview")
        self.assertLessEqual(491 + ph, CLIENT_HEIGHT)
        # The folder's button: its text whole, inside the window.
        name, text, x, y = FOLDER_BUTTON
        self.assertEqual((c[name]["class"], c[name]["text"]), ("Button", text))
        self.assertEqual(c[name]["rect"][:2], [x, y])
        self.assertLessEqual(x + c[name]["rect"][2], CLIENT_WIDTH)
        self.assertLessEqual(c[name]["extent"][0], text_room(c[name], self.start_window)[0])

    def test_02_text_boxes_in_characters_of_a_fixed_width_chinese_font(self):
        c = self.wine.controls(self.start_window)
        self.assertEqual(c["t1"]["text"], ABOUT)
        self.assertEqual(c["t2"]["text"], "")
        check_text_boxes(self, c, 96, CLIENT_WIDTH, CLIENT_HEIGHT)

    def test_03_colours_and_icon(self):
        window = self.wine.dump()
        c = self.wine.controls(window)
        shot = screenshot_ppm()
        for name, (background, text) in sorted(COLOURED.items()):
            with self.subTest(control=name):
                x, y, w, h = c[name]["screen"]
                # Above the text: inside a label's margin, inside a button's border.
                inset = 1 if c[name]["class"] == "Static" else 2
                self.assertEqual(pixel(shot, x + w // 2, y + inset), background)
                colours = {pixel(shot, px, py) for px in range(x, x + w) for py in range(y, y + h)}
                self.assertIn(text, colours, "text drawn in its colour")
        for name in ("b_in10_jia", "l5", "l3"):
            x, y, w, h = c[name]["screen"]
            self.assertNotIn(pixel(shot, x + w // 2, y + 2), (RED, GRAY, GREEN))
        # The window's icon, as Wine hands it to X.
        window_id = subprocess.run(["xdotool", "search", "--name", "^" + TITLE + "$"],
                                   capture_output=True, text=True, check=True).stdout.split()[0]
        icon = subprocess.run(["xprop", "-id", window_id, "_NET_WM_ICON"], capture_output=True,
                              text=True, check=True).stdout
        self.assertIn("Icon (32 x 32)", icon)
        self.assertIn("Icon (16 x 16)", icon)

    def test_03a_pages_show_their_own_buttons(self):
        start = self.wine.dump()
        c0 = self.wine.controls(start)
        type_buttons = {n for n, *_ in TYPE_BUTTONS}
        page_two = {n for n, *_ in PAGE_TWO_BUTTONS}

        def choose(page):
            self.wine.click("yemian%d" % page)
            time.sleep(0.3)
            window = self.wine.dump()
            c = self.wine.controls(window)
            self.assertEqual([c[n]["checked"] for n, *_ in PAGE_RADIOS],
                             [int(i == page) for i in (1, 2, 3)])
            # The sheet count, the options and the boxes stay as they were.
            for name in [n for n, *_ in RADIOS + CHECKS] + ["t1", "t2"]:
                self.assertEqual(c[name].get("checked"), c0[name].get("checked"), name)
                self.assertEqual(c[name]["text"], c0[name]["text"], name)
            self.assertEqual(overlapping(window["controls"]), set())
            return c, {n for n, control in c.items() if control["visible"]}

        c, shown = choose(2)
        self.assertEqual(shown, set(FIRST_PAGE) - type_buttons | page_two)
        width_height = c0["b_in10_jia"]["rect"][2:]
        for name, text, x, y in PAGE_TWO_BUTTONS:
            with self.subTest(button=name):
                self.assertEqual((c[name]["text"], c[name]["rect"]), (text, [x, y, *width_height]))
                style = BS_OWNERDRAW if "tiankong" in name else BS_PUSHBUTTON
                self.assertEqual(c[name]["style"] & 0xF, style)
                room = text_room(c[name], self.wine.dump())
                self.assertLessEqual(c[name]["extent"][0], room[0], "text cut")
        shot = screenshot_ppm()
        for name in ("b_chengchu_tiankong", "b_yushu_tiankong"):
            x, y, w, h = c[name]["screen"]
            self.assertEqual(pixel(shot, x + w // 2, y + 2), GRAY, name)
            colours = {pixel(shot, px, py) for px in range(x, x + w) for py in range(y, y + h)}
            self.assertIn(WHITE, colours, "text drawn in white")

        # No mix saved: the editor's button first, the hint beside it.
        c, shown = choose(3)
        self.assertEqual(shown, set(FIRST_PAGE) - type_buttons | {"b_bianji_zuhe", "l_zuhe_tishi"})
        editor, hint = c["b_bianji_zuhe"], c["l_zuhe_tishi"]
        self.assertEqual((editor["text"], editor["rect"]), ("编辑组合…", [10, 140, *width_height]))
        self.assertGreaterEqual(hint["rect"][0], 10 + width_height[0])
        self.assertLessEqual(hint["rect"][0] + hint["rect"][2], c["t2"]["rect"][0])
        self.assertLessEqual(hint["extent"][0], hint["own_client"][2], "hint cut")
        self.assertTrue(140 <= hint["rect"][1] + hint["rect"][3] // 2 <= 140 + width_height[1])
        # A mix says its own count: "50 题" greyed on this page alone.
        self.assertEqual([c[n]["enabled"] for n, *_ in CHECKS], [True, False, True, True, True])

        # Back on the first page, every control as it was at start.
        c, _ = choose(1)
        self.assertTrue(c["chuti_50"]["enabled"])
        for name in CREATION_ORDER:
            with self.subTest(control=name):
                self.assertEqual([c[name][k] for k in ("visible", "rect", "text")],
                                 [c0[name][k] for k in ("visible", "rect", "text")])

    def test_04_print_before_generating_gives_the_hint(self):
        window = self.wine.run_command("b_daying")
        self.assertEqual(self.wine.controls(window)["t1"]["text"], HINT)

    def test_05_three_sheets_of_fifty(self):
        window = self.wine.dump()
        self.wine.click("rdb3", window)
        self.wine.click("chuti_50", window)
        c = self.wine.controls()
        self.assertEqual([c[n]["checked"] for n, *_ in RADIOS], [0, 0, 1, 0, 0, 0, 0, 0])
        self.assertEqual(c["chuti_50"]["checked"], 1)
        c = self.wine.controls(self.wine.run_command("b_in10_jia"))
        self.assertEqual(c["t1"]["text"], confirmation("C:/数学题/10以内加法50题"))
        sheets, book = self.workbook("10以内加法50题.xlsx")
        self.assertEqual(len(sheets), 3)
        for cells in sheets:
            self.assertEqual(cells[:6], ["班级", "姓名", "学号", "时间", "得分", "10以内加法"])
            found = problems(cells, ADDITION)
            self.assertEqual(len(found), 50)
            for m in found:  # "除 '0'" ticked: no zero
                a, b = int(m.group(1)), int(m.group(2))
                self.assertTrue(1 <= a and 1 <= b and a + b <= 10, m.group(0))
        preview = c["t2"]["text"].replace("\r\n", "\n")
        self.assertEqual(len(re.findall(r"\d+ \+ \d+ = ", preview)), 50)
        self.assertEqual(c["t2"]["first_visible_line"], 0, "preview shown from its top")

    def test_06_zero_allowed_when_unticked(self):
        window = self.wine.dump()
        self.wine.click("chu_0", window)
        self.wine.click("chuti_50", window)
        c = self.wine.controls()
        self.assertEqual((c["chu_0"]["checked"], c["chuti_50"]["checked"]), (0, 0))
        self.wine.run_command("b_in10_jia")
        sheets, _ = self.workbook("10以内加法100题.xlsx")
        self.assertEqual(len(sheets), 3)
        operands = []
        for cells in sheets:
            found = problems(cells, ADDITION)
            self.assertEqual(len(found), 100)
            operands += [int(v) for m in found for v in m.groups()]
        # A third of the sums within 10 hold a 0; among 600 operands one shows.
        self.assertIn(0, operands)

    def test_06a_a_long_preview_scrolls_with_the_wheel(self):
        t2 = self.wine.controls()["t2"]
        *_, lines = BOXES[1]
        self.assertTrue(t2["style"] & WS_VSCROLL)
        self.assertGreater(t2["line_count"], lines, "100 problems are longer than the box")
        self.assertEqual(t2["first_visible_line"], 0)
        if "scroll" in t2:  # Wine keeps another process's scroll bar to itself
            low, high, page, pos = t2["scroll"]
            self.assertEqual((low, pos), (0, 0))
            self.assertGreater(high + 1, page, "the bar can move")
        x, y, w, h = t2["screen"]
        xdotool("mousemove", x + w // 2, y + h // 2, "click", "--repeat", 3, "--delay", 50, 5)
        time.sleep(0.3)
        down = self.wine.controls()["t2"]["first_visible_line"]
        self.assertGreater(down, 0, "the wheel scrolls the preview")
        xdotool("click", "--repeat", 3, "--delay", 50, 4)
        time.sleep(0.3)
        self.assertEqual(self.wine.controls()["t2"]["first_visible_line"], 0)

    def test_07_typing_is_replaced_by_the_next_command(self):
        c = self.wine.controls()
        x, y, w, h = c["t1"]["screen"]
        xdotool("mousemove", x + w - 10, y + h - 8, "click", 1)
        xdotool("key", "ctrl+End")
        xdotool("type", "--delay", 30, "typed")
        time.sleep(0.3)
        self.assertTrue(self.wine.controls()["t1"]["text"].endswith("typed"))
        c = self.wine.controls(self.wine.run_command("b_in10_jia"))
        self.assertRegex(c["t1"]["text"],
                         "^" + re.escape(confirmation("C:/数学题/10以内加法100题")) + KEPT_LINE + "$")

    def test_08_forty_sheets_and_input_during_a_command_dropped(self):
        name = "100以内连续加法100题.xlsx"
        path = self.wine.output / name
        WindowTest.files.append(name)
        self.wine.click("rdb40")
        window = self.wine.dump()
        self.assertEqual(self.wine.controls(window)["rdb40"]["checked"], 1)

        def saves_after(*input_events):
            """Each save of the workbook (a new file each time) until 3 s after the last."""
            before = path.stat().st_ino if path.exists() else None
            started = time.time()
            xdotool(*input_events)
            seen, last_change = [], time.time()
            while time.time() - last_change < 3 and time.time() - started < 120:
                try:
                    inode = path.stat().st_ino
                except FileNotFoundError:
                    inode = None
                if inode not in (None, before) and (not seen or seen[-1][0] != inode):
                    seen.append((inode, time.time() - started))
                    last_change = time.time()
                time.sleep(0.01)
            return seen

        controls = self.wine.controls(window)

        def to(name):
            x, y, w, h = controls[name]["screen"]
            return ["mousemove", x + w // 2, y + h // 2]

        seen = saves_after(*to("b_in100_lianjia"), "click", 1)
        self.assertEqual(len(seen), 1)
        duration = seen[0][1]
        sheets, _ = self.workbook(name)
        self.assertEqual(len(sheets), 40)

        # While the next 40 sheets are made: a second press of the same button,
        # the space key (the button has the focus) and a click on "除 '0'" are
        # dropped, not run afterwards. One xdotool run sends them all within
        # a few milliseconds of the first press.
        if duration < 0.04:
            self.skipTest("40 sheets in %.3f s: too quick to press again meanwhile" % duration)
        seen = saves_after(*to("b_in100_lianjia"), "click", "--repeat", 2, "--delay", 10, 1,
                           "key", "space", *to("chu_0"), "click", 1)
        c = self.wine.controls(self.wine.wait_idle())
        self.assertEqual(len(seen), 1, "one run for a double press: %s" % seen)
        self.assertEqual(c["chu_0"]["checked"], controls["chu_0"]["checked"])
        self.assertRegex(c["t1"]["text"], "^" + re.escape(confirmation("C:/数学题/100以内连续加法100题"))
                         + KEPT_LINE + "$")

    def test_09_answer_key_box(self):
        window = self.wine.dump()
        self.wine.click("rdb1", window)
        self.wine.click("daan", window)
        self.assertEqual(self.wine.controls()["daan"]["checked"], 1)
        c = self.wine.controls(self.wine.run_command("b_in10_jia"))
        stem = "C:/数学题/10以内加法100题"
        self.assertEqual(c["t1"]["text"],
                         confirmation(stem) + "\r\n已生成答案 " + stem + "答案" + KEPT_JOINED)
        sheets, _ = self.workbook("10以内加法100题.xlsx")
        keys, _ = self.workbook("10以内加法100题答案.xlsx")
        self.assertEqual(len(keys), len(sheets))
        for problem_cells, key_cells in zip(sheets, keys):
            for problem, key in zip(problem_cells, key_cells):
                m = ADDITION.match(str(problem))
                if m:
                    self.assertEqual(key, problem + str(int(m.group(1)) + int(m.group(2))))

    def test_09a_pdf_box(self):
        # "附答案" is still ticked: both PDFs, said on the key's line.
        window = self.wine.dump()
        self.wine.click("pdf", window)
        self.assertEqual(self.wine.controls()["pdf"]["checked"], 1)
        c = self.wine.controls(self.wine.run_command("b_in10_jia"))
        stem = "C:/数学题/10以内加法100题"
        self.assertEqual(c["t1"]["text"],
                         confirmation(stem) + "\r\n已生成答案 " + stem + "答案，并附PDF" + KEPT_JOINED)
        for name in ("10以内加法100题.pdf", "10以内加法100题答案.pdf"):
            WindowTest.files.append(name)
            info = subprocess.run(["pdfinfo", str(self.wine.output / name)], capture_output=True,
                                  text=True).stdout
            self.assertRegex(info, r"Pages: +1\n")
            self.assertIn("595.276 x 841.89 pts (A4)", info)
        self.wine.click("pdf", self.wine.dump())
        self.assertEqual(self.wine.controls()["pdf"]["checked"], 0)

    def test_10_print_after_generating(self):
        c = self.wine.controls(self.wine.run_command("b_daying"))
        first, _, rest = c["t1"]["text"].partition("\r\n")
        self.assertEqual(first, confirmation("C:/数学题/10以内加法100题"))
        # The line of the key and PDFs (ticked in test_09) stays under the workbook's.
        second, _, rest = rest.partition("\r\n")
        self.assertEqual(second, "已生成答案 C:/数学题/10以内加法100题答案，并附PDF" + KEPT_JOINED)
        # Without Excel or WPS in the prefix the pages go straight to the
        # printer, or the print says why not (no printer in the prefix); which
        # way it printed joins the printing line, the box's third and last.
        self.assertRegex(rest, r"^(打印失败：[^\r\n]+|文件打印中...（每一张题目都不一样），[^\r\n]+)$")
        self.assertLessEqual(columns(rest), 90)

    def test_10a_print_after_a_generation_that_saved_nothing(self):
        # A folder where the workbook goes is not the program's to replace:
        # nothing is saved, and the print button says why instead of printing.
        in_the_way = self.wine.output / "10以内减法100题.xlsx"
        in_the_way.mkdir()
        try:
            c = self.wine.controls(self.wine.run_command("b_in10_jian"))
            self.assertTrue(c["t1"]["text"].startswith("生成失败："), c["t1"]["text"])
            c = self.wine.controls(self.wine.run_command("b_daying"))
            self.assertRegex(c["t1"]["text"],
                             r"^上次生成没有保存成功：[^\r\n]*不是本程序的文件：请移走它后再点一次$")
        finally:
            in_the_way.rmdir()

    def test_10b_a_second_page_button_writes_its_workbook_and_preview(self):
        title = "有余数的除法"
        WindowTest.files += [title + "100题.xlsx", title + "100题答案.xlsx"]
        self.wine.click("rdb1")
        self.wine.click("yemian2")
        time.sleep(0.3)
        c = self.wine.controls(self.wine.run_command("b_yushu_chu"))
        stem = "C:/数学题/" + title + "100题"
        self.assertEqual(c["t1"]["text"], confirmation(stem) + "\r\n已生成答案 " + stem + "答案")
        sheets, _ = self.workbook(title + "100题.xlsx")
        self.assertEqual(len(sheets), 1)
        remainder = re.compile(r"^(\d+) ÷ (\d) = \(  \)……\(  \)$")
        found = problems(sheets[0], remainder)
        self.assertEqual(len(found), 100)
        preview = c["t2"]["text"].replace("\r\n", "\n")
        for m in found:
            x, d = int(m.group(1)), int(m.group(2))
            self.assertTrue(2 <= d <= 9 and 1 <= x // d <= 9 and x % d != 0, m.group(0))
            self.assertIn(m.group(0).strip(), preview)
        self.assertEqual(len(re.findall(r"\d+ ÷ \d = \(  \)……\(  \)", preview)), 100)
        self.wine.click("yemian1")
        time.sleep(0.3)

    def test_10c_shushi_greys_and_one_click_writes_the_squares(self):
        title = "两位数乘两位数竖式"
        WindowTest.files += [title + "12题.xlsx", title + "12题答案.xlsx"]
        self.wine.click("rdb1")
        self.wine.click("shushi")
        time.sleep(0.3)
        c = self.wine.controls(self.wine.dump())
        self.assertEqual(c["shushi"]["checked"], 1)
        for name in ["chuti_50", "b_in10_jia", "b_in100_lianjia"] + [n for n, *_ in SIZE_RADIOS]:
            self.assertFalse(c[name]["enabled"], name)
        for name in ("b_in100_jinweijia_2w", "b_in100_tuiweijian_1w", "b_daying"):
            self.assertTrue(c[name]["enabled"], name)
        self.wine.click("yemian2")
        time.sleep(0.3)
        c = self.wine.controls(self.wine.dump())
        written = {"b_yushu_chu", "b_jibaijishi_jiajian", "b_sanwei_jiajian",
                   "b_liangwei_cheng_yi", "b_liangwei_chu_yi", "b_sanwei_cheng_yi",
                   "b_liangwei_cheng_liangwei", "b_sanwei_chu_yi"}
        for name, *_ in PAGE_TWO_BUTTONS:
            self.assertEqual(c[name]["enabled"], name in written, name)
        c = self.wine.controls(self.wine.run_command("b_liangwei_cheng_liangwei"))
        stem = "C:/数学题/" + title + "12题"
        self.assertTrue(c["t1"]["text"].startswith(confirmation(stem)), c["t1"]["text"])
        path = self.wine.output / (title + "12题.xlsx")
        self.assertTrue(path.is_file())
        sheet = openpyxl.load_workbook(path).worksheets[0]
        lines = [cell for row in sheet.iter_rows() for cell in row
                 if re.match(r"^\d\d × \d\d = $", str(cell.value or ""))]
        self.assertEqual(len(lines), 12)
        for cell in lines:
            a, b = (int(n) for n in cell.value.split(" = ")[0].split(" × "))
            digits = "".join(str(sheet.cell(row=cell.row + 1, column=cell.column + k).value or "")
                             for k in range(5))
            self.assertEqual(digits, str(a))
            rule = sheet.cell(row=cell.row + 2, column=cell.column).border.bottom.style
            self.assertEqual(rule, "medium")
        self.assertEqual(len(re.findall(r"\d\d × \d\d = ", c["t2"]["text"])), 12)
        self.wine.click("shushi")
        self.wine.click("yemian1")
        time.sleep(0.3)
        c = self.wine.controls(self.wine.dump())
        for name in ["chuti_50", "b_in10_jia"] + [n for n, *_ in SIZE_RADIOS]:
            self.assertTrue(c[name]["enabled"], name)

    def test_11_closing_while_a_command_runs_waits_for_its_end(self):
        name = "100以内连续减法100题.xlsx"
        key = "100以内连续减法100题答案.xlsx"  # "附答案" is still ticked
        WindowTest.files += [name, key]
        window = self.wine.dump()
        self.wine.click("rdb40", window)
        self.wine.click("b_in100_lianjian", window)
        subprocess.run(["wine", self.wine.probe, "close", TITLE], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assertEqual(self.wine.process.wait(timeout=120), 0)
        # The workbook whole, and nothing else left in the folder.
        sheets, _ = sheets_of(self.wine.output / name)
        keys, _ = sheets_of(self.wine.output / key)
        self.assertEqual((len(sheets), len(keys)), (40, 40))
        # The files replaced along the way are kept under 以前, each set whole.
        earlier = self.wine.output / "以前"
        kept = [d for d in earlier.iterdir()] if earlier.is_dir() else []
        self.assertTrue(kept, "the replaced files kept")
        for folder in kept:
            for p in folder.iterdir():
                self.assertIn(p.name, WindowTest.files, "kept under its own name")
        self.assertEqual({p.name for p in self.wine.output.iterdir()} - set(WindowTest.files),
                         {"以前"}, "no temporary file left")


class DisplayScalingTest(unittest.TestCase):
    """The window at 100, 125, 150 and 200 % display scale (Wine's LogPixels),
    and on a work area too small for it: each row starts the program, reads
    the window and closes it."""

    at_100 = None

    @classmethod
    def tearDownClass(cls):
        set_log_pixels(None)

    def window_at(self, dpi, work_area=None):
        if work_area:
            with SmallWorkArea(*work_area):
                return self.window_at(dpi)
        set_log_pixels(dpi)
        wine = Wine(EXE, PROBE)
        try:
            window = wine.start()
            time.sleep(0.5)  # laid out before it is shown; let it paint
            window = wine.dump()
        finally:
            self.assertEqual(wine.close(), 0)
        self.assertEqual(window["system_dpi"], dpi, "Wine took the scale")
        return window

    def baseline(self):
        if DisplayScalingTest.at_100 is None:
            DisplayScalingTest.at_100 = self.window_at(96)
        return DisplayScalingTest.at_100

    def check(self, dpi, work_area=None):
        at_100 = self.baseline()
        window = self.window_at(dpi, work_area) if dpi != 96 or work_area else at_100
        client_width, client_height = window["client"][2:]
        wx, wy, ww, wh = window["window"]
        ax, ay, aw, ah = window["work_area"]
        # The whole window on the work area, the client area the table's size
        # at the factor: the display's own, or the largest that fits.
        self.assertTrue(ax <= wx and ay <= wy and wx + ww <= ax + aw and wy + wh <= ay + ah,
                        (window["window"], window["work_area"]))
        factor = next((f for f in range(dpi, 0, -1)
                       if [scaled(CLIENT_WIDTH, f), scaled(CLIENT_HEIGHT, f)]
                       == [client_width, client_height]), None)
        self.assertIsNotNone(factor, "client %dx%d: not 1200x570 at any factor up to %d"
                             % (client_width, client_height, dpi))
        if factor < dpi:
            frame_x, frame_y = ww - client_width, wh - client_height
            self.assertTrue(scaled(CLIENT_WIDTH, factor + 1) + frame_x > aw or
                            scaled(CLIENT_HEIGHT, factor + 1) + frame_y > ah,
                            "shrunk to %d although %d fits" % (factor, factor + 1))

        c = {control["name"]: control for control in window["controls"]}
        base = {control["name"]: control for control in at_100["controls"]}
        self.assertEqual(set(c), set(base))
        for name, control in c.items():
            with self.subTest(control=name):
                x, y, w, h = control["rect"]
                bx, by, bw, bh = base[name]["rect"]
                # Every place scaled by the one factor; the banner packed at the
                # top stays centred.
                if bx == (CLIENT_WIDTH - bw) // 2 and by == 0:
                    self.assertLessEqual(abs(x - (client_width - w) // 2), 1)
                    self.assertEqual(y, 0)
                else:
                    self.assertEqual([x, y], [scaled(bx, factor), scaled(by, factor)])
                self.assertTrue(x + w <= client_width and y + h <= client_height)
                # Every font scaled by the factor; the sizes made from it grow
                # with the places, give or take the glyphs' rounding to whole
                # pixels (the boxes are checked below; check boxes keep the
                # system's indicator).
                if "font_px" in control:
                    self.assertEqual(control["font_px"], scaled(base[name]["font_px"], factor))
                if control["class"] == "Static" or (control["class"] == "Button" and
                                                    control["style"] & 0xF in PUSH_STYLES):
                    self.assertLessEqual(abs(w - scaled(bw, factor)),
                                         max(3, scaled(bw, factor) // 10),
                                         "width %d, at 100 %% %d" % (w, bw))
                if control["class"] != "Edit":
                    room = text_room(control, window)
                    self.assertLessEqual(control["extent"][0], room[0], "text cut: %r" % control)
                    self.assertLessEqual(control["extent"][1], room[1], "text cut: %r" % control)
        self.assertLessEqual(overlapping(window["controls"]), overlapping(at_100["controls"]),
                             "controls overlap only where they do at 100 %")
        check_text_boxes(self, c, factor, client_width, client_height)
        return window

    def test_100_percent(self):
        window = self.check(96)
        self.assertEqual(window["client"][2:], [CLIENT_WIDTH, CLIENT_HEIGHT])

    def test_125_percent(self):
        self.assertEqual(self.check(120)["client"][2:], [1500, 713])

    def test_150_percent(self):
        self.assertEqual(self.check(144)["client"][2:], [1800, 855])

    def test_200_percent(self):
        self.assertEqual(self.check(192)["client"][2:], [2400, 1140])

    def test_125_percent_on_a_small_laptop_shrinks_it_whole(self):
        # 1366 x 768 with a taskbar of 40 pixels: 1500 x 713 does not fit.
        window = self.check(120, (0, 0, 1366, 728))
        self.assertEqual(window["work_area"], [0, 0, 1366, 728])
        self.assertLess(window["client"][2], 1366)


def set_log_pixels(dpi):
    """The display scale Wine's programs started from now on take (None: the default)."""
    key = r"HKCU\Control Panel\Desktop"
    command = (["reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"]
               if dpi else ["reg", "delete", key, "/v", "LogPixels", "/f"])
    subprocess.run(["wine", *command], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=dpi is not None)


class SmallWorkArea:
    """A work area smaller than the screen, as a desktop announces it
    (_NET_WORKAREA on the root window), for the programs Wine starts meanwhile.
    Wine reads it when its server starts, and the virtual screen forgets it
    when its last client leaves: this holds a connection, and the server is
    restarted on the way in and out."""

    def __init__(self, x, y, width, height):
        self.area = (x, y, width, height)
        self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        for name in ("XCloseDisplay", "XFlush"):
            getattr(self.x11, name).argtypes = [ctypes.c_void_p]
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x11.XInternAtom.restype = ctypes.c_ulong
        self.x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                             ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                             ctypes.c_void_p, ctypes.c_int]
        self.x11.XDeleteProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
        self.display = None

    def __enter__(self):
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise AssertionError("no X display")
        root = self.x11.XDefaultRootWindow(self.display)
        atom = self.x11.XInternAtom(self.display, b"_NET_WORKAREA", 0)
        cardinal = self.x11.XInternAtom(self.display, b"CARDINAL", 0)
        values = (ctypes.c_long * 4)(*self.area)
        self.x11.XChangeProperty(self.display, root, atom, cardinal, 32, 0, values, 4)
        self.x11.XFlush(self.display)
        restart_wine_server()
        return self

    def __exit__(self, *exc):
        root = self.x11.XDefaultRootWindow(self.display)
        self.x11.XDeleteProperty(self.display, root,
                                 self.x11.XInternAtom(self.display, b"_NET_WORKAREA", 0))
        self.x11.XCloseDisplay(self.display)
        restart_wine_server()


def restart_wine_server():
    """A new Wine server, kept running, that reads the screen afresh."""
    subprocess.run(["wineserver", "-k"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-p"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)


def save_screenshot(path, dpi=None):
    """The window after a generation, as a PNG for the README, at a display
    scale of dpi pixels per inch (None: as the prefix has it)."""
    if dpi:
        set_log_pixels(dpi)
    try:
        wine = Wine(EXE, PROBE)
        window = wine.start()
        wine.run_command("b_in10_jia")
        x, y, w, h = window["client"]
        subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                        "+repage", path], check=True)
        wine.close()
        (wine.output / "10以内加法100题.xlsx").unlink(missing_ok=True)
    finally:
        if dpi:
            set_log_pixels(None)


if __name__ == "__main__":
    if "DISPLAY" not in os.environ or "WINEPREFIX" not in os.environ:
        print("skipped: needs DISPLAY and WINEPREFIX (scripts/test-windows.sh)")
        sys.exit(77)
    for tool in ("wine", "xdotool", "xprop", "import"):
        if shutil.which(tool) is None:
            sys.exit("%s is missing: bash scripts/install-deps.sh" % tool)
    args = sys.argv[1:]
    options = {}
    for option in ("--screenshot", "--dpi"):
        if option in args:
            i = args.index(option)
            options[option] = args[i + 1]
            del args[i:i + 2]
    EXE, PROBE = args[0], args[1]
    if "--screenshot" in options:
        save_screenshot(options["--screenshot"], int(options.get("--dpi", 0)) or None)
        sys.exit(0)
    unittest.main(argv=[sys.argv[0], "-v", *args[2:]])
