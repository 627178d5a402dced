// Stands in for the "Feedback" program in tests: keeps everything it reads on its standard
// input in the file named by QUORBEL_FEEDBACK_CAPTURE, the descriptors it was given in that
// name + ".fds", and what SIGPIPE does in it ("default" or "ignored") in that name + ".sigpipe".
// With "--ignore-input SECONDS" it reads nothing and ends after a while.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

std::string openDescriptors() {
    std::string list;
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return list;
    const int own = dirfd(folder);
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own)
            continue;
        list += std::string(entry->d_name) + "\n";
    }
    closedir(folder);
    return list;
}

std::string brokenPipeAction() {
    struct sigaction action {};
    sigaction(SIGPIPE, nullptr, &action);
    return action.sa_handler == SIG_IGN ? "ignored\n" : "default\n";
}

// Written under another name first, so a test never reads a half-written capture.
void writeWhole(const std::string& path, const std::string& content) {
    {
        std::ofstream file(path + ".part", std::ios::binary);
        file << content;
    }
    std::rename((path + ".part").c_str(), path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--ignore-input") == 0) {
        sleep(unsigned(std::atoi(argv[2])));
        return 0;
    }
    const std::string descriptors = openDescriptors();
    const std::string input{std::istreambuf_iterator<char>(std::cin.rdbuf()), {}};
    const char* capture = std::getenv("QUORBEL_FEEDBACK_CAPTURE");
    if (!capture)
        return 0;
    writeWhole(std::string(capture) + ".fds", descriptors);
    writeWhole(std::string(capture) + ".sigpipe", brokenPipeAction());
    writeWhole(capture, input);
    return 0;
}
