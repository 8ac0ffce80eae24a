// The teacher's mixes in their file: saved, read back at the next start,
// changed and deleted; a damaged or unreadable file kept aside and said once;
// a folder that cannot be written; a file from a newer version kept as it is.
#include "platform/mix_store_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "fakes.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

bool root() { return ::geteuid() == 0; }

// What a teacher sees of a mix: name, order flag and parts.
std::string shown(const std::vector<Mix>& mixes) {
    std::string out;
    for (const Mix& mix : mixes) {
        out += mix.name + (mix.shuffled ? " shuffled:" : " in order:");
        for (const MixPart& part : mix.parts)
            out += " " + part.type_key + "=" + std::to_string(part.count);
        out += "\n";
    }
    return out;
}

void expect_fits_the_status_box(const std::string& notice) {
    const auto lines = testing::lines_of(notice);
    EXPECT_LE(lines.size(), 3u) << notice;
    for (const std::string& line : lines) EXPECT_LE(display_columns(line), kStatusColumns) << line;
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class MixStoreFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tovimo-mixes-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        top_ = pattern;
        folder_ = top_ / "tovimo";
        file_ = folder_ / "mixes.json";
    }
    void TearDown() override {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(top_, ec))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(top_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(top_, ec);
    }

    // The next start's view of the file.
    LoadedMixes reload() { return MixStoreFile(file_).load(); }

    fs::path top_, folder_, file_;
    const std::vector<Mix> two_ = {
        {"周测", {{"in10_jia", 80}, {"in20_jia", 20}}, true},
        {"复习（上）", {{"in10_tiankongti", 25}, {"in100_lianjia", 25}}, false},
    };
};

