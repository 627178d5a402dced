// Replacing a file without ever leaving it half written: the new content goes to a hidden
// file beside it, which is flushed to disk and then renamed over the old one.
#pragma once

#include <string>

namespace platform {

// Creates an empty hidden file in the folder of path ("." + its name + a unique suffix) for
// its new content and returns that file's path; empty on failure (errno tells why).
std::string reserveFileBeside(const std::string& path);

// Flushes the finished temporary to disk and renames it over path. On failure the temporary
// is removed and path keeps its old content. errno tells why it failed.
bool commitFileOver(const std::string& temporary, const std::string& path);

// Removes a temporary that will not be committed, keeping errno.
void discardFile(const std::string& temporary);

// Replaces the whole content of path with text; false (errno set) leaves the old file.
bool replaceFileContent(const std::string& path, const std::string& text);

} // namespace platform
