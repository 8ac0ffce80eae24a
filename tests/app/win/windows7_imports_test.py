#!/usr/bin/env python3
"""The shipped program starts on Windows 7 SP1: every DLL it imports from is
one that Windows 7 has, and no function it imports directly came later (those
are looked up at run time). Reads the import table with objdump.

    windows7_imports_test.py OBJDUMP EXE...
"""

import re
import subprocess
import sys
import unittest

# DLLs that a Windows 7 SP1 installation has. A new one needs a look first.
WINDOWS_7_DLLS = {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "dwmapi.dll",
    "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll", "ntdll.dll", "ole32.dll",
    "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "secur32.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "userenv.dll", "uxtheme.dll", "version.dll", "winmm.dll", "winspool.drv",
    "ws2_32.dll",
}

# Functions of those DLLs that came with Windows 8, 8.1, 10 or 11.
LATER_FUNCTIONS = {
    # kernel32
    "AddDllDirectory", "CompareObjectHandles", "CopyFile2", "CreateFile2",
    "DeleteSynchronizationBarrier", "DiscardVirtualMemory", "EnterSynchronizationBarrier",
    "GetCurrentPackageFamilyName", "GetCurrentPackageFullName", "GetCurrentPackageId",
    "GetCurrentThreadStackLimits", "GetFirmwareType", "GetOverlappedResultEx",
    "GetPackageFamilyName", "GetPackageFullName", "GetProcessInformation",
    "GetProcessMitigationPolicy", "GetSystemCpuSetInformation", "GetSystemTimePreciseAsFileTime",
    "GetTempPath2A", "GetTempPath2W", "GetThreadDescription", "GetThreadInformation",
    "InitializeSynchronizationBarrier", "IsWow64Process2", "MapViewOfFile3", "OfferVirtualMemory",
    "PrefetchVirtualMemory", "QueryInterruptTime", "QueryUnbiasedInterruptTimePrecise",
    "ReclaimVirtualMemory", "RemoveDllDirectory", "SetDefaultDllDirectories",
    "SetProcessInformation", "SetProcessMitigationPolicy", "SetThreadDescription",
    "SetThreadInformation", "VirtualAlloc2", "WaitOnAddress", "WakeByAddressAll",
    "WakeByAddressSingle",
    # user32
    "AdjustWindowRectExForDpi", "AreDpiAwarenessContextsEqual", "EnableMouseInPointer",
    "EnableNonClientDpiScaling", "GetAwarenessFromDpiAwarenessContext",
    "GetCurrentInputMessageSource", "GetDialogDpiChangeBehavior",
    "GetDisplayAutoRotationPreferences", "GetDpiForSystem", "GetDpiForWindow",
    "GetDpiFromDpiAwarenessContext", "GetPointerFrameInfo", "GetPointerInfo", "GetPointerType",
    "GetSystemDpiForProcess", "GetSystemMetricsForDpi", "GetThreadDpiAwarenessContext",
    "GetWindowDpiAwarenessContext", "InitializeTouchInjection", "InjectTouchInput",
    "IsMouseInPointerEnabled", "IsValidDpiAwarenessContext",
    "LogicalToPhysicalPointForPerMonitorDPI", "PhysicalToLogicalPointForPerMonitorDPI",
    "RegisterPointerInputTarget", "SetDialogControlDpiChangeBehavior",
    "SetDialogDpiChangeBehavior", "SetDisplayAutoRotationPreferences",
    "SetProcessDpiAwarenessContext", "SetThreadDpiAwarenessContext",
    "SetThreadDpiHostingBehavior", "SystemParametersInfoForDpi",
}


def imports(objdump_text):
    """{dll (lower case): [function, ...]} from `objdump -p` output."""
    table, dll = {}, None
    for line in objdump_text.splitlines():
        m = re.match(r"^\s*DLL Name: (\S+)", line)
        if m:
            dll = m.group(1).lower()
            table.setdefault(dll, [])
            continue
        m = re.match(r"^\s+[0-9a-f]+\s+(?:<none>\s+)?[0-9a-f]+\s+([A-Za-z_]\w*)\s*$", line)
        if dll and m:
            table[dll].append(m.group(1))
        elif not line.strip():
            dll = None
    return table


def after_windows_7(table):
    """What of an import table Windows 7 SP1 lacks, as readable lines."""
    found = ["%s (a DLL Windows 7 lacks or not yet looked at)" % dll
             for dll in sorted(table) if dll not in WINDOWS_7_DLLS]
    found += ["%s!%s" % (dll, f) for dll, functions in sorted(table.items())
              for f in functions if f in LATER_FUNCTIONS]
    return found


SAMPLE = """
\tDLL Name: USER32.dll
\tvma:  Hint/Ord Member-Name Bound-To
\t1a4e10\t  123  CreateWindowExW
\t1a4e20\t  456  GetDpiForWindow

\tDLL Name: api-ms-win-core-synch-l1-2-0.dll
\tvma:  Hint/Ord Member-Name Bound-To
\t1a4e30\t    1  WaitOnAddress
"""


class CheckerTest(unittest.TestCase):
    def test_a_newer_function_or_dll_is_found(self):
        table = imports(SAMPLE)
        self.assertEqual(table["user32.dll"], ["CreateWindowExW", "GetDpiForWindow"])
        self.assertEqual(after_windows_7(table), [
            "api-ms-win-core-synch-l1-2-0.dll (a DLL Windows 7 lacks or not yet looked at)",
            "api-ms-win-core-synch-l1-2-0.dll!WaitOnAddress", "user32.dll!GetDpiForWindow"])


class ShippedProgramTest(unittest.TestCase):
    def test_imports_only_what_windows_7_has(self):
        for exe in EXES:
            with self.subTest(exe=exe):
                text = subprocess.run([OBJDUMP, "-p", exe], capture_output=True, text=True,
                                      check=True).stdout
                table = imports(text)
                # The table was read: the window's own calls are in it.
                self.assertIn("CreateWindowExW", table.get("user32.dll", []))
                self.assertGreater(sum(map(len, table.values())), 50)
                self.assertEqual(after_windows_7(table), [])


if __name__ == "__main__":
    OBJDUMP, EXES = sys.argv[1], sys.argv[2:]
    unittest.main(argv=[sys.argv[0], "-v"])
