#pragma once

// The type buttons as a teacher sees them, for the tests of the widget table
// and of both windows: name, text, place, and grey for a fill-in type.
namespace tovimo::testing {

struct TypeButton {
    const char* name;
    const char* text;
    int x;
    int y;
    bool gray;
};

// The second page's 23 type buttons, from the top of each column: their text
// is their sheet title.
inline constexpr TypeButton kPageTwoButtons[] = {
    {"b_cheng_16", "表内乘法(1~6)", 10, 140, false},
    {"b_cheng_19", "表内乘法(1~9)", 10, 175, false},
    {"b_chu_16", "表内除法(1~6)", 10, 210, false},
    {"b_chu_19", "表内除法(1~9)", 10, 245, false},
    {"b_chengchu", "表内乘除法混合", 10, 280, false},
    {"b_chengchu_tiankong", "表内乘除法填空题", 10, 315, true},
    {"b_chengjia_chengjian", "乘加乘减", 10, 350, false},
    {"b_yushu_chu", "有余数的除法", 10, 385, false},
    {"b_yushu_tiankong", "有余数的除法填空题", 10, 420, true},
    {"b_liangji_hunhe", "两级混合运算", 230, 140, false},
    {"b_kuohao_hunhe", "带小括号的混合运算", 230, 175, false},
    {"b_zhengbai_jiajian", "整百、整千数加减", 230, 210, false},
    {"b_jibaijishi_jiajian", "几百几十加减几百几十", 230, 245, false},
    {"b_sanwei_jiajian", "三位数加减法", 230, 280, false},
    {"b_zhengshi_cheng_yi", "整十、整百数乘一位数", 450, 140, false},
    {"b_liangwei_cheng_yi", "两位数乘一位数", 450, 175, false},
    {"b_zhengshi_chu_yi", "整十、整百数除以一位数", 450, 210, false},
    {"b_liangwei_chu_yi", "两位数除以一位数", 450, 245, false},
    {"b_cheng_zhengshi", "两位数乘整十数", 450, 280, false},
    {"b_chu_zhengshi", "除数是整十数的除法", 450, 315, false},
    {"b_sanwei_cheng_yi", "三位数乘一位数", 450, 350, false},
    {"b_liangwei_cheng_liangwei", "两位数乘两位数", 450, 385, false},
    {"b_sanwei_chu_yi", "三位数除以一位数", 450, 420, false},
};

}  // namespace tovimo::testing
