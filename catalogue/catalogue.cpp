#include "catalogue/catalogue.hpp"

#include <array>

namespace tovimo::catalogue {

namespace {

constexpr std::array<const ProblemType*, 57> kButtonOrder = {
    &in10_jia,
    &in10_jian,
    &in10_jia_and_jian,
    &in10_lianjia,
    &in10_lianjian,
    &in10_lianjia_and_lianjian,
    &in10_lianjia_and_lianjian_ronghe,
    &in20_bujinweijia,
    &in20_butuiweijian,
    &in20_bujinweijia_and_butuiweijian,
    &in20_jinweijia,
    &in20_tuiweijian,
    &in20_jinweijia_and_tuiweijian,
    &in20_jia,
    &in20_jian,
    &in20_jia_and_jian,
    &in20_lianjia,
    &in20_lianjian,
    &in20_lianjia_and_lianjian,
    &in20_lianjia_and_lianjian_ronghe,
    &in100_jinweijia_1w,
    &in100_jinweijia_2w,
    &in100_tuiweijian_1w,
    &in100_tuiweijian_2w,
    &in100_lianjia,
    &in100_lianjian,
    &in100_lianjia_and_lianjian,
    &in100_lianjia_and_lianjian_ronghe,
    &in10_tiankongti,
    &in10_tiankongti_2,
    &in20_tiankongti,
    &in20_tiankongti_2,
    &in100_tiankongti,
    &in100_tiankongti_2,
    &cheng_16,
    &cheng_19,
    &chu_16,
    &chu_19,
    &chengchu,
    &chengchu_tiankong,
    &chengjia_chengjian,
    &yushu_chu,
    &yushu_tiankong,
    &liangji_hunhe,
    &kuohao_hunhe,
    &zhengbai_jiajian,
    &jibaijishi_jiajian,
    &sanwei_jiajian,
    &zhengshi_cheng_yi,
    &liangwei_cheng_yi,
    &zhengshi_chu_yi,
    &liangwei_chu_yi,
    &cheng_zhengshi,
    &chu_zhengshi,
    &sanwei_cheng_yi,
    &liangwei_cheng_liangwei,
    &sanwei_chu_yi,
};

}  // namespace

std::span<const ProblemType* const> all_types() { return kButtonOrder; }

const ProblemType* find_type(std::string_view key) {
    for (const ProblemType* type : kButtonOrder) {
        if (type->key == key) return type;
    }
    return nullptr;
}

}  // namespace tovimo::catalogue
