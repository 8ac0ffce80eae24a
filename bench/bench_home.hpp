#pragma once

// A home folder of the benchmark's own: HOME points into it, its 数学题 is
// made, and all of it is removed however main returns.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/output_folder.hpp"

namespace tovimo {

class BenchHome {
  public:
    BenchHome() : path_((std::filesystem::temp_directory_path() / "tovimo-bench-XXXXXX").string()) {
        made_ = mkdtemp(path_.data()) != nullptr;
        if (made_) setenv("HOME", path_.c_str(), 1);
        made_ = made_ && ensure_output_folder().ok();
    }
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;
    ~BenchHome() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    bool made() const { return made_; }

  private:
    std::string path_;
    bool made_ = false;
};

}  // namespace tovimo
