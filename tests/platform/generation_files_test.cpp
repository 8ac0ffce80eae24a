// A generation's files change all together or not at all, on disk: a failure
// made to happen at each step of the order (check, write the workbook and the
// key aside, set the earlier files aside, place the new ones, remove the
// earlier ones) leaves either the earlier files byte for byte, or the new
// workbook with no old key beside it.
#include "worksheet/generation_files.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "workbook_test_support.hpp"

namespace tovimo::testing {
namespace {

using ::testing::StartsWith;
using ::testing::HasSubstr;

constexpr unsigned kSeed = 7u;
const ProblemType& kType = catalogue::in10_jia;

enum class Outcome {
    kAsBefore,         // the earlier workbook and key, byte for byte, nothing else
    kWorkbookAlone,    // the new workbook; no key at all
    kPairAndLeftover,  // the new workbook and key; the old ones under their hidden names
};

struct StepRow {
    const char* name;
    const char* fail_at;
    int occurrence;
    bool key_ticked;
    Outcome outcome;
};
void PrintTo(const StepRow& row, std::ostream* os) { *os << row.name; }

class GenerationStepTest : public TempHome, public ::testing::WithParamInterface<StepRow> {
  protected:
    fs::path workbook() const { return workbook_file(workbook_path_stem(kType, 100)); }
    fs::path key() const { return workbook_file(answer_key_path_stem(kType, 100)); }
};

Generated run_generation(Generation& generation, bool key_ticked, unsigned seed) {
    generation.state.var_daan.set(key_ticked ? 1 : 0);
    SeededRandom random(seed);
    GenerateContext context{generation.state, generation.t1, generation.t2, generation.spreadsheet,
                            random};
    return generate_workbook(kType, context);
}

TEST_P(GenerationStepTest, AllOrNothingAndNeverAnOldKeyBesideNewProblems) {
    const StepRow& row = GetParam();
    Generation earlier;
    ASSERT_EQ(run_generation(earlier, true, kSeed), Generated::kWorkbook) << earlier.t1.text;
    const auto before = files_under(folder());

    Generation later;
    later.spreadsheet.fail_at = row.fail_at;
    later.spreadsheet.fail_occurrence = row.occurrence;
    const Generated generated = run_generation(later, row.key_ticked, kSeed + 1);
    const std::vector<std::string> lines = lines_of(later.t1.text);
    ASSERT_FALSE(lines.empty());

    switch (row.outcome) {
        case Outcome::kAsBefore:
            EXPECT_EQ(generated, Generated::kNothing);
            EXPECT_THAT(lines[0], StartsWith("生成失败：")) << later.t1.text;
            EXPECT_EQ(lines.size(), 1u) << later.t1.text;
            EXPECT_NE(later.state.save_failure, "");
            EXPECT_EQ(files_under(folder()), before);
            break;
        case Outcome::kWorkbookAlone: {
            EXPECT_EQ(generated, Generated::kWorkbookWithoutItsKey);
            // The note of the kept pair joins the key's line, or follows it.
            ASSERT_GE(lines.size(), 2u) << later.t1.text;
            ASSERT_LE(lines.size(), 3u) << later.t1.text;
            EXPECT_EQ(lines[0], confirmation_line(workbook_path_stem(kType, 100)));
            EXPECT_THAT(lines[1], StartsWith("答案生成失败："));
            EXPECT_THAT(later.t1.text, HasSubstr("上次的文件已移到 C:/数学题/以前"));
            EXPECT_NE(file_bytes(workbook()), before.at(workbook()));
            // The workbook and the earlier pair kept whole, nothing else.
            const std::vector<fs::path> kept = kept_generations(folder());
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(file_bytes(kept[0] / workbook().filename()), before.at(workbook()));
            EXPECT_EQ(file_bytes(kept[0] / key().filename()), before.at(key()));
            EXPECT_EQ(files_under(folder()).size(), 5u) << "the workbook and the kept pair";
            EXPECT_FALSE(fs::exists(key())) << "no earlier key beside new problems";
            break;
        }
        case Outcome::kPairAndLeftover:
            EXPECT_EQ(generated, Generated::kWorkbookWithoutItsKey);
            ASSERT_EQ(lines.size(), 3u) << later.t1.text;
            EXPECT_THAT(lines[2], StartsWith("删除失败（测试）：C:/数学题/"));
            EXPECT_NE(file_bytes(workbook()), before.at(workbook()));
            EXPECT_NE(file_bytes(key()), before.at(key())) << "the new key, not the old one";
            break;
    }
}

// clang-format off
const StepRow kSteps[] = {
    {"CheckingTheFiles",                "check", 1, true,  Outcome::kAsBefore},
    {"SettingTheWorkbookAside",         "aside", 1, true,  Outcome::kAsBefore},
    {"SettingTheKeyAside",              "aside", 2, true,  Outcome::kAsBefore},
    {"SettingTheKeyAsideUnticked",      "aside", 2, false, Outcome::kAsBefore},
    {"PlacingTheWorkbook",              "save",  1, true,  Outcome::kAsBefore},
    {"PlacingTheWorkbookUnticked",      "save",  1, false, Outcome::kAsBefore},
    // The earlier files kept before any new one takes a name.
    {"KeepingTheEarlierFiles",          "keep",  1, true,  Outcome::kAsBefore},
    {"KeepingTheEarlierFilesUnticked",  "keep",  1, false, Outcome::kAsBefore},
    {"WritingTheKey",                   "save",  2, true,  Outcome::kWorkbookAlone},
    // Once every new file stands written aside, the swap: the workbook's
    // rename decides it.
    {"PlacingTheNewWorkbook",           "place", 1, true,  Outcome::kAsBefore},
    {"PlacingTheNewWorkbookUnticked",   "place", 1, false, Outcome::kAsBefore},
    {"PlacingTheNewKey",                "place", 2, true,  Outcome::kWorkbookAlone},
    {"RemovingTheOldFiles",             "drop",  1, true,  Outcome::kPairAndLeftover},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Steps, GenerationStepTest, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// A generation ended after setting the old files aside and before its
// workbook stood leaves them under their hidden names. The next generation
// of the name puts them back when it cannot save either, and removes them
// when it can.
TEST_F(GenerationStepTest, OldFilesAnEndedGenerationLeftAsideComeBackOrGo) {
    Generation earlier;
    ASSERT_EQ(run_generation(earlier, true, kSeed), Generated::kWorkbook) << earlier.t1.text;
    const auto before = files_under(folder());
    for (const fs::path& file : {workbook(), key()}) {
        fs::rename(file, file.parent_path() / (".~" + file.filename().string()));
    }

    Generation failing;
    failing.spreadsheet.fail_at = "save";
    EXPECT_EQ(run_generation(failing, false, kSeed + 1), Generated::kNothing);
    EXPECT_EQ(files_under(folder()), before) << "both back under their names";

    for (const fs::path& file : {workbook(), key()}) {
        fs::rename(file, file.parent_path() / (".~" + file.filename().string()));
    }
    Generation saving;
    EXPECT_EQ(run_generation(saving, false, kSeed + 1), Generated::kWorkbook) << saving.t1.text;
    // The new workbook alone, the pair it replaced kept under 以前.
    const std::vector<fs::path> kept = kept_generations(folder());
    ASSERT_EQ(kept.size(), 1u) << saving.t1.text;
    EXPECT_EQ(kept_names(kept[0]),
              (std::vector<std::string>{workbook().filename().string(), key().filename().string()}));
    EXPECT_EQ(files_under(folder()).size(), 5u) << "the new workbook and the kept pair";
    EXPECT_TRUE(fs::exists(workbook()));
}

}  // namespace
}  // namespace tovimo::testing
