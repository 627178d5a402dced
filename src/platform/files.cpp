#include "platform/files.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

bool isFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

} // namespace

std::string perUserFolder() {
    const char* appData = std::getenv("APPDATA");
    if (appData && *appData)
        return withSlash(appData) + "Quorbel/";
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome)
        return withSlash(dataHome) + "Quorbel/";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return withSlash(home) + ".local/share/Quorbel/";
    // No home at all: keep the files beside wherever the game was started.
    return "Quorbel/";
}

bool createFolders(const std::string& path) {
    if (path.empty())
        return false;
    std::string partial;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        partial = path.substr(0, slash);
        if (!partial.empty() && !isFolder(partial) && mkdir(partial.c_str(), 0755) != 0 &&
            errno != EEXIST)
            return false;
        start = slash + 1;
    }
    return isFolder(path);
}

bool pathExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool removeFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

std::string executablePath() {
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return std::string();
    return std::string(buffer.data(), std::size_t(length));
}

std::string executableFolder() {
    const std::string path = executablePath();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string currentFolder() {
    std::vector<char> buffer(4096);
    if (!getcwd(buffer.data(), buffer.size()))
        return "./";
    return withSlash(buffer.data());
}

MemoryFile::MemoryFile(const std::string& bytes) {
    descriptor = memfd_create("quorbel-memory-file", MFD_CLOEXEC);
    if (descriptor < 0)
        return;
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            close(descriptor);
            descriptor = -1;
            return;
        }
        done += std::size_t(wrote);
    }
    path_ = "/proc/self/fd/" + std::to_string(descriptor);
}

MemoryFile::~MemoryFile() {
    if (descriptor >= 0)
        close(descriptor);
}

} // namespace platform
