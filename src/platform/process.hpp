// Starting other programs: always from an argument vector, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts the program at `path` with the given arguments (not counting the program itself)
// and does not wait for it. Its standard input, output and error go to /dev/null.
// Returns false, with errno set, when it could not be started.
bool startDetached(const std::string& path, const std::vector<std::string>& arguments);

} // namespace platform
