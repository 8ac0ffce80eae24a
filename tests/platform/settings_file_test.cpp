// The window's choices in settings.json: saved and read back, a damaged or
// unreadable file kept aside and said, a newer version's fields kept, a
// configuration folder that cannot be written said, the mode kept.
#include "platform/settings_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "fakes.hpp"
#include "platform/mix_store_file.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Binary mode gives the bytes back unchanged. A file that cannot be opened reads as empty text,
// the same as an empty file.
std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The unnamed stream closes at the end of the statement, so the text is in the file before the
// next step loads it. Content already there is replaced.
void write_file(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Local date as in the name of a file kept aside: 4 + 1 + 2 + 1 + 2 = 10 characters and the
// terminator, within the 16 of the buffer.
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// Permission bits do not hold back the superuser, so tests that rely on a 0555 folder ask this
// first and skip.
bool root() { return ::geteuid() == 0; }

// The width is taken from display_columns, not from the byte length: a Chinese character is three
// bytes in UTF-8.
void expect_fits_the_status_box(const std::string& notice) {
    const auto lines = testing::lines_of(notice);
    EXPECT_LE(lines.size(), 3u) << notice;
    for (const std::string& line : lines) EXPECT_LE(display_columns(line), kStatusColumns) << line;
}

// Gives each test a temporary folder of its own. Only top_ exists after SetUp; folder_ and file_
// are just paths, so a test either makes the folder itself or leaves that to the first save.
class SettingsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tovimo-settings-XXXXXX").string();
        // mkdtemp replaces the six X in place, so pattern must be writable and holds the real
        // folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        top_ = pattern;
        folder_ = top_ / "tovimo";
        file_ = folder_ / "settings.json";
    }
    void TearDown() override {
        std::error_code ec;
        // Entries of a folder left at 0555 cannot be removed, so the owner's rights are added back
        // before remove_all. The iterator does not yield top_ itself, which is why it gets its own
        // call.
        for (const auto& entry : fs::recursive_directory_iterator(top_, ec))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(top_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(top_, ec);
    }
    // Loads through a new object each time, so the values come from the disk and not from what a
    // saving object still holds.
    LoadedSettings reload() { return SettingsFile(file_).load(); }

    fs::path top_, folder_, file_;
    // Includes a choice of 0, which must come back as a stored value and not vanish as if unset.
    const SettingValues chosen_ = {{"yemian", 2}, {"zhangshu", 30}, {"chu0", 0}, {"chuti_50", 1},
                                   {"daan", 1},   {"buchongfu", 1}, {"pdf", 1}};
};

