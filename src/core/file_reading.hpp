// Reading the player's files: only regular files are read, so a FIFO or a device put in a
// file's place never holds the game up.
#pragma once

#include "platform/files.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The content of the regular file at path; nothing when it is missing or cannot be read, and
// nothing with a warning when it is another kind of file or larger than limit bytes (each
// reader's limit lies well above the largest file the game writes there, so a huge file
// never holds the game up; the size is told once for each file and size).
std::optional<std::string> readPlayerFile(const std::string& path, std::size_t limit);

// Holds the regular file at path open for reading by file.path(), as readPlayerFile reads it;
// false, with its warnings, when it would read nothing.
[[nodiscard]] bool openPlayerFile(platform::HeldFile& file, const std::string& path,
                                  std::size_t limit);

// True when path is a regular file; another kind of file there is logged as skipped.
bool isReadableFile(const std::string& path);

// The files of one of the player's folders whose names begin with prefix, folders left out.
// A name that is no UTF-8 is skipped with a warning: Allegro's file calls could not take it.
// The temporaries of saves, under way or cut short, are skipped without one.
std::vector<std::string> playerFilesIn(const std::string& folder, const std::string& prefix);
