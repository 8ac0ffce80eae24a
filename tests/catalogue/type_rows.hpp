#pragma once

// Rows of the catalogue's tables: every type, with zeros excluded and allowed.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"

namespace tovimo::testing {

struct TypeAndFlag {
    std::string key;
    bool zero_excluded;
    friend void PrintTo(const TypeAndFlag& p, std::ostream* os) {
        *os << p.key << (p.zero_excluded ? ", zeros excluded" : ", zeros allowed");
    }
};

// Every type (of one page of type buttons; 0: of all), both zero settings.
inline std::vector<TypeAndFlag> every_type_and_flag(int page = 0) {
    std::vector<TypeAndFlag> out;
    for (const ProblemType* type : catalogue::all_types()) {
        if (page != 0 && type->page != page) continue;
        out.push_back({std::string(type->key), true});
        out.push_back({std::string(type->key), false});
    }
    return out;
}

inline std::string row_name(const ::testing::TestParamInfo<TypeAndFlag>& info) {
    return info.param.key + (info.param.zero_excluded ? "_ZeroExcluded" : "_ZeroAllowed");
}

}  // namespace tovimo::testing
