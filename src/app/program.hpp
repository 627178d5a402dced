// The game's whole life: start-up, play and shutdown, and the self-update hand-over options.
#pragma once

#include <string>

// Runs the game; returns the process exit code (0 after a normal end, 1 after a failure).
int programMain(int argc, char** argv);

// The hand-over options of the command line, usable on their own.
// Waits for the old program to end, then deletes `path`.
void eraseAfterExit(const std::string& path);
// Waits for the old program to end, copies this program over `target` and starts it with
// "--erase" and this program's path. Returns the exit code: 0 when the copy was started.
int replaceProgram(const std::string& target);
