// Makes a folder the current one for as long as it lives, then puts the previous one back.
#pragma once

#include <filesystem>

class CurrentFolder {
public:
    explicit CurrentFolder(const std::filesystem::path& folder)
        : previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(previous); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path previous;
};
