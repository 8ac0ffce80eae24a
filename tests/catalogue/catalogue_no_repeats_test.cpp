// "不重复": on every sheet each form's texts appear once before any appears
// twice, twice before any appears three times, and so on, while every problem
// still obeys its form; unticked, the engine draws exactly as it always has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "type_rows.hpp"
#include "worksheet/engine.hpp"
#include "worksheet/preview.hpp"

namespace tovimo {
namespace {

using testing::every_type_and_flag;
using testing::row_name;
using testing::TypeAndFlag;

constexpr int kSheets = 40;  // the most one command makes

// A source fixed by its seed and by this code alone, on every platform.
class SplitMixRandom : public RandomSource {
  public:
    explicit SplitMixRandom(std::uint64_t seed) : state_(seed) {}
    int draw(int lo, int hi) override {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return lo + static_cast<int>(z % static_cast<std::uint64_t>(hi - lo + 1));
    }

  private:
    std::uint64_t state_;
};

// Whether some draw of a form that computes its numbers gives this problem.
bool makes(const ProblemForm& form, bool zero_excluded, const Problem& p) {
    int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0}, step[3] = {1, 1, 1};
    for (std::size_t i = 0; i < form.operands.size(); ++i) {
        lo[i] = form.operands[i].lower(zero_excluded);
        hi[i] = form.operands[i].hi;
        step[i] = form.operands[i].step;
    }
    for (int a = lo[0]; a <= hi[0]; a += step[0])
        for (int b = lo[1]; b <= hi[1]; b += step[1])
            for (int c = lo[2]; c <= hi[2]; c += step[2]) {
                Draw d{a, b, c, 0};
                finish_draw(form.test, d);
                if (d.a == p.draw.a && d.b == p.draw.b && d.c == p.draw.c && d.x == p.draw.x)
                    return true;
            }
    return false;
}

// The form a problem came from, checked against that form's rules: its
// template, operands in their ranges, the result, the test. -1 if none fits.
int form_of(const ProblemType& type, const Problem& p, bool zero_excluded) {
    int found = -1;
    for (std::size_t f = 0; f < type.forms.size(); ++f) {
        const ProblemForm& form = type.forms[f];
        const auto m = static_cast<std::size_t>(p.m);
        if (m < 1 || m > form.templates.size() || form.templates[m - 1] != p.tmpl) continue;
        // A form that works its numbers out itself shows other numbers than
        // it drew: its problem must be one that some draw of it makes.
        if (form.test.compute != nullptr) {
            if (!makes(form, zero_excluded, p)) continue;
        } else {
            const int operands[3] = {p.draw.a, p.draw.b, p.draw.c};
            bool in_ranges = form.operands.size() == 3 || p.draw.c == 0;
            for (std::size_t i = 0; i < form.operands.size(); ++i) {
                const OperandRange& r = form.operands[i];
                in_ranges = in_ranges && r.lower(zero_excluded) <= operands[i] &&
                            operands[i] <= r.hi && (operands[i] - r.lo) % r.step == 0;
            }
            if (!in_ranges || p.draw.x != compute_result(form.test, p.draw.a, p.draw.b, p.draw.c))
                continue;
        }
        if (!form.test.accepts(p.draw) || p.text != fill_template(p.tmpl, p.draw)) continue;
        if (found != -1) return -1;  // two forms would fit: the sheet can't tell them apart
        found = static_cast<int>(f);
    }
    return found;
}

// The problems a sheet shows, by form: every one obeys its form, and a form's
// texts stand k or k + 1 times, all of them once the form has had as many
// problems as it has texts.
void expect_without_repeats(const ProblemType& type, const std::vector<Problem>& problems,
                            const std::vector<int>& shown, bool zero_excluded) {
    std::vector<std::map<std::string, int>> counts(type.forms.size());
    for (int number : shown) {
        const Problem& p = problems.at(static_cast<std::size_t>(number));
        const int f = form_of(type, p, zero_excluded);
        ASSERT_NE(f, -1) << '"' << p.text << "\" obeys no single form";
        ++counts[static_cast<std::size_t>(f)][p.text];
    }
    for (std::size_t f = 0; f < counts.size(); ++f) {
        if (counts[f].empty()) continue;
        int placed = 0, fewest = 100, most = 0;
        for (const auto& [text, n] : counts[f]) {
            placed += n;
            fewest = std::min(fewest, n);
            most = std::max(most, n);
        }
        const std::size_t texts = distinct_texts(type.forms[f], zero_excluded);
        if (static_cast<std::size_t>(placed) <= texts) {
            EXPECT_EQ(most, 1) << "form " << f + 1 << " repeats with texts to spare";
        } else {
            EXPECT_EQ(counts[f].size(), texts) << "form " << f + 1 << ": a text left out";
            EXPECT_LE(most - fewest, 1) << "form " << f + 1;
        }
    }
}

class NoRepeats : public ::testing::TestWithParam<TypeAndFlag> {};

TEST_P(NoRepeats, EachFormsTextsTakeTurnsOnEverySheet) {
    const auto& [key, zero_excluded] = GetParam();
    const ProblemType* type = catalogue::find_type(key);
    ASSERT_NE(type, nullptr);
    ControlVariable var_chu0{zero_excluded ? 1 : 0};
    SplitMixRandom random(20240901u);
    std::vector<int> all(100);
    for (int i = 0; i < 100; ++i) all[static_cast<std::size_t>(i)] = i;
    for (int sheet = 0; sheet < kSheets; ++sheet) {
        SCOPED_TRACE("sheet " + std::to_string(sheet + 1));
        const auto problems = build_problems(*type, var_chu0, random, Repeats::avoided);
        ASSERT_EQ(problems.size(), 100u);
        expect_without_repeats(*type, problems, all, zero_excluded);
    }
    // Cleared down to 50, a sheet shows 50 without repeats of their own.
    const std::vector<int> kept = fifty_mode_kept_problems();
    for (int sheet = 0; sheet < kSheets / 4; ++sheet) {
        SCOPED_TRACE("50-problem sheet " + std::to_string(sheet + 1));
        const auto problems = build_problems(*type, var_chu0, random, Repeats::avoided, kept);
        ASSERT_EQ(problems.size(), 100u);
        expect_without_repeats(*type, problems, kept, zero_excluded);
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, NoRepeats, ::testing::ValuesIn(every_type_and_flag()),
                         row_name);

TEST(NoRepeats, TenAdditionsWithinTenWithoutZeroComeTwiceOrThreeTimes) {
    // 45 texts for 100 problems: 35 twice and 10 three times.
    ControlVariable var_chu0{1};
    SplitMixRandom random(7u);
    std::map<std::string, int> counts;
    for (const auto& text :
         build_questions(catalogue::in10_jia, var_chu0, random, Repeats::avoided))
        ++counts[text];
    ASSERT_EQ(counts.size(), 45u);
    std::map<int, int> how_often;  // times on the sheet -> texts
    for (const auto& [text, n] : counts) ++how_often[n];
    EXPECT_EQ(how_often, (std::map<int, int>{{2, 35}, {3, 10}}));
}

// --- unticked: the draws of before, problem for problem -----------------------

std::uint64_t fnv1a(std::uint64_t hash, const std::string& text) {
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001B3ull;
    return (hash ^ '\n') * 0x100000001B3ull;
}

struct Fingerprint {
    const char* key;
    std::uint64_t zero_excluded;  // of 40 sheets from SplitMixRandom(20240901)
    std::uint64_t zero_allowed;
    friend void PrintTo(const Fingerprint& f, std::ostream* os) { *os << f.key; }
};

class Unticked : public ::testing::TestWithParam<Fingerprint> {};

TEST_P(Unticked, GivesTheSameSheetsAsEverFromOneRandomSource) {
    const Fingerprint& row = GetParam();
    const ProblemType* type = catalogue::find_type(row.key);
    ASSERT_NE(type, nullptr);
    for (bool zero_excluded : {true, false}) {
        ControlVariable var_chu0{zero_excluded ? 1 : 0};
        SplitMixRandom random(20240901u);
        std::uint64_t hash = 0xCBF29CE484222325ull;
        for (int sheet = 0; sheet < kSheets; ++sheet)
            for (const auto& text : build_questions(*type, var_chu0, random, Repeats::allowed))
                hash = fnv1a(hash, text);
        EXPECT_EQ(hash, zero_excluded ? row.zero_excluded : row.zero_allowed)
            << "zeros " << (zero_excluded ? "excluded" : "allowed");
    }
}

// Taken from the engine as it was before sheets could avoid repeats.
// clang-format off
constexpr Fingerprint kFingerprints[] = {
    {"in10_jia", 0x8063eb5e7fe1c86bull, 0xd77138a371f04346ull},
    {"in10_jian", 0xd2bd979007d5e36cull, 0xfc1ff80938ad240bull},
    {"in10_jia_and_jian", 0x419166c3fdb2810aull, 0x96dc165e224e0432ull},
    {"in10_lianjia", 0x46ccf27c2b8d3cf5ull, 0x7d00851186a900f4ull},
    {"in10_lianjian", 0xca82c8d54a592934ull, 0x0bda184b04b2d167ull},
    {"in10_lianjia_and_lianjian", 0x5235bb5c0c32fcc4ull, 0xa4d4eb93b2f2fce4ull},
    {"in10_lianjia_and_lianjian_ronghe", 0xb0f769a6f3eadc76ull, 0xfc03005e6817d759ull},
    {"in20_bujinweijia", 0x5f09f68cfeceb137ull, 0x5f09f68cfeceb137ull},
    {"in20_butuiweijian", 0xc2687694b5fbbcedull, 0xc2687694b5fbbcedull},
    {"in20_bujinweijia_and_butuiweijian", 0xbde31b56c713ae13ull, 0xbde31b56c713ae13ull},
    {"in20_jinweijia", 0x9ddaebdb488324faull, 0x9ddaebdb488324faull},
    {"in20_tuiweijian", 0xca0d5bc64a1e385dull, 0xca0d5bc64a1e385dull},
    {"in20_jinweijia_and_tuiweijian", 0xefaf503e2f4c7254ull, 0xefaf503e2f4c7254ull},
    {"in20_jia", 0xa7fa4bc6cc044954ull, 0x98f8cea59c8fc00eull},
    {"in20_jian", 0xe3c8fa06353445ebull, 0x3977dc7d8f711fc1ull},
    {"in20_jia_and_jian", 0xd1e997594becf9a7ull, 0x5805ea3917686485ull},
    {"in20_lianjia", 0x67a2ca2ddaa82dcfull, 0x9cc9da81fd079b60ull},
    {"in20_lianjian", 0x971a01f764782597ull, 0xb0a4003309170d15ull},
    {"in20_lianjia_and_lianjian", 0xed38d3dd80a6d917ull, 0x605112cda64b5f0dull},
    {"in20_lianjia_and_lianjian_ronghe", 0xe2cc5d37692788e8ull, 0xd6a8f7cd6a5fe48aull},
    {"in100_jinweijia_1w", 0x9423fe9f50b58e70ull, 0x9423fe9f50b58e70ull},
    {"in100_jinweijia_2w", 0x4d150ead55a9e8c6ull, 0x4d150ead55a9e8c6ull},
    {"in100_tuiweijian_1w", 0xb3272989236d3f8full, 0xb3272989236d3f8full},
    {"in100_tuiweijian_2w", 0xa220f9fcdc6b4fd9ull, 0xa220f9fcdc6b4fd9ull},
    {"in100_lianjia", 0xe7ba1dc1aa58f5eeull, 0xe7ba1dc1aa58f5eeull},
    {"in100_lianjian", 0x18ef1cce37a3283dull, 0x18ef1cce37a3283dull},
    {"in100_lianjia_and_lianjian", 0x1525feb04a099cd9ull, 0x1525feb04a099cd9ull},
    {"in100_lianjia_and_lianjian_ronghe", 0x93bd2330efa92cdcull, 0x93bd2330efa92cdcull},
    {"in10_tiankongti", 0x3352ced1944d9b12ull, 0x3352ced1944d9b12ull},
    {"in10_tiankongti_2", 0x4fa6883f216b128eull, 0x262f712e21eeb485ull},
    {"in20_tiankongti", 0xee54c77aa029f55full, 0xee54c77aa029f55full},
    {"in20_tiankongti_2", 0x557c7320a5b96d31ull, 0x2743cc4dff8efd65ull},
    {"in100_tiankongti", 0x11ac2b4a9bee27d9ull, 0x11ac2b4a9bee27d9ull},
    {"in100_tiankongti_2", 0x7ab13d5108a41030ull, 0x7ab13d5108a41030ull},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Catalogue, Unticked, ::testing::ValuesIn(kFingerprints),
                         [](const auto& info) { return std::string(info.param.key); });

}  // namespace
}  // namespace tovimo
