#pragma once

// What the catalogue's rules, stated independently of it, allow a type to
// show: for every form, the sorted texts it may give.

#include <string>
#include <vector>

namespace tovimo {

const std::vector<std::vector<std::string>>& allowed_texts_by_form(const std::string& key,
                                                                   bool zero_excluded);

}  // namespace tovimo
