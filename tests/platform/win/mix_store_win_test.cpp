// The mixes file on Windows, in a throw-away Wine prefix: under %APPDATA%
// whatever its characters, saved and read back, a damaged file kept aside, a
// read-only file not replaced.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/mix_store_file.hpp"

namespace tovimo {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class MixStoreWin : public ::testing::Test {
  protected:
    void SetUp() override {
        const wchar_t* old = _wgetenv(L"APPDATA");
        old_appdata_ = old != nullptr ? old : L"";
        std::error_code error;
        fs::remove_all(appdata_, error);
        ASSERT_TRUE(fs::create_directories(appdata_));
        ASSERT_EQ(_wputenv_s(L"APPDATA", appdata_.c_str()), 0);
    }
    void TearDown() override {
        _wputenv_s(L"APPDATA", old_appdata_.c_str());
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(appdata_, error))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(appdata_, error);
    }

    const fs::path appdata_ = L"C:\\tovimo测试\\用户 数据";
    std::wstring old_appdata_;
    const std::vector<Mix> mixes_ = {{"周测", {{"in10_jia", 80}, {"in20_jia", 20}}, true},
                                     {"复习", {{"in10_tiankongti", 50}}, false}};
};

TEST_F(MixStoreWin, IsKeptUnderAppDataAndComesBack) {
    EXPECT_EQ(mixes_file(), appdata_ / L"Tovimo" / L"mixes.json");
    MixStoreFile store(mixes_file());
    EXPECT_TRUE(store.load().mixes.empty());
    const Status saved = store.save(mixes_);
    ASSERT_TRUE(saved.ok()) << saved.message();
    EXPECT_THAT(read_file(appdata_ / L"Tovimo" / L"mixes.json"), HasSubstr("\"周测\""));
    const LoadedMixes loaded = MixStoreFile(mixes_file()).load();
    ASSERT_EQ(loaded.mixes.size(), 2u);
    EXPECT_EQ(loaded.mixes[0].name, "周测");
    EXPECT_EQ(loaded.mixes[0].parts[1].type_key, "in20_jia");
    EXPECT_FALSE(loaded.mixes[1].shuffled);
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(appdata_ / L"Tovimo"))
        names.push_back(entry.path().filename().wstring());
    EXPECT_EQ(names, std::vector<std::wstring>{L"mixes.json"}) << "no temporary file left";
}

TEST_F(MixStoreWin, ADamagedFileIsKeptAside) {
    fs::create_directories(appdata_ / L"Tovimo");
    std::ofstream(appdata_ / L"Tovimo" / L"mixes.json", std::ios::binary) << "{ \"mixes\": [";
    MixStoreFile store(mixes_file());
    const LoadedMixes loaded = store.load();
    EXPECT_TRUE(loaded.mixes.empty());
    EXPECT_THAT(loaded.notice, HasSubstr("mixes.json.damaged-"));
    EXPECT_FALSE(fs::exists(appdata_ / L"Tovimo" / L"mixes.json"));
    ASSERT_TRUE(store.save(mixes_).ok());
    EXPECT_EQ(MixStoreFile(mixes_file()).load().mixes.size(), 2u);
}

TEST_F(MixStoreWin, AReadOnlyFileIsNotReplaced) {
    MixStoreFile store(mixes_file());
    ASSERT_TRUE(store.save(mixes_).ok());
    const fs::path file = appdata_ / L"Tovimo" / L"mixes.json";
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(store.save({}).ok());
    EXPECT_EQ(MixStoreFile(mixes_file()).load().mixes.size(), 2u);
}

}  // namespace
}  // namespace tovimo
