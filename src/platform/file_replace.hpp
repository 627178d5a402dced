// Replacing a file without ever leaving it half written: the new content goes to a hidden
// file beside it, which is flushed to disk and then renamed over the old one.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace platform {

// The permissions of the file being replaced when it is a regular file of the player, else
// those of a new file under the player's umask; never writable by everyone.
constexpr int keepPermissions = -1;

// New content for a file, written piece by piece into a hidden temporary beside it ("." + its
// name + a unique suffix) and put in place by commit. Until then the file keeps its old
// content; a replacement dropped without commit removes its temporary. Every failure leaves
// errno telling why. Making the temporary first removes the ones of the same file that saves
// killed before their rename left behind, once no save can still be writing them.
class FileReplacement {
public:
    // Creates the temporary with these permission bits, or keepPermissions.
    explicit FileReplacement(const std::string& path, int permissions = keepPermissions);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False when the temporary could not be created, or after commit or discard.
    bool isOpen() const { return fd >= 0; }
    // Where the content goes until commit; empty when the temporary could not be created.
    const std::string& temporaryPath() const { return temporary; }

    // Appends to the temporary. After a failed write commit refuses.
    [[nodiscard]] bool write(const void* data, std::size_t size);
    // Gives the temporary these permission bits (unless keepPermissions), flushes it to disk,
    // closes it and renames it over the file. On failure the temporary is removed and the
    // file keeps its old content.
    [[nodiscard]] bool commit(int permissions = keepPermissions);
    // Removes the temporary; the file keeps its old content. Keeps errno.
    void discard();

private:
    std::string path;
    std::string temporary;
    int fd = -1;
    // The errno of the first failed write, 0 while all went well.
    int writeError = 0;
};

// For writers that open the file by name themselves: creates an empty temporary as
// FileReplacement does and returns its path; empty on failure.
[[nodiscard]] std::string reserveFileBeside(const std::string& path);

// Flushes the finished temporary to disk and renames it over path. On failure the temporary
// is removed and path keeps its old content.
[[nodiscard]] bool commitFileOver(const std::string& temporary, const std::string& path);

// Removes a temporary that will not be committed, keeping errno.
void discardFile(const std::string& temporary);

// Whether a file name (no folder) is one that FileReplacement gives its temporaries: such a
// file is a save under way or one that was cut short, never a file of its own.
bool isReplacementTemporary(const std::string& name);

// Replaces the whole content of path with text; false leaves the old file.
[[nodiscard]] bool replaceFileContent(const std::string& path, const std::string& text);

// Writes text over path's own blocks, for when there is no room for a replacement: only the
// bytes that differ are written and a shorter text cuts the file, so nothing new is allocated.
// Not safe against a kill as a replacement is. False, with errno, when path is no regular file
// of the player or the text is longer than the file.
[[nodiscard]] bool rewriteFileInPlace(const std::string& path, const std::string& text);

// Replaces target with a copy of source and source's permissions, so a copied program stays
// runnable; the copy is readable by its owner only until it is whole. False with the reason
// in error.
[[nodiscard]] bool copyFileOver(const std::string& source, const std::string& target,
                                std::string& error);

// Told of each file whose new content is in place (renamed over it, or written over it in
// place to its end) before the flush that keeps it there through a power cut, which a busy
// disk can hold up for long: every later reader finds the new content already.
using NewContentCall = void (*)(const std::string& path);

// Installs call for the calling thread's own saves (nullptr: none); returns the one it replaces.
NewContentCall setNewContentCall(NewContentCall call);

// The calls that finish a replacement or a rewrite in place, replaceable so tests can make
// them fail as a full disk or a network file system can, or hold them as a slow one does.
struct FileFinishCalls {
    int (*fsync)(int fd);
    int (*close)(int fd);
    // Cuts the old tail off a file rewritten in place with a shorter text.
    int (*ftruncate)(int fd, off_t length) = ::ftruncate;
};

// Installs other calls (nullptr: the system's own); returns the ones in place before.
const FileFinishCalls* setFileFinishCalls(const FileFinishCalls* calls);

} // namespace platform