TEST_F(MixStoreFileTest, NoFileYetIsAnEmptyPageAndNothingIsMade) {
    const LoadedMixes loaded = reload();
    EXPECT_TRUE(loaded.mixes.empty());
    EXPECT_EQ(loaded.notice, "");
    EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(MixStoreFileTest, SavedMixesComeBackAtTheNextStartThroughChangesAndDeletions) {
    MixStoreFile store(file_);
    ASSERT_TRUE(store.load().mixes.empty());
    ASSERT_TRUE(store.save(two_).ok());
    EXPECT_EQ(shown(reload().mixes), shown(two_));

    std::vector<Mix> changed = two_;
    changed[0].name = "第二周";
    changed[0].parts = {{"in20_jinweijia", 50}, {"in20_tuiweijian", 50}};
    changed[1].shuffled = true;
    changed.push_back({"新的", {{"in100_tiankongti_2", 50}}, true});
    ASSERT_TRUE(store.save(changed).ok());
    EXPECT_EQ(shown(reload().mixes), shown(changed));

    changed.erase(changed.begin());
    ASSERT_TRUE(store.save(changed).ok());
    EXPECT_EQ(shown(reload().mixes), shown(changed));

    ASSERT_TRUE(store.save({}).ok());
    const LoadedMixes none = reload();
    EXPECT_TRUE(none.mixes.empty());
    EXPECT_EQ(none.notice, "");
    EXPECT_EQ(names_in(folder_), std::vector<std::string>{"mixes.json"})
        << "no temporary file left";
}

TEST_F(MixStoreFileTest, TheFileIsPlainJsonAndKeepsItsMode) {
    MixStoreFile store(file_);
    ASSERT_TRUE(store.save(two_).ok());
    const auto json = nlohmann::json::parse(read_file(file_));
    EXPECT_EQ(json["format"], 1);
    EXPECT_EQ(json["mixes"][1]["name"], "复习（上）");
    EXPECT_EQ(json["mixes"][1]["shuffled"], false);
    EXPECT_EQ(json["mixes"][0]["parts"][0], (nlohmann::json{{"type", "in10_jia"}, {"count", 80}}));

    ::chmod(file_.c_str(), 0640);
    ASSERT_TRUE(store.save(two_).ok());
    struct stat after {};
    ASSERT_EQ(::stat(file_.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

TEST_F(MixStoreFileTest, AFileFromANewerVersionIsKeptAsItIs) {
    fs::create_directories(folder_);
    const std::string newer = R"({
  "format": 2,
  "theme": {"colour": "blue"},
  "mixes": [
    {"name": "新题型", "shuffled": true, "colour": "red",
     "parts": [{"type": "in10_jia", "count": 50},
               {"type": "in1000_jia", "count": 50, "level": 3}]},
    {"name": "旧的", "shuffled": false, "parts": [{"type": "in20_jia", "count": 100}]}
  ]
})";
    write_file(file_, newer);
    MixStoreFile store(file_);
    LoadedMixes loaded = store.load();
    EXPECT_EQ(loaded.notice, "");
    ASSERT_EQ(loaded.mixes.size(), 2u);
    const MixPart* unknown = unknown_part(loaded.mixes[0]);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->type_key, "in1000_jia");

    // The editor changes the other mix and adds one; the newer parts stay.
    loaded.mixes[1].parts[0].count = 50;
    loaded.mixes[1].parts.push_back({"in10_jia", 50});
    loaded.mixes.push_back({"加的", {{"in10_jian", 100}}, true});
    ASSERT_TRUE(store.save(loaded.mixes).ok());

    const auto json = nlohmann::json::parse(read_file(file_));
    const auto original = nlohmann::json::parse(newer);
    EXPECT_EQ(json["format"], 2);
    EXPECT_EQ(json["theme"], original["theme"]);
    EXPECT_EQ(json["mixes"][0], original["mixes"][0]) << "the mix of a newer type, as it was";
    EXPECT_EQ(json["mixes"].size(), 3u);
    EXPECT_EQ(shown(reload().mixes), shown(loaded.mixes));
}

struct DamagedRow {
    const char* name;
    std::string content;
};

// `levels` arrays one inside the other, as a field's value.
std::string nested(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// A valid mixes file with an unknown field at `where`: "top", "mix" or "part".
std::string deep_in(const std::string& where, std::size_t levels) {
    const std::string deep = "\"deep\": " + nested(levels);
    const std::string part = "{\"type\": \"in10_jia\", \"count\": 50" +
                             (where == "part" ? ", " + deep : std::string()) + "}";
    const std::string mix = "{\"name\": \"a\", \"parts\": [" + part + "]" +
                            (where == "mix" ? ", " + deep : std::string()) + "}";
    return "{\"format\": 1, \"mixes\": [" + mix + "]" +
           (where == "top" ? ", " + deep : std::string()) + "}";
}
void PrintTo(const DamagedRow& row, std::ostream* os) { *os << row.name; }

class DamagedFile : public MixStoreFileTest, public ::testing::WithParamInterface<DamagedRow> {};

TEST_P(DamagedFile, IsKeptAsideAndSaidOnceAndThePageStartsEmpty) {
    fs::create_directories(folder_);
    write_file(file_, GetParam().content);
    MixStoreFile store(file_);
    const LoadedMixes loaded = store.load();
    EXPECT_TRUE(loaded.mixes.empty());
    const std::string aside = "mixes.json.damaged-" + today();
    EXPECT_THAT(loaded.notice, HasSubstr(aside));
    EXPECT_THAT(loaded.notice, HasSubstr("自选组合页先从空白开始"));
    expect_fits_the_status_box(loaded.notice);
    EXPECT_EQ(read_file(folder_ / aside), GetParam().content) << "kept byte for byte";
    EXPECT_FALSE(fs::exists(file_));

    // Said once: the next start finds no damaged file; a save leaves it aside.
    ASSERT_TRUE(store.save({{"新的", {{"in10_jia", 100}}, true}}).ok());
    EXPECT_EQ(reload().notice, "");
    EXPECT_EQ(read_file(folder_ / aside), GetParam().content);

    // A second damaged file on the same day gets a name of its own.
    write_file(file_, GetParam().content);
    EXPECT_THAT(reload().notice, HasSubstr(aside + "-2"));
    EXPECT_EQ(read_file(folder_ / (aside + "-2")), GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedFile,
    ::testing::Values(
        DamagedRow{"Empty", ""}, DamagedRow{"NotJson", "周测 in10_jia 80"},
        DamagedRow{"CutShort", R"({"format": 1, "mixes": [{"name": "周)"},
        DamagedRow{"NotAnObject", "[1, 2]"}, DamagedRow{"MixesNotAList", R"({"mixes": "周测"})"},
        DamagedRow{"NoName", R"({"mixes": [{"parts": []}]})"},
        DamagedRow{"CountAsText",
                   R"({"mixes": [{"name": "a", "parts": [{"type": "in10_jia", "count": "80"}]}]})"},
        DamagedRow{"CountTooBig",
                   R"({"mixes": [{"name": "a", "parts": [{"type": "in10_jia", "count": 1e99}]}]})"},
        DamagedRow{"BrokenUtf8", "{\"mixes\": [{\"name\": \"\xE5\x91\", \"parts\": []}]}"},
        DamagedRow{"Binary", std::string("\0\x01\x02PK\x03\x04", 7)},
        // Nesting past the limit of 64, where a newer version's field could
        // stand, and the audit's 70 000 levels.
        DamagedRow{"DeepAtTheTop", deep_in("top", 70000)},
        DamagedRow{"DeepInAMix", deep_in("mix", 70000)},
        DamagedRow{"DeepInAPart", deep_in("part", 70000)},
        DamagedRow{"JustPastTheLimit", deep_in("top", 64)},
        DamagedRow{"HugeNumber",
                   R"({"mixes": [{"name": "a", "parts": [{"type": "in10_jia", "count": )" +
                       std::string(5000, '9') + "}]}]}"},
        DamagedRow{"NotUtf8InAKnownField", "{\"mixes\": [], \"x\": \"\xFF\xFE\"}"},
        DamagedRow{"TwentyMegabytes",
                   R"({"mixes": [], "padding": ")" + std::string(20 * 1024 * 1024, 'x') + "\"}"}),
    [](const auto& info) { return std::string(info.param.name); });

// Nesting within the limit is a newer version's field like any other: read,
// and kept as it was when the file is saved again.
TEST_F(MixStoreFileTest, NestingWithinTheLimitIsReadAndKept) {
    fs::create_directories(folder_);
    write_file(file_, deep_in("part", 50));
    MixStoreFile store(file_);
    const LoadedMixes loaded = store.load();
    EXPECT_EQ(loaded.notice, "");
    ASSERT_EQ(loaded.mixes.size(), 1u);
    ASSERT_TRUE(store.save(loaded.mixes).ok());
    const auto json = nlohmann::json::parse(read_file(file_));
    EXPECT_EQ(json["mixes"][0]["parts"][0]["deep"], nlohmann::json::parse(nested(50)));
}

TEST_F(MixStoreFileTest, AFolderInTheFilesPlaceIsKeptAsideToo) {
    fs::create_directories(file_ / "inside");
    const LoadedMixes loaded = reload();
    EXPECT_TRUE(loaded.mixes.empty());
    EXPECT_THAT(loaded.notice, HasSubstr("不是一个文件"));
    EXPECT_TRUE(fs::is_directory(folder_ / ("mixes.json.damaged-" + today()) / "inside"));
}

TEST_F(MixStoreFileTest, AnUnreadableFileIsKeptAsideAsADamagedOne) {
    if (root()) GTEST_SKIP() << "root reads every file; the run as nobody covers this";
    MixStoreFile store(file_);
    ASSERT_TRUE(store.save(two_).ok());
    const std::string content = read_file(file_);
    ::chmod(file_.c_str(), 0);
    const LoadedMixes loaded = reload();
    EXPECT_TRUE(loaded.mixes.empty());
    EXPECT_THAT(loaded.notice, HasSubstr("mixes.json.damaged-" + today()));
    const fs::path aside = folder_ / ("mixes.json.damaged-" + today());
    ::chmod(aside.c_str(), 0600);
    EXPECT_EQ(read_file(aside), content);
}

// Damaged, and the folder keeps it from being moved: it stays exactly as it
// is, t1 says so, and no save writes over it.
TEST_F(MixStoreFileTest, ADamagedFileThatCannotBeMovedIsNeverWrittenOver) {
    if (root()) GTEST_SKIP() << "root may write a read-only folder; the run as nobody covers this";
    fs::create_directories(folder_);
    write_file(file_, "{ damaged");
    ::chmod(folder_.c_str(), 0555);
    MixStoreFile store(file_);
    const LoadedMixes loaded = store.load();
    EXPECT_TRUE(loaded.mixes.empty());
    EXPECT_THAT(loaded.notice, HasSubstr("也无法改名"));
    EXPECT_THAT(loaded.notice, HasSubstr("本次新建的组合不会保存"));
    expect_fits_the_status_box(loaded.notice);
    ::chmod(folder_.c_str(), 0755);  // even where it could now be written
    const Status saved = store.save(two_);
    EXPECT_FALSE(saved.ok());
    EXPECT_THAT(saved.message(), HasSubstr("为免覆盖它"));
    EXPECT_EQ(read_file(file_), "{ damaged");
}

TEST_F(MixStoreFileTest, AFolderThatCannotBeMadeIsSaidAndNothingChanges) {
    write_file(folder_, "a file where the folder should be");
    MixStoreFile store(file_);
    const Status saved = store.save(two_);
    EXPECT_FALSE(saved.ok());
    EXPECT_THAT(saved.message(), StartsWith("无法创建文件夹 " + folder_.string() + "："));
    EXPECT_EQ(read_file(folder_), "a file where the folder should be");
}

TEST_F(MixStoreFileTest, AFolderThatCannotBeWrittenKeepsTheEarlierFile) {
    if (root()) GTEST_SKIP() << "root may write a read-only folder; the run as nobody covers this";
    MixStoreFile store(file_);
    ASSERT_TRUE(store.save(two_).ok());
    const std::string before = read_file(file_);
    ::chmod(folder_.c_str(), 0555);
    const Status saved = store.save({});
    EXPECT_FALSE(saved.ok());
    EXPECT_THAT(saved.message(), StartsWith("无法保存 " + file_.string() + "："));
    EXPECT_EQ(read_file(file_), before);
    EXPECT_EQ(names_in(folder_), std::vector<std::string>{"mixes.json"});
    EXPECT_EQ(shown(reload().mixes), shown(two_));
}

TEST_F(MixStoreFileTest, AReadOnlyFileIsNotReplaced) {
    MixStoreFile store(file_);
    ASSERT_TRUE(store.save(two_).ok());
    ::chmod(file_.c_str(), 0444);
    const Status saved = store.save({});
    EXPECT_FALSE(saved.ok());
    EXPECT_THAT(saved.message(), HasSubstr("只读"));
    EXPECT_EQ(shown(reload().mixes), shown(two_));
}

// ----------------------------------------------------------- where it is kept

class MixesFileFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(MixesFileFolder, FollowsXdgConfigHomeOrTheHomesConfigFolder) {
    setenv("HOME", "/home/lehrer", 1);
    setenv("XDG_CONFIG_HOME", "/srv/config", 1);
    EXPECT_EQ(mixes_file(), fs::path("/srv/config/tovimo/mixes.json"));
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(mixes_file(), fs::path("/home/lehrer/.config/tovimo/mixes.json"));
    setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(mixes_file(), fs::path("/home/lehrer/.config/tovimo/mixes.json"));
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(mixes_file(), fs::path("/home/lehrer/.config/tovimo/mixes.json"));
}

}  // namespace
}  // namespace tovimo
