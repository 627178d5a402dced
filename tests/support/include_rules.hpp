// The direction of includes between the folders of src/, checked file by file.
#pragma once

#include <string>
#include <vector>

struct IncludeViolation {
    std::string file; // relative to the source root, e.g. "core/settings.cpp"
    int line = 0;
    std::string include; // as written, e.g. "media/sound.hpp" or <unistd.h>
    std::string rule;
};

// Every #include of every .cpp and .hpp under the root that breaks a rule.
std::vector<IncludeViolation> checkIncludes(const std::string& sourceRoot);

// "core/settings.cpp:6: #include "media/sound.hpp": core may not include media"
std::string describe(const IncludeViolation& violation);
