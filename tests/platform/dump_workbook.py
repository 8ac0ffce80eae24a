"""Prints what openpyxl reads from a workbook, one fact a line, tab-separated:

    sheet   <name>                      in tab order
    active  <index of the active sheet>
    then for every sheet, after a line "in <name>":
    page    <paper> <orientation> <fit across>x<down> <fit to page>  margins in inches:
            margins <left> <right> <top> <bottom> <header> <footer>
    footer  <size>  <text>              the page footer's centred part, if any
    width   <column letter>  <width>    every column that has a width
    height  <row>  <height or default>  rows 1 to 53
    cell    <A1 name>  <type>  <text>   every cell that holds a value, row by row

Run with Debian's /usr/bin/python3, which has python3-openpyxl.
"""

import sys

import openpyxl
from openpyxl.utils import get_column_letter


def dump(path):
    book = openpyxl.load_workbook(path)
    for name in book.sheetnames:
        print(f"sheet\t{name}")
    print(f"active\t{book.index(book.active)}")
    for sheet in book.worksheets:
        print(f"in\t{sheet.title}")
        setup = sheet.page_setup
        fit = sheet.sheet_properties.pageSetUpPr
        # An absent fitToWidth or fitToHeight means 1, the file format's default.
        across = 1 if setup.fitToWidth is None else setup.fitToWidth
        down = 1 if setup.fitToHeight is None else setup.fitToHeight
        print(f"page\t{setup.paperSize}\t{setup.orientation}\t{across}x{down}"
              f"\t{bool(fit is not None and fit.fitToPage)}")
        m = sheet.page_margins
        print(f"margins\t{m.left} {m.right} {m.top} {m.bottom} {m.header} {m.footer}")
        footer = sheet.oddFooter.center
        if footer.text is not None:
            print(f"footer\t{footer.size}\t{footer.text}")
        # A <col> element spans min..max; openpyxl keeps it under its first letter.
        widths = {}
        for dimension in sheet.column_dimensions.values():
            if dimension.customWidth and dimension.width is not None:
                for column in range(dimension.min, dimension.max + 1):
                    widths[column] = dimension.width
        for column in sorted(widths):
            print(f"width\t{get_column_letter(column)}\t{widths[column]!r}")
        for row in range(1, 54):
            height = sheet.row_dimensions[row].height
            print(f"height\t{row}\t{'default' if height is None else repr(height)}")
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is not None:
                    print(f"cell\t{cell.coordinate}\t{cell.data_type}\t{cell.value}")


for workbook in sys.argv[1:]:
    dump(workbook)
