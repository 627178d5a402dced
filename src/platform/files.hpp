// Folders and files as the game needs them: the per-user folder, the program's own file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The per-user folder, ending in "/": $APPDATA when set, else $XDG_DATA_HOME or
// ~/.local/share, then "Quorbel/". Only forms the path; see createFolders.
std::string perUserFolder();

// Creates the folder and its parents; true when it exists afterwards.
[[nodiscard]] bool createFolders(const std::string& path);

// True when a file or folder of that name exists.
bool pathExists(const std::string& path);

// The paths (folder + name) of what the folder holds under names beginning with prefix,
// folders left out (symbolic links followed), in the order the system lists them; empty when
// the folder cannot be read. Names come as stored, whatever bytes they hold.
std::vector<std::string> filesIn(const std::string& folder, const std::string& prefix);

// What lies at a path, symbolic links followed.
enum class FileKind { missing, regular, other };
FileKind fileKind(const std::string& path);

// One look at what lies at a path, symbolic links followed: which file it is, its size and
// when it or, for a folder, its list of names last changed. Nothing can be written, created,
// removed or renamed there without changing the stamp, once the clock has moved past the
// last change: a change within the file system's clock step of the last one may keep it.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    // Also moved by every change of the modification time, which anyone may set back.
    std::int64_t changedNanoseconds = 0;

    bool operator==(const FileStamp& other) const {
        return exists == other.exists && device == other.device && inode == other.inode &&
               size == other.size && modifiedNanoseconds == other.modifiedNanoseconds &&
               changedNanoseconds == other.changedNanoseconds;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
    // Whether the last change lies far enough behind the clock that the next one must show
    // in the stamp; a missing path has nothing that could change unseen.
    bool settled() const;
};
FileStamp fileStamp(const std::string& path);

// The whole content of a regular file of at most limit bytes. A FIFO, device or folder in its
// place is never read (opening one could wait for a writer for ever), nor a larger file:
// false with errno ENOENT when nothing is there, EINVAL when it is no regular file, EFBIG when
// it is larger than limit, or why reading failed.
[[nodiscard]] bool readRegularFile(const std::string& path, std::string& content,
                                   std::size_t limit);

// A log file: emptied when opened, every write handed straight to the system.
class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens path emptied, as a file of its own: a symbolic or hard link in its place is
    // replaced by a new file, never followed; a FIFO, device or folder is not opened (errno
    // EINVAL). False with errno on failure.
    [[nodiscard]] bool open(const std::string& path);
    bool isOpen() const { return fd >= 0; }
    // Writes all of text; false (errno set) when the file took less, as on a full disk.
    [[nodiscard]] bool write(const std::string& text);

private:
    int fd = -1;
};

// Writes all of data to an open file descriptor, going on after interruptions; false (errno
// set) when the file took less, as on a full disk.
[[nodiscard]] bool writeAll(int fd, const char* data, std::size_t size);

// Writes text to a terminal or pipe only when it takes it at once (a file always does); false
// when it would have to wait, as for a full pipe that nobody reads, or failed.
bool writeIfReady(int fd, const std::string& text);

// Deletes a file; false (errno set) when it could not.
[[nodiscard]] bool removeFile(const std::string& path);

// The running program's own file, as an absolute path; empty when it cannot be found.
std::string executablePath();

// The folder of executablePath(), ending in "/".
std::string executableFolder();

// The current working folder, ending in "/".
std::string currentFolder();

// A regular file of at most a size, checked on its open descriptor and held open, so that a
// library that opens files by name reads that very file through path().
class HeldFile {
public:
    HeldFile() = default;
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // False with errno as readRegularFile, and nothing held.
    [[nodiscard]] bool open(const std::string& path, std::size_t limit);
    // A name of the held file; empty while none is held.
    const std::string& path() const { return path_; }

private:
    int descriptor = -1;
    std::string path_;
};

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
