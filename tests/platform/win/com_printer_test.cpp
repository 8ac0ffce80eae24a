// The print command through COM, against the stand-in spreadsheet program
// registered in this Wine prefix only, under the identifiers each row names.

#include "platform/win/com_printer.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/daying.hpp"
#include "fakes.hpp"
#include "standin_office.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {
namespace {

using testing::FakeTextBox;
using testing::lines_of;
namespace standin = tovimo::standin;

const std::string kConfirmation = "已生成文件 C:/数学题/10以内加法100题 (保存在C盘数学题文件夹内)";
const std::string kPrinting = "\n文件打印中...（每一张题目都不一样）";
// The printer the pages go to when no spreadsheet program prints them.
const std::string kFallbackPrinter = "Tovimo-Test-Printer";
const std::string kByExcel = kPrinting + "\n已由 Excel 打印";
const std::string kByWps = kPrinting + "\n已由 WPS 表格 打印";
const std::string kNoneInstalled =
    kPrinting + "\n找不到 WPS 或 Office，已由本程序直接打印到打印机 " + kFallbackPrinter;
const std::string kProgramFailed =
    kPrinting + "\nWPS 或 Office 没能打印，已由本程序直接打印到打印机 " + kFallbackPrinter;
// Far more than any step of the stand-in takes, even on a busy machine.
constexpr std::chrono::seconds kStepLimit{20};
const std::wstring kExcel = L"Excel.Application";
const std::wstring kKet = L"KET.Application";
const std::wstring kEt = L"ET.Application";

// Lines the stand-in logs on the way to the printer, for the program that
// was created under `prog_id` and hidden.
std::vector<std::string> started(const std::string& prog_id) {
    return {"create " + prog_id,
            "Application.Workbooks",
            "Workbooks.Count",
            "release Workbooks",
            "Application.Hwnd",
            "Application.Visible = False",
            "Application.DisplayAlerts = False"};
}
const std::vector<std::string> kOpened = {"Application.Workbooks",
                                          "Workbooks.Open(\"C:\\数学题\\10以内加法100题.xlsx\")",
                                          "release Workbooks"};
const std::vector<std::string> kPrinted = {"Workbook.PrintOut()", "Workbook.Close(False)",
                                           "release Workbook"};
const std::vector<std::string> kQuit = {"Application.Quit()", "release Application"};

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Windows' own text for a code, in the language this prefix runs in, as a
// message shows it: one line, without the full stop.
std::string windows_text(DWORD code) {
    wchar_t text[512];
    DWORD size = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, 512, nullptr);
    while (size > 0 && (text[size - 1] == L'\r' || text[size - 1] == L'\n' ||
                        text[size - 1] == L'.' || text[size - 1] == L'。')) {
        --size;
    }
    char out[1024];
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), out,
                                           sizeof out, nullptr, nullptr);
    return std::string(out, static_cast<std::size_t>(length));
}

// Rows name Windows' text for a code as {code}; it depends on the language.
std::string with_windows_texts(std::string expected) {
    const std::string marker = "{RPC_S_SERVER_UNAVAILABLE}";
    if (const auto at = expected.find(marker); at != std::string::npos) {
        const std::string text = windows_text(RPC_S_SERVER_UNAVAILABLE);
        EXPECT_FALSE(text.empty()) << "Windows has no text for the code";
        expected.replace(at, marker.size(), text);
    }
    return expected;
}

std::wstring folder_of_this_program() {
    wchar_t path[MAX_PATH];
    const DWORD size = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, size);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

// Where the stand-in's registration lies, in this prefix's registry.
enum class Registration {
    // The name and the class machine-wide, as an installer run as
    // administrator writes them.
    machine,
    // The name for the user only (HKCU\Software\Classes), as recent WPS
    // writes it. Wine's COM looks names up in the machine's classes only, so
    // creating by name fails here and the class is found in the registry; the
    // class itself stays machine-wide, where Wine can start it.
    user_name,
    // As user_name, the name holding only CurVer, its versioned name.
    user_name_through_cur_ver,
    // The machine's name left pointing to a class that is gone, the user's
    // name to the class that is there: creating by name fails with
    // REGDB_E_CLASSNOTREG here, where the user's name is not looked at.
    stale_machine_name,
    // Name and class machine-wide, the class with no program to start.
    no_server,
    // As no_server, with the program already running, opened by the user.
    no_server_running,
};