TEST_F(SettingsFileTest, NoFileYetIsTheDefaultsAndNothingIsMade) {
    const LoadedSettings loaded = reload();
    EXPECT_TRUE(loaded.values.empty());
    EXPECT_TRUE(loaded.notice.empty());
    EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(SettingsFileTest, SavedChoicesComeBackAtTheNextStartThroughChanges) {
    SettingsFile file(file_);
    file.load();
    // The second save runs only when the first has failed, to supply the message.
    ASSERT_TRUE(file.save(chosen_)) << file.save(chosen_).message();
    EXPECT_EQ(reload().values, chosen_);
    SettingValues changed = chosen_;
    changed["pdf"] = 0;
    changed["zhangshu"] = 1;
    ASSERT_TRUE(file.save(changed));
    EXPECT_EQ(reload().values, changed);
    // Plain JSON, nothing beside it but the file.
    const nlohmann::json json = nlohmann::json::parse(read_file(file_));
    EXPECT_EQ(json["zhangshu"], 1);
    // A temporary file left behind by a save would make this 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(SettingsFileTest, AReplacedFileKeepsItsMode) {
    SettingsFile file(file_);
    ASSERT_TRUE(file.save(chosen_));
    ::chmod(file_.c_str(), 0640);
    ASSERT_TRUE(file.save({{"pdf", 0}}));
    struct stat st {};
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    // The mask drops the file type bits: a regular file's 0100640 compares as 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(SettingsFileTest, ANewerVersionsFieldsSurviveASave) {
    fs::create_directories(folder_);
    write_file(file_,
               R"({"format": 2, "zhangshu": 5, "lianxi": 2, "zuoye": {"on": true}, "pdf": 1})");
    SettingsFile file(file_);
    const LoadedSettings loaded = file.load();
    EXPECT_TRUE(loaded.notice.empty());
    // Fields the program does not know are left out of the values without a notice, yet the save
    // below must carry them over, the nested object included.
    EXPECT_EQ(loaded.values, (SettingValues{{"zhangshu", 5}, {"pdf", 1}}));
    ASSERT_TRUE(file.save({{"zhangshu", 10}, {"pdf", 0}}));
    const nlohmann::json json = nlohmann::json::parse(read_file(file_));
    EXPECT_EQ(json["format"], 2);
    EXPECT_EQ(json["zhangshu"], 10);
    EXPECT_EQ(json["pdf"], 0);
    EXPECT_EQ(json["lianxi"], 2);
    EXPECT_EQ(json["zuoye"]["on"], true);
}

struct DamagedRow {
    const char* name;
    // A std::string and not a C string, since one row contains a zero byte.
    std::string text;
    friend void PrintTo(const DamagedRow& row, std::ostream* out) { *out << row.name; }
};

class DamagedSettings : public SettingsFileTest,
                        public ::testing::WithParamInterface<DamagedRow> {};

TEST_P(DamagedSettings, IsKeptAsideAndSaidOnceAndTheWindowStartsFromTheDefaults) {
    fs::create_directories(folder_);
    write_file(file_, GetParam().text);
    SettingsFile file(file_);
    const LoadedSettings loaded = file.load();
    EXPECT_TRUE(loaded.values.empty());
    const fs::path aside = folder_ / ("settings.json.damaged-" + today());
    EXPECT_EQ(read_file(aside), GetParam().text);
    // The damaged file was renamed, not copied, which leaves its name free for the next save.
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_THAT(loaded.notice, HasSubstr("内容已损坏"));
    EXPECT_THAT(loaded.notice, HasSubstr(aside.filename().string()));
    EXPECT_THAT(loaded.notice, HasSubstr("本次从默认设置开始"));
    expect_fits_the_status_box(loaded.notice);
    // The next save writes a new file; the damaged one stays.
    ASSERT_TRUE(file.save({{"daan", 1}}));
    EXPECT_EQ(reload().values, (SettingValues{{"daan", 1}}));
    EXPECT_EQ(read_file(aside), GetParam().text);
    EXPECT_TRUE(reload().notice.empty());
}

// The rows cover text that ends inside a key, valid JSON of the wrong kind, no text at all, and
// raw bytes. The explicit length 4 keeps the zero byte and the one after it.
INSTANTIATE_TEST_SUITE_P(Rows, DamagedSettings,
                         ::testing::Values(DamagedRow{"CutShort", R"({"zhangshu": 5, "pd)"},
                                           DamagedRow{"NotAnObject", "[1, 2, 3]"},
                                           DamagedRow{"Empty", ""},
                                           DamagedRow{"NotText", std::string("\xff\xfe\0\x01", 4)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, AReadOnlyConfigFolderIsSaidAndTheFileStaysAsItWas) {
    if (root()) GTEST_SKIP() << "root may write a read-only folder; the run as nobody covers this";
    SettingsFile file(file_);
    ASSERT_TRUE(file.save(chosen_));
    const std::string before = read_file(file_);
    ::chmod(folder_.c_str(), 0555);
    const Status saved = file.save({{"pdf", 0}});
    ::chmod(folder_.c_str(), 0755);
    // The mode is put back before this check, because a failed ASSERT leaves the test at once.
    ASSERT_FALSE(saved);
    EXPECT_THAT(saved.message(), HasSubstr("无法保存 " + file_.generic_string()));
    EXPECT_EQ(read_file(file_), before);
    EXPECT_THAT(settings_not_saved(saved), HasSubstr("设置没有保存"));
}

TEST_F(SettingsFileTest, AConfigFolderThatCannotBeMadeIsSaid) {
    fs::create_directories(top_);
    // A plain file standing under the folder's name blocks its creation for root too, so this test
    // needs no skip.
    write_file(folder_, "not a folder");
    SettingsFile file(file_);
    const Status saved = file.save(chosen_);
    ASSERT_FALSE(saved);
    EXPECT_THAT(saved.message(), HasSubstr("无法创建文件夹"));
    EXPECT_EQ(read_file(folder_), "not a folder");
}

TEST_F(SettingsFileTest, ADamagedFileThatCannotBeMovedIsNeverWrittenOver) {
    if (root()) GTEST_SKIP() << "root may write a read-only folder; the run as nobody covers this";
    fs::create_directories(folder_);
    write_file(file_, "{damaged");
    ::chmod(folder_.c_str(), 0555);
    SettingsFile file(file_);
    const LoadedSettings loaded = file.load();
    ::chmod(folder_.c_str(), 0755);
    EXPECT_THAT(loaded.notice, HasSubstr("也无法改名"));
    expect_fits_the_status_box(loaded.notice);
    // The folder is writable again by now, so the refusal comes from the damaged file that could
    // not be moved and not from the permissions.
    EXPECT_FALSE(file.save(chosen_));
    EXPECT_EQ(read_file(file_), "{damaged");
}

TEST(SettingsFileFolder, LiesBesideTheMixes) {
    EXPECT_EQ(settings_file().parent_path(), mixes_file().parent_path());
    EXPECT_EQ(settings_file().filename(), "settings.json");
}

}  // namespace
}  // namespace tovimo
