"""Checks a 竖式 workbook and its key as openpyxl reads them:

    check_written_sheets.py KEY SHEETS WORKBOOK ANSWER_KEY

KEY is the problem type. Every sheet must hold the type's count of valid
problems, no text twice; under each problem its numbers on squares by place,
the sign, the rules and a division's bracket as borders; the key the same
cells with the result, the partial products, the quotient and every step of a
division worked out here, and each line with its answer. Prints one line per
fault and exits 1 if there is any; prints "ok <problems>" otherwise.

Run with Debian's /usr/bin/python3, which has python3-openpyxl.
"""

import re
import sys

import openpyxl

# The squares of a block, across and down, by the page's count.
SQUARES = {20: (5, 4), 12: (5, 6), 9: (4, 8)}


def carries(a, b):
    return a % 10 + b % 10 >= 10


def no_carry_times(a, b):
    return (a % 10) * b <= 9 and (a // 10) * b <= 9


# Each type's problems as a teacher states them: (count, sign, rule).
RULES = {
    "in100_jinweijia_1w": (20, "+", lambda a, b: (21 <= max(a, b) <= 98 and 2 <= min(a, b) <= 9
                                                  and carries(a, b) and a + b <= 100)),
    "in100_jinweijia_2w": (20, "+", lambda a, b: 11 <= a <= 99 and 11 <= b <= 99
                           and carries(a, b) and a + b <= 100),
    "in100_tuiweijian_1w": (20, "-", lambda a, b: 21 <= a <= 100 and 1 <= b <= 9 and a % 10 < b),
    "in100_tuiweijian_2w": (20, "-", lambda a, b: 20 <= a <= 100 and 11 <= b <= 99
                            and a % 10 < b % 10 and a > b),
    "jibaijishi_jiajian": (20, "+-", lambda a, b: all(110 <= n <= 990 and n % 10 == 0
                                                      and n % 100 != 0 for n in (a, b))),
    "sanwei_jiajian": (20, "+-", lambda a, b: 100 <= a <= 999 and 100 <= b <= 999),
    "liangwei_cheng_yi": (20, "×", lambda a, b: 11 <= a <= 99 and a % 10 != 0 and 2 <= b <= 9
                          and (no_carry_times(a, b) or ((a % 10) * b >= 10 and a * b <= 200))),
    "sanwei_cheng_yi": (20, "×", lambda a, b: 100 <= a <= 999 and a % 100 != 0 and 2 <= b <= 9),
    "liangwei_cheng_liangwei": (12, "×", lambda a, b: all(11 <= n <= 99 and n % 10 != 0
                                                          for n in (a, b))),
    "liangwei_chu_yi": (12, "÷", lambda x, d: 2 <= d <= 9 and x <= 99 and x % d == 0
                        and 10 <= x // d <= 49),
    "yushu_chu": (12, "÷", lambda x, d: 2 <= d <= 9 and 1 <= x // d <= 9 and x % d != 0),
    "sanwei_chu_yi": (9, "÷", lambda x, d: 2 <= d <= 9 and 100 <= x <= 999 and x % 100 != 0),
}

LINE = re.compile(r"^(\d+) ([-+×÷]) (\d+) = (.*)$")

faults = []


def fault(where, what):
    faults.append(f"{where}: {what}")


def value(sheet, row, column):
    v = sheet.cell(row=row, column=column).value
    return "" if v is None else str(v)


def number_in(sheet, row, first, last):
    """The digits of a row of squares: the number and the column of its last digit."""
    digits = [(c, value(sheet, row, c)) for c in range(first, last + 1)]
    shown = [(c, t) for c, t in digits if t != ""]
    if not shown:
        return None, None
    text = "".join(t for _, t in shown)
    if not text.isdigit() or shown[-1][0] - shown[0][0] + 1 != len(shown):
        return text, None
    return int(text), shown[-1][0]


def long_division(x, d):
    """The rows under the dividend: (number, place of its last digit) each, and the
    quotient's digits by place, worked out as a pupil does."""
    digits = [int(c) for c in str(x)]
    rows, quotient = [], {}
    place, partial = 0, digits[0]
    while partial < d and place < len(digits) - 1:
        place += 1
        partial = partial * 10 + digits[place]
    first = True
    while True:
        q = partial // d
        quotient[place] = q
        if q:
            if not first:
                rows.append((partial, place, False))
            rows.append((q * d, place, True))  # a product, ruled under
            partial -= q * d
            first = False
        if place == len(digits) - 1:
            rows.append((partial, place, False))
            return rows, quotient
        place += 1
        partial = partial * 10 + digits[place]


def border(sheet, row, column, side):
    edge = getattr(sheet.cell(row=row, column=column).border, side)
    return edge.style


def check_block(sheet, key, row, column, a, sign, b, width, height, where):
    top, last = row + 1, column + width - 1
    for r in range(top, top + height):
        for c in range(column, column + width):
            for side in ("left", "right", "top", "bottom"):
                if border(sheet, r, c, side) is None:
                    fault(where, f"square {r},{c} has no {side} edge")
    if sign == "÷":
        x, d = a, b
        if value(sheet, top + 1, column) != str(d):
            fault(where, "the divisor is not left of the bracket")
        n, end = number_in(sheet, top + 1, column + 1, last)
        if n != x or end != column + len(str(x)):
            fault(where, f"the dividend reads {n}")
        for c in range(column + 1, column + 1 + len(str(x))):
            if border(sheet, top + 1, c, "top") != "medium":
                fault(where, "no bar over the dividend")
        if border(sheet, top + 1, column + 1, "left") != "medium":
            fault(where, "no stroke left of the dividend")
        rows, quotient = long_division(x, d)
        if not key:
            return
        for place, q in quotient.items():
            if value(sheet, top, column + 1 + place) != str(q):
                fault(where, f"quotient digit {q} not over place {place}")
        n, _ = number_in(sheet, top, column, last)
        if n != x // d:
            fault(where, f"the quotient reads {n}, not {x // d}")
        for i, (number, place, ruled) in enumerate(rows):
            got, end = number_in(sheet, top + 2 + i, column + 1, last)
            if got != number or end != column + 1 + place:
                fault(where, f"step {i + 1} reads {got}, not {number}")
            if ruled and border(sheet, top + 2 + i, column + 1 + place, "bottom") != "medium":
                fault(where, f"no rule under step {i + 1}")
        if rows[-1][0] != x % d:
            fault(where, "the last step is not the remainder")
        return
    if number_in(sheet, top, column, last) != (a, last):
        fault(where, f"the first number reads {number_in(sheet, top, column, last)}")
    if value(sheet, top + 1, column) != sign:
        fault(where, "the sign is not in the block's leftmost column")
    if number_in(sheet, top + 1, column + 1, last) != (b, last):
        fault(where, "the second number is not aligned by place")
    for c in range(column, last + 1):
        if border(sheet, top + 1, c, "bottom") != "medium":
            fault(where, "no rule under the second number")
    result = {"+": a + b, "-": a - b, "×": a * b}[sign]
    if sign == "×" and b >= 10:
        if key:
            if number_in(sheet, top + 2, column, last) != (a * (b % 10), last):
                fault(where, "the first partial product is wrong")
            if number_in(sheet, top + 3, column, last) != (a * (b // 10), last - 1):
                fault(where, "the second partial product is wrong or not one column left")
            if number_in(sheet, top + 4, column, last) != (result, last):
                fault(where, "the product is wrong")
        for c in range(column, last + 1):
            if border(sheet, top + 3, c, "bottom") != "medium":
                fault(where, "no rule under the partial products")
        return
    if key and number_in(sheet, top + 2, column, last) != (result, last):
        fault(where, "the result is wrong")


def check(type_key, sheets, workbook, answer_key):
    count, signs, valid = RULES[type_key]
    width, height = SQUARES[count]
    problems = openpyxl.load_workbook(workbook)
    keys = openpyxl.load_workbook(answer_key)
    if len(problems.worksheets) != sheets or len(keys.worksheets) != sheets:
        fault(workbook, f"{len(problems.worksheets)} and {len(keys.worksheets)} sheets")
    total = 0
    for sheet, key in zip(problems.worksheets, keys.worksheets):
        for book_sheet in (sheet, key):
            setup = book_sheet.page_setup
            fit = book_sheet.sheet_properties.pageSetUpPr
            if (int(setup.paperSize or 0), setup.orientation) != (9, "portrait") or \
                    fit is None or not fit.fitToPage:
                fault(book_sheet.title, "not A4 portrait fitted to one page")
        seen = set()
        found = 0
        for row in sheet.iter_rows():
            for cell in row:
                m = LINE.match(str(cell.value or ""))
                if not m:
                    continue
                found += 1
                where = f"{sheet.title}!{cell.coordinate}"
                a, sign, b, rest = int(m[1]), m[2], int(m[3]), m[4]
                if cell.value in seen:
                    fault(where, f"{cell.value} twice")
                seen.add(cell.value)
                if sign not in signs or not valid(a, b):
                    fault(where, f"{cell.value} is no problem of {type_key}")
                if sign == "÷":
                    q, r = divmod(a, b)
                    expect_rest = "(  )……(  )" if r else ""
                    answer = f"({q})……({r})" if r else str(q)
                else:
                    expect_rest = ""
                    answer = str({"+": a + b, "-": a - b, "×": a * b}[sign])
                if rest != expect_rest:
                    fault(where, f"the line ends {rest!r}")
                line = key.cell(row=cell.row, column=cell.column).value
                if line != f"{a} {sign} {b} = {answer}":
                    fault(where, f"the key's line is {line!r}")
                check_block(sheet, False, cell.row, cell.column, a, sign, b, width, height, where)
                check_block(key, True, cell.row, cell.column, a, sign, b, width, height,
                            "key " + where)
        if found != count:
            fault(sheet.title, f"{found} problems, not {count}")
        total += found
    return total


total = check(sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4])
for line in faults[:40]:
    print(line)
if faults:
    sys.exit(1)
print(f"ok {total}")
