// Reading the player's files: only regular files are read, so a FIFO or a device put in a
// file's place never holds the game up.
#pragma once

#include <optional>
#include <string>

// The content of the regular file at path; nothing when it is missing or cannot be read, and
// nothing with a warning when it is another kind of file.
std::optional<std::string> readPlayerFile(const std::string& path);

// True when path is a regular file; another kind of file there is logged as skipped.
bool isReadableFile(const std::string& path);
