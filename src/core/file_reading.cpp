#include "core/file_reading.hpp"

#include "core/log_channel.hpp"
#include "platform/files.hpp"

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
