#pragma once

// The stand-in spreadsheet program that the COM printer tests register in
// their private Wine prefix in place of Excel or WPS, either in process
// (standin_office.dll) or as a program of its own (standin_office_server.exe,
// as Excel and WPS run), with the three objects printing touches:
// Application, Workbooks and Workbook, reached by name through IDispatch.
//
// It appends one line per call, with its arguments, to the file named by
// kLogVariable, and one line "release <object>" when an object's last
// reference goes. kFailVariable names a step that fails: "create" (or
// "create Excel.Application" for that identifier only), or a member name such
// as "Open" or "Quit"; "hang PrintOut" makes that call never return. With
// kOpenVariable set to a number the application comes up holding that many
// workbooks, as a program the user has open. kLacksVariable lists members,
// blank-separated, that the application knows by name but fails with
// DISP_E_MEMBERNOTFOUND, as WPS does under Excel's name ("Visible
// DisplayAlerts"). The server program notes its process id in the file
// kPidsVariable names.
//
// Started by hand as "standin_office_server.exe <identifier> -Running", the
// server program stands for the spreadsheet the user opened: it puts its
// application in the running object table only, registers no class, and runs
// until the event kStopVariable names is set.

#include <guiddef.h>

namespace tovimo::standin {

inline constexpr wchar_t kLogVariable[] = L"TOVIMO_STANDIN_LOG";
inline constexpr wchar_t kFailVariable[] = L"TOVIMO_STANDIN_FAIL";
inline constexpr wchar_t kOpenVariable[] = L"TOVIMO_STANDIN_OPEN";
inline constexpr wchar_t kPidsVariable[] = L"TOVIMO_STANDIN_PIDS";
inline constexpr wchar_t kLacksVariable[] = L"TOVIMO_STANDIN_LACKS";
inline constexpr wchar_t kStopVariable[] = L"TOVIMO_STANDIN_STOP";
inline constexpr wchar_t kRunningArgument[] = L"-Running";

// One class per identifier it stands in for, so the log says which was created.
struct Identity {
    const wchar_t* prog_id;
    const wchar_t* clsid_text;
    GUID clsid;
};

inline constexpr Identity kIdentities[] = {
    {L"Excel.Application",
     L"{6C0D7A51-3A1E-4C52-9B1F-2E5D40A7C101}",
     {0x6c0d7a51, 0x3a1e, 0x4c52, {0x9b, 0x1f, 0x2e, 0x5d, 0x40, 0xa7, 0xc1, 0x01}}},
    {L"KET.Application",
     L"{6C0D7A51-3A1E-4C52-9B1F-2E5D40A7C102}",
     {0x6c0d7a51, 0x3a1e, 0x4c52, {0x9b, 0x1f, 0x2e, 0x5d, 0x40, 0xa7, 0xc1, 0x02}}},
    {L"ET.Application",
     L"{6C0D7A51-3A1E-4C52-9B1F-2E5D40A7C103}",
     {0x6c0d7a51, 0x3a1e, 0x4c52, {0x9b, 0x1f, 0x2e, 0x5d, 0x40, 0xa7, 0xc1, 0x03}}},
};

}  // namespace tovimo::standin
