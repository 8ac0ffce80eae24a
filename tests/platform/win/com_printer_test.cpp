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

namespace tovimo {
namespace {

using testing::FakeTextBox;
namespace standin = tovimo::standin;

const std::string kConfirmation = "已生成文件 C:/数学题/10以内加法100题 (保存在C盘数学题文件夹内)";
const std::string kPrinting = "\n文件打印中...（每一张题目都不一样）";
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

// Columns a line takes in t1's fixed-width font: Chinese characters take two.
int columns(const std::string& line) {
    int width = 0;
    for (unsigned char c : line) {
        if (c < 0x80) {
            ++width;
        } else if (c >= 0xE0) {
            width += 2;  // lead byte of a three- or four-byte character
        } else if (c >= 0xC0) {
            ++width;
        }
    }
    return width;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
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

struct Row {
    const char* name;
    std::vector<std::wstring> registered;  // identifiers the stand-in is registered under
    const wchar_t* fail;                   // the step the stand-in fails at, or ""
    int already_open;                      // workbooks the program holds when it comes
    std::string t1_after_confirmation;
    std::vector<std::string> calls;  // the stand-in's log, in order
    bool own_program_only = false;   // a hang would hang the printer's own thread in process
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// How the stand-in runs: in the printer's process, or as a program of its
// own the way Excel and WPS do, its calls then crossing processes.
enum class Server { in_process, own_program };

class ComPrinting : public ::testing::TestWithParam<std::tuple<Row, Server>> {
  protected:
    const Row& row() const { return std::get<0>(GetParam()); }
    Server server() const { return std::get<1>(GetParam()); }

    void SetUp() override {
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

        for (const auto& identity : standin::kIdentities) {
            for (const auto& prog_id : row().registered) {
                if (prog_id == identity.prog_id) register_as(identity);
            }
        }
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
        for (const auto& identity : standin::kIdentities) {
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kClasses + identity.prog_id).c_str());
            RegDeleteTreeW(HKEY_LOCAL_MACHINE,
                           (kClasses + L"CLSID\\" + identity.clsid_text).c_str());
        }
        for (const wchar_t* name : {standin::kLogVariable, standin::kPidsVariable,
                                    standin::kFailVariable, standin::kOpenVariable}) {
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
    // The class registration as the installers of Excel and WPS write it.
    // Machine-wide, in this private prefix: Wine looks classes up there only,
    // not in the user's Software\Classes.
    static inline const std::wstring kClasses = L"Software\\Classes\\";

    void register_as(const standin::Identity& identity) const {
        auto set = [](const std::wstring& key, const wchar_t* name, const std::wstring& value) {
            ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, REG_SZ, value.c_str(),
                                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                      ERROR_SUCCESS);
        };
        const std::wstring folder = folder_of_this_program();
        const std::wstring clsid_key = kClasses + L"CLSID\\" + identity.clsid_text;
        set(kClasses + identity.prog_id + L"\\CLSID", nullptr, identity.clsid_text);
        if (server() == Server::in_process) {
            set(clsid_key + L"\\InprocServer32", nullptr, folder + L"\\standin_office.dll");
            set(clsid_key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
        } else {
            set(clsid_key + L"\\LocalServer32", nullptr,
                L"\"" + folder + L"\\standin_office_server.exe\" " + identity.prog_id);
        }
    }

    std::wstring folder_;
    std::wstring log_;
    std::wstring pids_;
};

// Each row checks t1 as the teacher sees it, and from the stand-in's log the
// exact calls with their arguments: on every path each object is released
// and an instance the printer started is quit.
TEST_P(ComPrinting, ShowsTheOutcomeInT1AndLeavesNoInstanceBehind) {
    if (row().own_program_only && server() == Server::in_process) GTEST_SKIP();
    ProgramState state;
    state.readyfor_print = "C:/数学题/10以内加法100题";
    FakeTextBox t1;
    {
        ComPrinter printer(kStepLimit);
        daying(state, t1, printer);
    }
    expect_servers_ended();

    EXPECT_EQ(t1.text, with_windows_texts(kConfirmation + row().t1_after_confirmation));
    EXPECT_EQ(calls(), row().calls);
    for (const std::string& line : lines_of(t1.text)) {
        EXPECT_LE(columns(line), 90) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ComPrinting,
    ::testing::Combine(
        ::testing::Values(
            Row{"ExcelFirst",
                {kExcel, kKet, kEt},
                L"",
                0,
                kPrinting,
                join({started("Excel.Application"), kOpened, kPrinted, kQuit})},
            Row{"NothingRegistered",
                {},
                L"",
                0,
                "\n打印失败：找不到 WPS 或 Office（没有 Excel.Application、KET.Application、"
                "ET.Application）",
                {}},
            Row{"OnlyWpsKet",
                {kKet},
                L"",
                0,
                kPrinting,
                join({started("KET.Application"), kOpened, kPrinted, kQuit})},
            Row{"OnlyWpsEt",
                {kEt},
                L"",
                0,
                kPrinting,
                join({started("ET.Application"), kOpened, kPrinted, kQuit})},
            Row{"WillNotStart",
                {kExcel},
                L"create",
                0,
                "\n打印失败：无法启动 Excel.Application（0x80080005）",
                {}},
            Row{"ExcelWillNotStartWpsDoes",
                {kExcel, kKet},
                L"create Excel.Application",
                0,
                kPrinting,
                join({started("KET.Application"), kOpened, kPrinted, kQuit})},
            Row{"FailsAtOpen",
                {kExcel},
                L"Open",
                0,
                "\n打印失败：无法打开文件（0x800A03EC：无法找到文件）",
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
                kPrinting + "\n打印后清理失败：无法关闭文件（0x80010108）",
                join({started("Excel.Application"), kOpened, kPrinted, kQuit})},
            Row{"FailsAtQuit",
                {kExcel},
                L"Quit",
                0,
                kPrinting + "\n打印后清理失败：无法退出 "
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
                kPrinting,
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
