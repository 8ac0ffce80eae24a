// Keeping a generation's earlier files under 以前: a failure made at each
// step leaves nothing of it; the folder's name, its " (n)", the modes kept;
// at most 30 folders, the oldest going first.
#include "platform/earlier_files.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tovimo {
namespace {

namespace fs = std::filesystem;

class EarlierFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tovimo-earlier-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        top_ = pattern;
        earlier_ = top_ / "以前";
    }
    void TearDown() override { fs::remove_all(top_); }

    // An earlier file waiting under its aside name, with its mode.
    EarlierFile waiting(const std::string& name, fs::perms mode = fs::perms(0644)) {
        const fs::path path = top_ / (".~" + name);
        std::ofstream(path) << name;
        fs::permissions(path, mode);
        fs::last_write_time(path, stamp_time_);
        return {path, name};
    }
    std::vector<std::string> listing(const fs::path& folder) const {
        std::vector<std::string> names;
        if (!fs::exists(folder)) return names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The stamp the folder takes: the first file's time, as a local time.
    std::string stamp() const {
        const auto system = std::chrono::file_clock::to_sys(stamp_time_);
        const std::time_t seconds = std::chrono::system_clock::to_time_t(
            std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
        std::tm local{};
        ::localtime_r(&seconds, &local);
        char text[40];
        std::strftime(text, sizeof text, "%Y-%m-%d %H-%M-%S", &local);
        return text;
    }

    fs::path top_, earlier_;
    fs::file_time_type stamp_time_ = fs::file_time_type::clock::now() - std::chrono::hours(30);
};

TEST_F(EarlierFilesTest, KeptTogetherUnderTheirNamesWithTheirModesAndTheirStamp) {
    const std::vector<EarlierFile> files = {waiting("a.xlsx", fs::perms(0600)),
                                            waiting("a答案.xlsx", fs::perms(0640))};
    std::string folder;
    ASSERT_TRUE(keep_earlier_files(earlier_, "C:/数学题/以前", files, folder).ok());
    EXPECT_EQ(folder, stamp());
    EXPECT_THAT(listing(earlier_ / folder), ::testing::ElementsAre("a.xlsx", "a答案.xlsx"));
    EXPECT_EQ(fs::status(earlier_ / folder / "a.xlsx").permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(earlier_ / folder / "a答案.xlsx").permissions(), fs::perms(0640));
    EXPECT_TRUE(fs::exists(files[0].waiting)) << "the waiting files stay until the swap stands";

    // A second set of the same time: " (2)".
    std::string second;
    ASSERT_TRUE(keep_earlier_files(earlier_, "C:/数学题/以前", files, second).ok());
    EXPECT_EQ(second, stamp() + " (2)");

    unkeep_earlier_files(earlier_, second);
    unkeep_earlier_files(earlier_, folder);
    EXPECT_FALSE(fs::exists(earlier_)) << "taken back whole";
}

struct FailureRow {
    const char* name;
    // Makes one step of keeping fail.
    void (*arrange)(const fs::path& earlier, std::vector<EarlierFile>& files);
    bool earlier_stays;  // the folder of earlier generations was there before
};
void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.name; }

class KeepingFailureTest : public EarlierFilesTest,
                           public ::testing::WithParamInterface<FailureRow> {};

TEST_P(KeepingFailureTest, LeavesNothingAndSaysWhy) {
    std::vector<EarlierFile> files = {waiting("a.xlsx"), waiting("a答案.xlsx")};
    GetParam().arrange(earlier_, files);
    const std::vector<std::string> before = listing(top_);
    std::string folder = "stale";
    const Status status = keep_earlier_files(earlier_, "C:/数学题/以前", files, folder);
    EXPECT_FALSE(status.ok());
    EXPECT_THAT(status.message(), ::testing::StartsWith("上次的文件没能移到 C:/数学题/以前："));
    EXPECT_THAT(status.message(), ::testing::EndsWith("所有文件都没有动，请再点一次"));
    EXPECT_EQ(folder, "");
    EXPECT_EQ(listing(top_), before) << "nothing of it left";
    if (GetParam().earlier_stays) {
        EXPECT_EQ(listing(earlier_), std::vector<std::string>{}) << "it stays, empty as it was";
    }
}

const FailureRow kFailures[] = {
    // A file where the folder of earlier generations would be.
    {"MakingTheFolderOfEarlierGenerations",
     [](const fs::path& earlier, std::vector<EarlierFile>&) { std::ofstream(earlier) << "x"; },
     false},
    // The earlier workbook gone meanwhile: no time to name the folder by.
    {"ReadingTheStamp",
     [](const fs::path&, std::vector<EarlierFile>& files) { fs::remove(files[0].waiting); }, false},
    // The second file gone meanwhile: the first, kept already, goes again.
    {"KeepingTheSecondFile",
     [](const fs::path&, std::vector<EarlierFile>& files) { fs::remove(files[1].waiting); }, false},
    {"KeepingTheSecondFileBesideEarlierOnes",
     [](const fs::path& earlier, std::vector<EarlierFile>& files) {
         fs::create_directory(earlier);
         fs::remove(files[1].waiting);
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(Steps, KeepingFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EarlierFilesTest, AtMostThirtyStayTheOldestGoingFirst) {
    // 29 of one day, then one stamp taken 3 times and one (10) after a (9).
    std::vector<std::string> names;
    for (int i = 0; i < 29; ++i) {
        char text[40];
        std::snprintf(text, sizeof text, "2026-12-%02d 08-00-00", i + 1);
        names.push_back(text);
    }
    names.insert(names.end(), {"2026-12-31 08-00-00", "2026-12-31 08-00-00 (2)",
                               "2026-12-31 08-00-00 (9)", "2026-12-31 08-00-00 (10)"});
    for (const std::string& name : names) fs::create_directories(earlier_ / name);
    std::ofstream(earlier_ / "not a folder") << "left alone";

    prune_earlier_files(earlier_);
    const std::vector<std::string> left = listing(earlier_);
    EXPECT_EQ(left.size(), kKeptGenerations + 1) << "30 folders and the file";
    for (const char* gone : {"2026-12-01 08-00-00", "2026-12-02 08-00-00", "2026-12-03 08-00-00"})
        EXPECT_THAT(left, ::testing::Not(::testing::Contains(gone)));
    EXPECT_THAT(left, ::testing::Contains("2026-12-04 08-00-00"));
    EXPECT_THAT(left, ::testing::Contains("2026-12-31 08-00-00 (10)"));
    EXPECT_THAT(left, ::testing::Contains("not a folder"));

    prune_earlier_files(earlier_);
    EXPECT_EQ(listing(earlier_), left) << "within the limit nothing goes";
}

}  // namespace
}  // namespace tovimo
