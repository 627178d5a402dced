// Folders and files as the game needs them: the per-user folder, the program's own file.
#pragma once

#include <string>

namespace platform {

// The per-user folder, ending in "/": $APPDATA when set, else $XDG_DATA_HOME or
// ~/.local/share, then "Quorbel/". Only forms the path; see createFolders.
std::string perUserFolder();

// Creates the folder and its parents; true when it exists afterwards.
[[nodiscard]] bool createFolders(const std::string& path);

// True when a file or folder of that name exists.
bool pathExists(const std::string& path);

// Deletes a file; false (errno set) when it could not.
[[nodiscard]] bool removeFile(const std::string& path);

// The running program's own file, as an absolute path; empty when it cannot be found.
std::string executablePath();

// The folder of executablePath(), ending in "/".
std::string executableFolder();

// The current working folder, ending in "/".
std::string currentFolder();

// A file that lives in memory only, readable by its path until destroyed: for handing bytes
// already in memory to a library that reads files by name.
class MemoryFile {
public:
    // The file holds bytes; path() is empty when it could not be made.
    explicit MemoryFile(const std::string& bytes);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& path() const { return path_; }

private:
    int descriptor = -1;
    std::string path_;
};

} // namespace platform