struct Row {
    const char* name;
    std::vector<std::wstring> registered;  // identifiers the stand-in is registered under
    const wchar_t* fail;                   // the step the stand-in fails at, or ""
    int already_open;                      // workbooks the program holds when it comes
    std::string t1_after_confirmation;
    std::vector<std::string> calls;  // the stand-in's log, in order
    // Rows for the program of its own only: a hang would hang the printer's
    // own thread in process, and a class found in the registry is started
    // as a program only.
    bool own_program_only = false;
    Registration registration = Registration::machine;
    const wchar_t* lacks = L"";  // members the stand-in lacks, as WPS
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// How the stand-in runs: in the printer's process, or as a program of its
// own the way Excel and WPS do, its calls then crossing processes.
enum class Server { in_process, own_program };

class ComPrinting : public ::testing::TestWithParam<std::tuple<Row, Server>> {
  protected:
    const Row& row() const { return std::get<0>(GetParam()); }
    Server server() const { return std::get<1>(GetParam()); }

    // The stand-in's names and classes gone from the prefix, for the user and
    // the machine; also at the start, after a run that was ended midway.
    static void forget_registrations() {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            for (const auto& identity : standin::kIdentities) {
                const std::wstring prog_id = identity.prog_id;
                for (const std::wstring& key : {prog_id, prog_id + kVersion,
                                                L"CLSID\\" + std::wstring(identity.clsid_text)}) {
                    RegDeleteTreeW(root, (kClasses + key).c_str());
                }
            }
        }
    }

    void SetUp() override {
        forget_registrations();
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"tovimo-com-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
        log_ = folder_ + L"\\calls.log";
        pids_ = folder_ + L"\\servers.txt";
        DeleteFileW(log_.c_str());
        DeleteFileW(pids_.c_str());
        // The server program inherits these: Wine starts it from this process.
        SetEnvironmentVariableW(standin::kLogVariable, log_.c_str());
        SetEnvironmentVariableW(standin::kPidsVariable, pids_.c_str());
        SetEnvironmentVariableW(standin::kFailVariable, row().fail);
        SetEnvironmentVariableW(standin::kOpenVariable,
                                std::to_wstring(row().already_open).c_str());
        SetEnvironmentVariableW(standin::kLacksVariable, row().lacks);
        if (row().own_program_only && server() == Server::in_process) return;

        for (const auto& identity : standin::kIdentities) {
            for (const auto& prog_id : row().registered) {
                if (prog_id == identity.prog_id) register_as(identity);
            }
        }
        if (row().registration == Registration::no_server_running) {
            for (const auto& identity : standin::kIdentities) {
                if (identity.prog_id == row().registered.at(0)) start_users_program(identity);
            }
        }
    }

