#include "core/file_reading.hpp"

#include "core/log_channel.hpp"
#include "core/utf8.hpp"
#include "platform/file_replace.hpp"
#include "platform/files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <set>
#include <tuple>

namespace {

// Whether the player has not heard this about the file yet (a reason letter, and what marks the
// file as the same one): the profile list reads every file again whenever it is shown.
bool firstTold(char reason, const std::string& path, std::uint64_t sameFile, std::int64_t since) {
    static std::mutex mutex;
    static std::set<std::tuple<char, std::string, std::uint64_t, std::int64_t>> told;
    const std::lock_guard<std::mutex> lock(mutex);
    return told.emplace(reason, path, sameFile, since).second;
}

void warnSkipped(const std::string& path) {
    // A FIFO or folder made anew in the same place is another file, and told again.
    const platform::FileStamp stamp = platform::fileStamp(path);
    if (firstTold('k', path, stamp.inode, stamp.changedNanoseconds))
        errorLog << "Warning, " << path << " is no regular file and was skipped.\n";
}

void warnTooLarge(const std::string& path, std::size_t limit) {
    if (firstTold('s', path, platform::fileStamp(path).size, 0))
        errorLog << "Warning, " << path << " is larger than " << limit
                 << " bytes and was not read.\n";
}

// Tells why a file was not read, when the reason is the file's own.
void warnUnread(const std::string& path, std::size_t limit) {
    const int reason = errno;
    if (reason == EINVAL)
        warnSkipped(path);
    if (reason == EFBIG)
        warnTooLarge(path, limit);
}

} // namespace

std::optional<std::string> readPlayerFile(const std::string& path, std::size_t limit) {
    std::string content;
    if (platform::readRegularFile(path, content, limit))
        return content;
    warnUnread(path, limit);
    return std::nullopt;
}

bool openPlayerFile(platform::HeldFile& file, const std::string& path, std::size_t limit) {
    if (file.open(path, limit))
        return true;
    warnUnread(path, limit);
    return false;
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
        if (platform::isReplacementTemporary(path.substr(folder.size())))
            return true;
        if (isUtf8(path))
            return false;
        errorLog << "Warning, a file in " << folder << " whose name is no UTF-8 was skipped.\n";
        return true;
    };
    paths.erase(std::remove_if(paths.begin(), paths.end(), unreadable), paths.end());
    return paths;
}
