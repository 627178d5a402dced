#include "core/file_reading.hpp"

#include "core/log_channel.hpp"
#include "core/utf8.hpp"
#include "platform/files.hpp"

#include <algorithm>
#include <cerrno>

namespace {

void warnSkipped(const std::string& path) {
    errorLog << "Warning, " << path << " is no regular file and was skipped.\n";
}

} // namespace

std::optional<std::string> readPlayerFile(const std::string& path) {
    std::string content;
    if (platform::readRegularFile(path, content))
        return content;
    if (errno == EINVAL)
        warnSkipped(path);
    return std::nullopt;
}

bool isReadableFile(const std::string& path) {
    const platform::FileKind kind = platform::fileKind(path);
    if (kind == platform::FileKind::other)
        warnSkipped(path);
    return kind == platform::FileKind::regular;
}

std::vector<std::string> playerFilesIn(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> paths = platform::filesIn(folder, prefix);
    const auto unreadable = [&folder](const std::string& path) {
        if (isUtf8(path))
            return false;
        errorLog << "Warning, a file in " << folder << " whose name is no UTF-8 was skipped.\n";
        return true;
    };
    paths.erase(std::remove_if(paths.begin(), paths.end(), unreadable), paths.end());
    return paths;
}