    // The program the user opened: running until the row is done with it.
    void start_users_program(const standin::Identity& identity) {
        const std::wstring stop_name =
            L"tovimo-standin-stop-" + std::to_wstring(GetCurrentProcessId());
        stop_ = CreateEventW(nullptr, TRUE, FALSE, stop_name.c_str());
        ASSERT_NE(stop_, nullptr);
        SetEnvironmentVariableW(standin::kStopVariable, stop_name.c_str());
        std::wstring command = L"\"" + folder_of_this_program() +
                               L"\\standin_office_server.exe\" " + identity.prog_id + L" " +
                               standin::kRunningArgument;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &process));
        CloseHandle(process.hThread);
        users_program_ = process.hProcess;
        // Running once its application stands in the running object table.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        bool up = false;
        for (int tries = 0; tries < 200 && !up; ++tries) {
            IUnknown* running = nullptr;
            up = SUCCEEDED(GetActiveObject(identity.clsid, nullptr, &running));
            if (up) running->Release();
            if (!up && WaitForSingleObject(users_program_, 50) != WAIT_TIMEOUT) break;
        }
        CoUninitialize();
        ASSERT_TRUE(up) << "the user's program did not come up";
    }

    // The user's program is still running after the print; then it is
    // closed, as the user would.
    void expect_users_program_left_running_then_stop() {
        if (!users_program_) return;
        EXPECT_EQ(WaitForSingleObject(users_program_, 0), WAIT_TIMEOUT)
            << "the print ended the user's program";
        SetEvent(stop_);
        EXPECT_EQ(WaitForSingleObject(users_program_, 60000), WAIT_OBJECT_0);
        CloseHandle(users_program_);
        users_program_ = nullptr;
    }

    // Waits for every server program the row started to end: a printer that
    // left the instance running would hang here, and the test fail.
    void expect_servers_ended() const {
        std::ifstream in(pids_.c_str());
        for (unsigned long pid = 0; in >> pid;) {
            HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
            if (process == nullptr) continue;  // ended already
            EXPECT_EQ(WaitForSingleObject(process, 60000), WAIT_OBJECT_0)
                << "the stand-in program " << pid << " is still running";
            CloseHandle(process);
        }
    }

    void TearDown() override {
        if (users_program_) {
            SetEvent(stop_);
            WaitForSingleObject(users_program_, 60000);
            CloseHandle(users_program_);
        }
        if (stop_) CloseHandle(stop_);
        forget_registrations();
        for (const wchar_t* name :
             {standin::kLogVariable, standin::kPidsVariable, standin::kFailVariable,
              standin::kOpenVariable, standin::kLacksVariable, standin::kStopVariable}) {
            SetEnvironmentVariableW(name, nullptr);
        }
        DeleteFileW(log_.c_str());
        DeleteFileW(pids_.c_str());
        RemoveDirectoryW(folder_.c_str());
    }

    std::vector<std::string> calls() const {
        std::ifstream in(log_.c_str(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return lines_of(text.str());
    }

  private:
    // The class registration as the installers of Excel and WPS write it,
    // where the row says. Wine's COM finds names and classes in the machine's
    // Software\Classes only, not in the user's.
    static inline const std::wstring kClasses = L"Software\\Classes\\";
    static inline const std::wstring kVersion = L".12";
    // A class of an uninstalled program: registered nowhere.
    static inline const std::wstring kGoneClass = L"{6C0D7A51-3A1E-4C52-9B1F-2E5D40A7C1FF}";

    void register_as(const standin::Identity& identity) const {
        auto set = [](HKEY root, const std::wstring& key, const wchar_t* name,
                      const std::wstring& value) {
            ASSERT_EQ(RegSetKeyValueW(root, key.c_str(), name, REG_SZ, value.c_str(),
                                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                      ERROR_SUCCESS);
        };
        const std::wstring folder = folder_of_this_program();
        const std::wstring prog_id = identity.prog_id;
        const std::wstring clsid_key = kClasses + L"CLSID\\" + identity.clsid_text;
        switch (row().registration) {
            case Registration::machine:
            case Registration::no_server:
            case Registration::no_server_running:
                set(HKEY_LOCAL_MACHINE, kClasses + prog_id + L"\\CLSID", nullptr,
                    identity.clsid_text);
                break;
            case Registration::user_name:
                set(HKEY_CURRENT_USER, kClasses + prog_id + L"\\CLSID", nullptr,
                    identity.clsid_text);
                break;
            case Registration::stale_machine_name:
                set(HKEY_LOCAL_MACHINE, kClasses + prog_id + L"\\CLSID", nullptr, kGoneClass);
                set(HKEY_CURRENT_USER, kClasses + prog_id + L"\\CLSID", nullptr,
                    identity.clsid_text);
                break;
            case Registration::user_name_through_cur_ver:
                set(HKEY_CURRENT_USER, kClasses + prog_id + L"\\CurVer", nullptr,
                    prog_id + kVersion);
                set(HKEY_CURRENT_USER, kClasses + prog_id + kVersion + L"\\CLSID", nullptr,
                    identity.clsid_text);
                break;
        }
        set(HKEY_LOCAL_MACHINE, clsid_key, nullptr, prog_id);
        if (row().registration == Registration::no_server ||
            row().registration == Registration::no_server_running) {
            return;
        }
        if (server() == Server::in_process) {
            set(HKEY_LOCAL_MACHINE, clsid_key + L"\\InprocServer32", nullptr,
                folder + L"\\standin_office.dll");
            set(HKEY_LOCAL_MACHINE, clsid_key + L"\\InprocServer32", L"ThreadingModel",
                L"Apartment");
        } else {
            set(HKEY_LOCAL_MACHINE, clsid_key + L"\\LocalServer32", nullptr,
                L"\"" + folder + L"\\standin_office_server.exe\" " + prog_id);
        }
    }

    HANDLE stop_ = nullptr;
    HANDLE users_program_ = nullptr;
    std::wstring folder_;
    std::wstring log_;
    std::wstring pids_;
};

// Each row checks t1 as the teacher sees it, and from the stand-in's log the
// exact calls with their arguments: on every path each object is released
// and an instance the printer started is quit. Where no program can be
// started or it fails before printing, the pages print without it, and t1
// says which way it printed.
TEST_P(ComPrinting, ShowsTheOutcomeInT1AndLeavesNoInstanceBehind) {
    if (row().own_program_only && server() == Server::in_process) GTEST_SKIP();
    ProgramState state;
    state.readyfor_print = "C:/数学题/10以内加法100题";
    state.print_sheets.resize(3);
    FakeTextBox t1;
    std::vector<std::size_t> printed_without_program;
    {
        ComPrinter printer(kStepLimit, [&](const std::vector<PrintedPage>& pages,
                                           const std::string& title, std::string& name) {
            EXPECT_EQ(title, "10以内加法100题");
            printed_without_program.push_back(pages.size());
            name = kFallbackPrinter;
            return Status::success();
        });
        daying(state, t1, printer);
    }
    expect_users_program_left_running_then_stop();
    expect_servers_ended();

    EXPECT_EQ(t1.text, with_windows_texts(kConfirmation + row().t1_after_confirmation));
    EXPECT_EQ(calls(), row().calls);
    // The pages themselves, all of them, only when the program printed nothing.
    const bool without_program = row().t1_after_confirmation.find("直接打印") != std::string::npos;
    EXPECT_EQ(printed_without_program,
              without_program ? std::vector<std::size_t>{3} : std::vector<std::size_t>{});
    for (const std::string& line : lines_of(t1.text)) {
        EXPECT_LE(display_columns(line), kStatusColumns) << line;
    }
}

// No spreadsheet program and no default printer: the print says the printer
// is missing, as it would with a program. Only where the prefix has no
// printer: a real one would print.
TEST(ComPrinterFallback, SaysThereIsNoDefaultPrinter) {
    DWORD size = 0;
    if (GetDefaultPrinterW(nullptr, &size) || size != 0) GTEST_SKIP() << "a printer is set up";
    ProgramState state;
    state.readyfor_print = "C:/数学题/10以内加法100题";
    state.print_sheets.resize(1);
    FakeTextBox t1;
    ComPrinter printer(kStepLimit);

    daying(state, t1, printer);

    EXPECT_EQ(t1.text, kConfirmation + "\n打印失败：没有默认打印机，请先添加一台打印机");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ComPrinting,
    ::testing::Combine(
        ::testing::Values(
            Row{"ExcelFirst",
                {kExcel, kKet, kEt},
                L"",
                0,
                kByExcel,
                join({started("Excel.Application"), kOpened, kPrinted, kQuit})},
            Row{"NothingRegistered", {}, L"", 0, kNoneInstalled, {}},
            Row{"OnlyWpsKet",
                {kKet},
                L"",
                0,
                kByWps,
                join({started("KET.Application"), kOpened, kPrinted, kQuit})},
            Row{"OnlyWpsEt",
                {kEt},
                L"",
                0,
                kByWps,
                join({started("ET.Application"), kOpened, kPrinted, kQuit})},
            // WPS that answers to Excel's name and lacks some of its members:
            // the print goes on without hiding or turning off dialogs.
            Row{"ExcelNameIsWpsWithoutDisplayAlerts",
                {kExcel},
                L"",
                0,
                kByExcel,
                join({started("Excel.Application"), kOpened, kPrinted, kQuit}),
                false,
                Registration::machine,
                L"DisplayAlerts"},
            Row{"ExcelNameIsWpsWithoutVisibleOrDisplayAlerts",
                {kExcel},
                L"",
                0,
                kByExcel,
                join({started("Excel.Application"), kOpened, kPrinted, kQuit}),
                false,
                Registration::machine,
                L"Visible DisplayAlerts"},
            // WPS registered for the user only: its class found in the registry.
            Row{"WpsNameForTheUserOnly",
                {kKet},
                L"",
                0,
                kByWps,
                join({started("KET.Application"), kOpened, kPrinted, kQuit}),
                true,
                Registration::user_name,
                L"DisplayAlerts"},
            Row{"WpsNameForTheUserOnlyThroughCurVer",
                {kEt},
                L"",
                0,
                kByWps,
                join({started("ET.Application"), kOpened, kPrinted, kQuit}),
                true,
                Registration::user_name_through_cur_ver,
                L"DisplayAlerts"},
            Row{"WpsNameForTheUserBesideAStaleMachineName",
                {kKet},
                L"",
                0,
                kByWps,
                join({started("KET.Application"), kOpened, kPrinted, kQuit}),
                true,
                Registration::stale_machine_name,
                L"DisplayAlerts"},
            // A class with no program to start: nothing Windows can start,
            // unless the user has it open.
            Row{"WpsClassWithoutProgram",
                {kKet},
                L"",
                0,
                kProgramFailed,
                {},
                true,
                Registration::no_server},
            Row{"WpsClassWithoutProgramOpenedByTheUser",
                {kKet},
                L"",
                0,
                kByWps,
                join({{"create KET.Application"}, kOpened, kPrinted, {"release Application"}}),
                true,
                Registration::no_server_running,
                L"DisplayAlerts"},
            Row{"WillNotStart", {kExcel}, L"create", 0, kProgramFailed, {}},
            Row{"ExcelWillNotStartWpsDoes",
                {kExcel, kKet},
                L"create Excel.Application",
                0,
                kByWps,
                join({started("KET.Application"), kOpened, kPrinted, kQuit})},
            Row{"FailsAtOpen",
                {kExcel},
                L"Open",
                0,
                kProgramFailed,
                join({started("Excel.Application"), kOpened, kQuit})},
            // A long description is cut so that the line still fits t1.
            Row{"FailsAtPrintOut",
                {kExcel},
                L"PrintOut",
                0,
                "\n打印失败：无法交给打印机（0x800A03EC：PrintOut "
                "方法无法完成：找不到打印机。请检…）",
                join({started("Excel.Application"), kOpened, kPrinted, kQuit})},
            Row{"FailsAtClose",
                {kExcel},
                L"Close",
                0,
                // The box's three lines: the way it printed joins the printing line.
                kPrinting + "，已由 Excel 打印\n打印后清理失败：无法关闭文件（0x80010108）",
                join({started("Excel.Application"), kOpened, kPrinted, kQuit})},
            Row{"FailsAtQuit",
                {kExcel},
                L"Quit",
                0,
                kPrinting + "，已由 Excel 打印\n打印后清理失败：无法退出 "
                           "Excel.Application（0x800706BA：{RPC_S_SERVER_UNAVAILABLE}）",
                join({started("Excel.Application"), kOpened, kPrinted, kQuit})},
            // A program that stops answering (a dialog nobody sees, a printer
            // driver that hangs) is given up after the limit and ended.
            Row{"HangsAtPrintOut",
                {kExcel},
                L"hang PrintOut",
                0,
                "\n打印失败：无法交给打印机（0x800705B4：20 秒内没有响应）",
                join({started("Excel.Application"), kOpened, {"Workbook.PrintOut()"}}),
                true},
            // The suite hands over the program the user has open, with their
            // workbooks: it is neither hidden nor quit, only the printed workbook
            // is closed.
            Row{"UsersOpenProgram",
                {kExcel},
                L"",
                2,
                kByExcel,
                join({{"create Excel.Application", "Application.Workbooks", "Workbooks.Count",
                       "release Workbooks"},
                      kOpened,
                      kPrinted,
                      {"release Application"}})}),
        ::testing::Values(Server::in_process, Server::own_program)),
    [](const ::testing::TestParamInfo<std::tuple<Row, Server>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Server::in_process ? "_InProcess" : "_OwnProgram");
    });

}  // namespace
}  // namespace tovimo
