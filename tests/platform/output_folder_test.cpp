#include "platform/output_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace tovimo {
namespace {

// Points HOME at a fresh temporary folder for the life of the fixture.
class OutputFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ =
            fs::temp_directory_path() /
            ("tovimo-home-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home_);
        fs::create_directories(home_);
        const char* old = std::getenv("HOME");
        old_home_ = old ? old : "";
        setenv("HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        setenv("HOME", old_home_.c_str(), 1);
        fs::permissions(home_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(home_);
    }
    fs::path folder() const { return home_ / fs::path("数学题"); }

    fs::path home_;
    std::string old_home_;
};

TEST_F(OutputFolderTest, StemsMapIntoTheHomeFolder) {
    EXPECT_EQ(workbook_file("C:/数学题/10以内加法100题"),
              folder() / fs::path("10以内加法100题.xlsx"));
    EXPECT_EQ(real_path("C:/数学题"), folder());
}

TEST_F(OutputFolderTest, CreatesTheFolderWithItsParents) {
    const fs::path nested = home_ / "a" / "b";
    setenv("HOME", nested.c_str(), 1);
    ASSERT_TRUE(ensure_output_folder().ok());
    EXPECT_TRUE(fs::is_directory(nested / fs::path("数学题")));
}

TEST_F(OutputFolderTest, LeavesAnExistingFolderAsItIs) {
    fs::create_directories(folder());
    std::ofstream(folder() / "keep.txt") << "x";
    ASSERT_TRUE(ensure_output_folder().ok());
    EXPECT_TRUE(fs::exists(folder() / "keep.txt"));
}

TEST_F(OutputFolderTest, ChangesNothingWhenAFileStandsThere) {
    std::ofstream(folder()) << "not a folder";
    ASSERT_TRUE(ensure_output_folder().ok());
    EXPECT_TRUE(fs::is_regular_file(folder()));
}

TEST_F(OutputFolderTest, ReportsAFolderThatCannotBeCreated) {
    // A file where the home folder should be: no folder can be made below it,
    // whoever runs the test.
    const fs::path blocked = home_ / "home-is-a-file";
    std::ofstream(blocked) << "x";
    setenv("HOME", blocked.c_str(), 1);
    const Status status = ensure_output_folder();
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.message().find("数学题"), std::string::npos);
}

}  // namespace
}  // namespace tovimo
