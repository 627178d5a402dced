// What a folder holds, to show that nothing was left behind.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// The names of the entries of the folder, sorted.
inline std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
