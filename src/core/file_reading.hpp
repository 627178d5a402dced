// Reading the player's files: only regular files are read, so a FIFO or a device put in a
// file's place never holds the game up.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The content of the regular file at path; nothing when it is missing or cannot be read, and
// nothing with a warning when it is another kind of file.
std::optional<std::string> readPlayerFile(const std::string& path);

// True when path is a regular file; another kind of file there is logged as skipped.
bool isReadableFile(const std::string& path);

// The files of one of the player's folders whose names begin with prefix, folders left out.
// A name that is no UTF-8 is skipped with a warning: Allegro's file calls could not take it.
std::vector<std::string> playerFilesIn(const std::string& folder, const std::string& prefix);
