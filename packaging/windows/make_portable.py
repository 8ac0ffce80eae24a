#!/usr/bin/env python3
"""Writes the portable edition: a zip of tovimo.exe and 使用说明.txt, nothing else.

    make_portable.py OUT.zip --exe tovimo.exe --readme portable-readme.txt --version 1.5.4

使用说明.txt is the readme with @VERSION@ filled in, in UTF-8 with a byte-order
mark and CRLF line ends: Notepad on any Windows from 7 on shows that right,
whatever the system's code page (GBK would be garbled on a non-Chinese system),
and Notepad before Windows 10 1809 shows LF-only text as one line.

Names in the zip are stored in GBK, with the UTF-8 name in an Info-ZIP Unicode
Path field beside it. Explorer's built-in zip support reads names in the
system's OEM code page and, on Windows 7, ignores the UTF-8 flag; on a Chinese
Windows that code page is 936 (GBK). 7-Zip, WinRAR, Bandizip and Info-ZIP's
unzip read the Unicode Path field, on any system.
"""
import argparse
import os
import struct
import time
import zipfile
import zlib

README_NAME = "使用说明.txt"
UNICODE_PATH_FIELD = 0x7075
MS_DOS = 0
FILE_ATTRIBUTE_ARCHIVE = 0x20


class GbkNamed(zipfile.ZipInfo):
    """An entry whose name is stored in GBK, without the UTF-8 flag."""

    def _encodeFilenameFlags(self):  # zipfile's hook for the stored name
        return self.filename.encode("gbk"), self.flag_bits


def entry(name, date_time):
    info = GbkNamed(name, date_time)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = MS_DOS
    info.external_attr = FILE_ATTRIBUTE_ARCHIVE
    stored = name.encode("gbk")
    if stored != name.encode("ascii", "replace"):
        utf8 = name.encode("utf-8")
        body = struct.pack("<BI", 1, zlib.crc32(stored)) + utf8
        info.extra = struct.pack("<HH", UNICODE_PATH_FIELD, len(body)) + body
    return info


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--exe", required=True)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()

    with open(args.readme, encoding="utf-8") as f:
        text = f.read().replace("@VERSION@", args.version)
    readme = "\ufeff".encode("utf-8") + text.replace("\n", "\r\n").encode("utf-8")
    with open(args.exe, "rb") as f:
        exe = f.read()
    exe_time = time.localtime(os.stat(args.exe).st_mtime)[:6]

    partial = args.out + ".part"
    try:
        with zipfile.ZipFile(partial, "w") as z:
            z.writestr(entry("tovimo.exe", exe_time), exe)
            z.writestr(entry(README_NAME, exe_time), readme)
        os.replace(partial, args.out)
    finally:
        if os.path.exists(partial):
            os.remove(partial)


if __name__ == "__main__":
    main()
