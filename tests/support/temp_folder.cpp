/*
 * Makes a uniquely named folder under /tmp and deletes it with all its contents on destruction;
 * also reads and writes whole files as raw bytes.
 */
#include "support/temp_folder.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempFolder::TempFolder() {
    char pattern[] = "/tmp/quorbel-test-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the created path.
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot create a temporary folder");
    folder = std::string(pattern) + "/";
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Owner rights are added back first so remove_all can enter a folder a test locked; errors are
    // ignored so the destructor never throws.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(folder, ignored);
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
}
