// A generation ended at any step of its save, by TERM, HUP, INT or KILL: the
// earlier workbook and key, or the new ones, stand visible and whole once the
// next start has run, and nothing hidden or temporary is left. The signals
// that can be handled leave that state already as the program ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "workbook_test_support.hpp"

namespace tovimo::testing {
namespace {

const ProblemType& kType = catalogue::in20_tiankongti;
constexpr unsigned kSeed = 11;

// The steps of a generation that change the folder, in order; from the key's
// placing on, the new workbook stands already. The earlier pair is kept
// under 以前 before the new workbook takes its name.
const std::string kStem = "C:/数学题/20以内填空题100题";
const char* const kSteps[] = {"save " , "save 答案", "aside .xlsx", "aside 答案.xlsx",
                              "keep",        "place .xlsx", "place 答案.xlsx", "drop 答案.xlsx", "drop .xlsx"};
constexpr std::size_t kFirstStepOfTheNewSet = 6;
constexpr std::size_t kFirstStepWithTheEarlierKept = 5;

std::string step_text(std::size_t step) {
    const std::string row = kSteps[step];
    const std::size_t space = row.find(' ');
    if (space == std::string::npos) return row;
    return row.substr(0, space + 1) + kStem + row.substr(space + 1);
}

struct Ending {
    const char* name;
    int signal;
};

class GenerationKillTest : public TempHome,
                           public ::testing::WithParamInterface<std::tuple<std::size_t, Ending>> {
  protected:
    fs::path workbook() const { return workbook_file(workbook_path_stem(kType, 100)); }
    fs::path key() const { return workbook_file(answer_key_path_stem(kType, 100)); }
    std::vector<fs::path> entries() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder())) found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_P(GenerationKillTest, TheEarlierOrTheNewSetStandsWholeAndNothingIsHidden) {
    const auto [step, ending] = GetParam();
    Generation earlier;
    earlier.state.var_daan.set(1);
    earlier.run(kType, 2, false, kSeed);
    ASSERT_TRUE(fs::exists(key())) << earlier.t1.text;
    const std::string earlier_workbook = file_bytes(workbook());
    const std::string earlier_key = file_bytes(key());

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::alarm(60);  // never outlives the test
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::signal(signal, SIG_DFL);
        Generation later;
        later.state.var_daan.set(1);
        const std::string at = step_text(step);
        later.spreadsheet.before_step = [&](const std::string& name) {
            if (name != at) return;
            if (::write(ready[1], "r", 1) != 1) ::_exit(4);
            for (;;) ::pause();
        };
        later.run(kType, 2, false, kSeed + 1);
        ::_exit(3);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool reached = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    ::kill(child, ending.signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(reached) << "child status " << status;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending.signal);

    const std::vector<fs::path> pair = {workbook(), key()};
    const std::vector<fs::path> pair_and_earlier = {workbook(), key(), folder() / "以前"};
    auto expect_a_whole_set = [&](const char* when) {
        const std::vector<fs::path> kept = kept_generations(folder());
        if (step >= kFirstStepOfTheNewSet) {
            // The earlier pair stands whole where it is kept.
            EXPECT_EQ(entries(), pair_and_earlier) << when << ": the two files and nothing hidden";
            EXPECT_EQ(kept.size(), 1u) << when;
        } else if (step < kFirstStepWithTheEarlierKept || kept.empty()) {
            EXPECT_EQ(entries(), pair) << when << ": the two files and nothing hidden";
        } else {
            // Ended between keeping and placing: a kept copy of what stands may stay.
            EXPECT_EQ(entries(), pair_and_earlier) << when << ": the two files and nothing hidden";
            EXPECT_EQ(kept.size(), 1u) << when;
        }
        for (const fs::path& folder : kept) {
            EXPECT_EQ(file_bytes(folder / workbook().filename()), earlier_workbook) << when;
            EXPECT_EQ(file_bytes(folder / key().filename()), earlier_key) << when;
        }
        if (step < kFirstStepOfTheNewSet) {
            EXPECT_EQ(file_bytes(workbook()), earlier_workbook) << when;
            EXPECT_EQ(file_bytes(key()), earlier_key) << when;
        } else {
            EXPECT_NE(file_bytes(workbook()), earlier_workbook) << when;
            EXPECT_NE(file_bytes(key()), earlier_key) << when << ": the new key with it";
        }
    };
    if (ending.signal != SIGKILL) expect_a_whole_set("as the program ended");

    XlsxSpreadsheet next_start;
    const std::vector<std::string> back = next_start.settle_ended_generations();
    expect_a_whole_set("after the next start");
    if (ending.signal == SIGKILL && step >= 3 && step < kFirstStepOfTheNewSet) {
        EXPECT_FALSE(back.empty()) << "said what came back";
    }
}

const Ending kEndings[] = {{"TERM", SIGTERM}, {"HUP", SIGHUP}, {"INT", SIGINT}, {"KILL", SIGKILL}};

INSTANTIATE_TEST_SUITE_P(
    Steps, GenerationKillTest,
    ::testing::Combine(::testing::Range<std::size_t>(0, std::size(kSteps)),
                       ::testing::ValuesIn(kEndings)),
    [](const auto& info) {
        std::string name = std::to_string(std::get<0>(info.param)) + "_";
        const std::string step = kSteps[std::get<0>(info.param)];
        name += step.substr(0, step.find(' '));
        name += step.find("答案") == std::string::npos ? "Workbook" : "Key";
        return name + "_" + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace tovimo::testing
