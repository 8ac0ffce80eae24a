#pragma once

#include <span>
#include <string_view>

#include "worksheet/problem_type.hpp"

namespace tovimo::catalogue {

// Within 10 (within10.cpp)
extern const ProblemType in10_jia;
extern const ProblemType in10_jian;
extern const ProblemType in10_jia_and_jian;
extern const ProblemType in10_lianjia;
extern const ProblemType in10_lianjian;
extern const ProblemType in10_lianjia_and_lianjian;
extern const ProblemType in10_lianjia_and_lianjian_ronghe;

// Within 20, carrying and borrowing (within20_carrying.cpp)
extern const ProblemType in20_bujinweijia;
extern const ProblemType in20_butuiweijian;
extern const ProblemType in20_bujinweijia_and_butuiweijian;
extern const ProblemType in20_jinweijia;
extern const ProblemType in20_tuiweijian;
extern const ProblemType in20_jinweijia_and_tuiweijian;

// Within 20, general (within20.cpp)
extern const ProblemType in20_jia;
extern const ProblemType in20_jian;
extern const ProblemType in20_jia_and_jian;
extern const ProblemType in20_lianjia;
extern const ProblemType in20_lianjian;
extern const ProblemType in20_lianjia_and_lianjian;
extern const ProblemType in20_lianjia_and_lianjian_ronghe;

// Within 100 (within100.cpp)
extern const ProblemType in100_jinweijia_1w;
extern const ProblemType in100_jinweijia_2w;
extern const ProblemType in100_tuiweijian_1w;
extern const ProblemType in100_tuiweijian_2w;
extern const ProblemType in100_lianjia;
extern const ProblemType in100_lianjian;
extern const ProblemType in100_lianjia_and_lianjian;
extern const ProblemType in100_lianjia_and_lianjian_ronghe;

// Fill in the blank (fill_in.cpp)
extern const ProblemType in10_tiankongti;
extern const ProblemType in10_tiankongti_2;
extern const ProblemType in20_tiankongti;
extern const ProblemType in20_tiankongti_2;
extern const ProblemType in100_tiankongti;
extern const ProblemType in100_tiankongti_2;

// The multiplication table and division (times_table.cpp)
extern const ProblemType cheng_16;
extern const ProblemType cheng_19;
extern const ProblemType chu_16;
extern const ProblemType chu_19;
extern const ProblemType chengchu;
extern const ProblemType chengchu_tiankong;
extern const ProblemType chengjia_chengjian;
extern const ProblemType yushu_chu;
extern const ProblemType yushu_tiankong;

// Two-step problems, with and without brackets (mixed_operations.cpp)
extern const ProblemType liangji_hunhe;
extern const ProblemType kuohao_hunhe;

// Numbers to 10 000 (to_ten_thousand.cpp)
extern const ProblemType zhengbai_jiajian;
extern const ProblemType jibaijishi_jiajian;
extern const ProblemType sanwei_jiajian;

// Multiplying and dividing with tens and hundreds (tens_and_hundreds.cpp)
extern const ProblemType zhengshi_cheng_yi;
extern const ProblemType liangwei_cheng_yi;
extern const ProblemType zhengshi_chu_yi;
extern const ProblemType liangwei_chu_yi;
extern const ProblemType cheng_zhengshi;
extern const ProblemType chu_zhengshi;

// Written multiplication and division (written_calculation.cpp)
extern const ProblemType sanwei_cheng_yi;
extern const ProblemType liangwei_cheng_liangwei;
extern const ProblemType sanwei_chu_yi;

// All 57 entries in the order of their buttons: page 1's 34, then page 2's 23
// (each type's `page` says which).
std::span<const ProblemType* const> all_types();

// The entry with this key, or nullptr.
const ProblemType* find_type(std::string_view key);

}  // namespace tovimo::catalogue
