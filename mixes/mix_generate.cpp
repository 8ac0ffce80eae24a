/*
 * Checks whether a mix can be made and, if so, describes its workbook as a recipe for
 * generate_workbook(). generate_mix() asks mix_generation_refusal() first and, given a reason,
 * puts it in t1 and stops. The code after that check depends on it, since it uses the page for the
 * mix's total without a null test.
 */
#include "mixes/mix_generate.hpp"

#include <algorithm>
#include <vector>

#include "mixes/mix_sheet.hpp"
#include "worksheet/text_fit.hpp"
#include "worksheet/workbook_recipe.hpp"

namespace tovimo {

namespace {

constexpr std::string_view kEditHint = "请点“编辑组合…”改一改这个组合。";

std::string quoted(std::string_view name) { return "组合“" + std::string(name) + "”"; }

}  // namespace

// The first check to fail gives the message: name, then types, then counts. No other mixes' names
// are passed, so a duplicate among them is not refused here.
std::string mix_generation_refusal(const Mix& mix) {
    // The name becomes a file name: one the editor would refuse is never
    // used, whatever the file says.
    if (const std::string why = mix_name_refusal(mix.name, {}); !why.empty()) {
        return fit_line("生成失败：组合的名称“" + mix.name + "”不能用作文件名（" + why + "）。",
                        mix.name) +
               "\n" + std::string(kEditHint);
    }
    if (const MixPart* part = unknown_part(mix)) {
        return fit_line("生成失败：" + quoted(mix.name) + "含有本版本没有的题型 " + part->type_key +
                            "（由较新的版本保存）。",
                        part->type_key) +
               "\n请升级 Tovimo 后再用这个组合，或点“编辑组合…”另建一个组合。";
    }
    // The total alone is not enough: counts of 150 and -50 add up to 100.
    const bool counts_fit = std::all_of(mix.parts.begin(), mix.parts.end(), [](const MixPart& p) {
        return 0 <= p.count && p.count <= 100;
    });
    const int total = mix_total(mix);
    if (!counts_fit || !mix_total_refusal(total).empty()) {
        return "生成失败：" + quoted(mix.name) + "每张共 " + std::to_string(total) +
               " 题，必须正好是 100、50、30 或 20 题。\n" + std::string(kEditHint);
    }
    return {};
}

Generated generate_mix(const Mix& mix, GenerateContext& context) {
    if (const std::string why = mix_generation_refusal(mix); !why.empty()) {
        context.t1.empty();
        context.t1.append(why);
        return Generated::kNothing;
    }
    const ProgramState& state = context.state;
    const std::vector<MixShare> shares = mix_shares(mix);
    const int total = mix_total(mix);
    // Never null here, as mix_total_refusal() is empty only for a total that layout_of_count()
    // finds.
    const PageLayout& page = *layout_of_count(total);
    const Repeats repeats = state.var_buchongfu.get() != 0 ? Repeats::avoided : Repeats::allowed;
    // The lambdas capture this function's locals by reference, so the recipe must not be used
    // after it returns.
    const WorkbookRecipe recipe{
        .title = mix.name,
        .page = &page,
        .sheet =
            [&] {
                // Each call draws a new set of problems from context.random.
                return in_sheet_places(
                    mix_problems(shares, mix.shuffled, state.var_chu0, context.random, repeats),
                    page);
            },
        .key = mix_answer_texts,
        .preview =
            [&](const std::vector<std::string>& places, TextBox& t2) {
                t2.empty();
                t2.append(mix_preview_text(mix.name, shares, places));
            }};
    return generate_workbook(recipe, context);
}

}  // namespace tovimo
