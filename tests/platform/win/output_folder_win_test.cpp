// The output folder on Windows, in a throw-away Wine prefix: "C:/数学题" lands
// on drive C under its exact name whatever the ANSI code page, and a folder
// that cannot be made is reported with the system's reason.
#include "platform/win/output_folder_win.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/output_folder.hpp"
#include "platform/win/win_text.hpp"

namespace tovimo {
namespace {

// The names of the entries in a folder, as the system lists them.
std::vector<std::wstring> entries(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

bool is_folder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A scratch folder on drive C, removed with what it holds.
class ScratchFolder : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr)); }
    void TearDown() override { remove_tree(root_); }

    static void remove_tree(const std::wstring& path) {
        for (const std::wstring& name : entries(path)) {
            const std::wstring child = path + L"\\" + name;
            if (is_folder(child)) {
                remove_tree(child);
            } else {
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        }
        RemoveDirectoryW(path.c_str());
    }

    const std::string root_utf8_ = "C:/tovimo测试";
    const std::wstring root_ = L"C:\\tovimo测试";
};

TEST(OutputFolderWin, PathsAreTheTextAsWritten) {
    EXPECT_EQ(real_path(kOutputFolderText).wstring(), L"C:/数学题");
    EXPECT_EQ(workbook_file("C:/数学题/10以内加法100题").wstring(),
              L"C:/数学题/10以内加法100题.xlsx");
}

TEST(OutputFolderWin, StartUpMakesTheFolderOnDriveCUnderItsExactName) {
    ASSERT_TRUE(ensure_output_folder());
    EXPECT_TRUE(is_folder(L"C:\\数学题"));
    const std::vector<std::wstring> on_c = entries(L"C:");
    EXPECT_NE(std::find(on_c.begin(), on_c.end(), L"数学题"), on_c.end());
    // A second start changes nothing.
    EXPECT_TRUE(ensure_output_folder());
}

TEST_F(ScratchFolder, MakesMissingParents) {
    ASSERT_TRUE(win::ensure_folder(root_utf8_ + "/一/二/数学题"));
    EXPECT_TRUE(is_folder(root_ + L"\\一\\二\\数学题"));
}

TEST_F(ScratchFolder, LeavesAFileStandingAtThePathAlone) {
    const std::wstring file = root_ + L"\\数学题";
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    EXPECT_TRUE(win::ensure_folder(root_utf8_ + "/数学题"));
    EXPECT_FALSE(is_folder(file));
}

TEST_F(ScratchFolder, AFileInTheWayIsReportedWithTheSystemsReason) {
    const std::wstring file = root_ + L"\\挡路";
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    const std::string folder = root_utf8_ + "/挡路/数学题";
    const Status status = win::ensure_folder(folder);
    ASSERT_FALSE(status);
    const std::string head = "无法创建输出文件夹 " + folder + "：";
    ASSERT_TRUE(status.message().starts_with(head)) << status.message();
    EXPECT_GT(status.message().size(), head.size()) << "no reason given";
}

TEST(WinText, Utf8AndUtf16RoundTrip) {
    const std::string text = "10以内加法（1位数）: \"C:/数学题\" 𝟙";
    EXPECT_EQ(win::narrow(win::widen(text)), text);
    EXPECT_EQ(win::widen("数学题"), L"数学题");
    EXPECT_EQ(win::widen(""), L"");
}

TEST(WinText, SystemMessageHasNoTrailingLineBreak) {
    const std::string message = win::system_message(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(message.empty());
    EXPECT_NE(message.back(), '\n');
    EXPECT_EQ(win::system_message(0xFFFFFFF0u), "错误 4294967280");
}

}  // namespace
}  // namespace tovimo
