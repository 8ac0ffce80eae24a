// Where the mixes are kept on Linux: the user's configuration folder.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/mix_store_file.hpp"

namespace tovimo {

std::filesystem::path mixes_file() {
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory
    // rules say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path folder;
    if (config != nullptr && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0') {
            const passwd* user = ::getpwuid(::getuid());
            home = user != nullptr ? user->pw_dir : "/";
        }
        folder = std::filesystem::path(home) / ".config";
    }
    return folder / "tovimo" / "mixes.json";
}

}  // namespace tovimo
