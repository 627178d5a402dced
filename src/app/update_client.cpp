#include "app/update_client.hpp"

#include "app/conf.hpp"
#include "build_settings.hpp"
#include "core/clock.hpp"
#include "core/log_channel.hpp"
#include "core/update_signature.hpp"
#include "media/text_printer.hpp"
#include "platform/clock.hpp"
#include "platform/file_replace.hpp"
#include "platform/files.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t answerSize = 10;
constexpr std::size_t lengthFieldSize = 20;
constexpr std::size_t packetDataSize = 2048;
constexpr std::size_t packetSize = lengthFieldSize + packetDataSize;
constexpr int packetsPerBurst = 100;
// A byte 1, then the number 0 as text in a 10-byte field.
constexpr char request[11] = {1, '0', 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Draws one update screen: `text` in opaque white, centred on (x, y) when `centred`, else
// left-aligned from there.
void drawUpdateScreen(const std::string& text, int x, int y, bool centred) {
    if (!currentConf)
        return;
    currentConf->beginFrame();
    currentConf->clearFrame();
    TextPrinter printer(x, y, Color(1.0f, 1.0f, 1.0f, 1.0f), centred ? 1 : 0);
    printer << text;
    currentConf->present();
}

// A decimal field read as atoi reads it (text that is no number reads 0), from a
// zero-terminated copy so a field without a zero byte is never read past. False when the
// number does not fit an int.
bool readNumber(const char* field, std::size_t size, int& value) {
    const std::string copy(field, size);
    errno = 0;
    const long number = std::strtol(copy.c_str(), nullptr, 10);
    if (errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return false;
    value = int(number);
    return true;
}

// The server's 10-byte answer, or -1 when none came in time.
int waitForVersion(net::Socket& socket, const UpdateOptions& options) {
    char answer[answerSize];
    const std::uint64_t since = frameClock.elapsedSeconds();
    while (frameClock.elapsedSeconds() - since <= options.answerWaitSeconds) {
        if (!socket.isReadable()) {
            platform::rest(1);
            continue;
        }
        // A partial answer is dropped; only 10 bytes in one piece count.
        if (socket.receive(answer, answerSize) == int(answerSize)) {
            int version = 0;
            readNumber(answer, answerSize, version);
            return version < 0 ? 0 : version;
        }
        if (socket.isClosed())
            break;
    }
    return -1;
}

class Download {
public:
    Download(net::Socket& socket, const UpdateOptions& options, int version)
        : socket(socket), options(options), version(version) {}
    ~Download() { discard(); }
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    int run();

private:
    enum class Read { packet, failed, quit };

    Read readPacket(char* packet);
    bool takePacket(const char* packet, int& length);
    bool store(const char* data, std::size_t length);
    bool writeOut(const char* data, std::size_t length);
    bool finish();
    bool pastDeadline();
    void fail(const std::string& reason);
    void discard();
    void drawProgress();

    net::Socket& socket;
    const UpdateOptions& options;
    // The version the server announced, which the signature must be for.
    const int version;
    // The build goes to a temporary beside the file and replaces it only once verified.
    std::optional<platform::FileReplacement> file;
    // The last bytes received, which may turn out to be the trailer.
    std::string held;
    updateSignature::Verifier verifier;
    std::uint64_t written = 0;
    std::uint64_t bytesReceived = 0;
    unsigned packets = 0;
    std::uint32_t startedAt = 0;
    std::uint32_t lastHeardAt = 0;
    std::string failure;
};

int Download::run() {
    socket.sendAll(request, sizeof request);
    // Readable by the player alone until the signature is checked.
    file.emplace(options.fileName, 0600);
    if (!file->isOpen())
        fail("unable to create " + options.fileName + ": " + std::strerror(errno));
    startedAt = lastHeardAt = frameClock.elapsedMilliseconds();

    std::vector<char> packet(packetSize);
    bool quit = false;
    bool complete = false;
    while (failure.empty()) {
        int burst = 0;
        while (burst < packetsPerBurst && failure.empty() && socket.isReadable()) {
            const Read read = readPacket(packet.data());
            if (read == Read::quit)
                quit = true;
            int length = 0;
            if (read != Read::packet || !takePacket(packet.data(), length))
                break;
            ++burst;
            // The first packet that is not full is the last.
            if (length < int(packetDataSize)) {
                complete = true;
                break;
            }
        }
        if (!failure.empty())
            break;
        drawProgress();
        if (quit || Conf::quitRequested()) {
            quit = true;
            break;
        }
        if (complete)
            break;
        if (pastDeadline())
            break;
        if (burst == 0) {
            if (frameClock.elapsedMilliseconds() - lastHeardAt > options.stallTimeoutMs) {
                fail("the server stopped sending");
                break;
            }
            platform::rest(1);
        }
    }
    gameLog << "Download took " << frameClock.elapsedMilliseconds() - startedAt
            << " milliseconds.\n";

    if (quit) {
        discard();
        return -1;
    }
    if (!failure.empty() || !finish()) {
        errorLog << "Warning, the update download failed (" << failure
                 << "); playing this version.\n";
        discard();
        return 0;
    }
    if (written == 0 || written > std::uint64_t(INT_MAX)) {
        errorLog << "Warning, the update download failed (a build of " << written
                 << " bytes); playing this version.\n";
        discard();
        return 0;
    }
    return int(written);
}

Download::Read Download::readPacket(char* packet) {
    std::size_t got = 0;
    while (got < packetSize) {
        if (!socket.isReadable()) {
            if (Conf::quitRequested())
                return Read::quit;
            if (frameClock.elapsedMilliseconds() - lastHeardAt > options.stallTimeoutMs) {
                fail("the server stopped in the middle of a packet");
                return Read::failed;
            }
            if (pastDeadline())
                return Read::failed;
            platform::rest(1);
            continue;
        }
        const int received = socket.receive(packet + got, unsigned(packetSize - got));
        if (received <= 0) {
            fail(received == 0 ? "the server closed the connection in the middle of a packet"
                               : "the connection failed: " + net::errorText(net::lastError()));
            return Read::failed;
        }
        got += std::size_t(received);
        lastHeardAt = frameClock.elapsedMilliseconds();
    }
    return Read::packet;
}

bool Download::takePacket(const char* packet, int& length) {
    ++packets;
    if (!readNumber(packet, lengthFieldSize, length) || length < 0 ||
        length > int(packetDataSize)) {
        fail("a packet claims a length of " +
             std::string(packet, strnlen(packet, lengthFieldSize)));
        return false;
    }
    bytesReceived += std::uint64_t(length);
    if (bytesReceived > options.largestBuild + updateSignature::trailerSize) {
        fail("the build is larger than " + std::to_string(options.largestBuild) + " bytes");
        return false;
    }
    return store(packet + lengthFieldSize, std::size_t(length));
}

// Everything but the last trailer's worth of bytes is surely the build: it goes to the file
// at once, and the rest waits for the end of the stream.
bool Download::store(const char* data, std::size_t length) {
    held.append(data, length);
    if (held.size() <= updateSignature::trailerSize)
        return true;
    const std::size_t surelyBuild = held.size() - updateSignature::trailerSize;
    if (!writeOut(held.data(), surelyBuild))
        return false;
    held.erase(0, surelyBuild);
    return true;
}

bool Download::writeOut(const char* data, std::size_t length) {
    verifier.add(data, length);
    if (!file->write(data, length)) {
        fail("unable to write " + options.fileName + ": " + std::strerror(errno));
        return false;
    }
    written += std::uint64_t(length);
    return true;
}

bool Download::finish() {
    if (!verifier.verify(held, options.publicKey, version, failure))
        return false;
    // The hand-over runs the file, so it must be executable.
    if (!file->commit(0755)) {
        fail("unable to write " + options.fileName + ": " + std::strerror(errno));
        return false;
    }
    file.reset();
    return true;
}

bool Download::pastDeadline() {
    if (frameClock.elapsedMilliseconds() - startedAt <= options.downloadDeadlineMs)
        return false;
    fail("it took longer than " + std::to_string(options.downloadDeadlineMs / 1000) + " seconds");
    return true;
}

void Download::fail(const std::string& reason) {
    if (failure.empty())
        failure = reason;
}

// A download that does not end in a verified build leaves only its temporary, which goes: a
// file of that name that was there before is not the game's to delete.
void Download::discard() {
    if (!file)
        return;
    file->discard();
    file.reset();
}

void Download::drawProgress() {
    const std::uint32_t milliseconds = frameClock.elapsedMilliseconds() - startedAt;
    // 512 full packets make a megabyte; bytes per millisecond are kilobytes per second.
    const std::string text =
        "Downloading new version.\nRecieved " + std::to_string(packets / 512) + " MB at " +
        std::to_string(milliseconds ? bytesReceived / milliseconds : 0) + " KB per second";
    drawUpdateScreen(text, 10, 200, false);
}

} // namespace

UpdateOptions builtInUpdateOptions() {
    return builtInUpdateOptions(buildSettings::updatePublicKey);
}

UpdateOptions builtInUpdateOptions(const char* publicKeyHex) {
    UpdateOptions options;
    options.host = buildSettings::updateHost;
    unsigned char key[updateSignature::publicKeySize];
    std::size_t keySize = 0;
    const char* end = nullptr;
    // Anything but exactly the key's digits leaves no key, which verifies nothing.
    if (sodium_hex2bin(key, sizeof key, publicKeyHex, std::strlen(publicKeyHex), nullptr, &keySize,
                       &end) == 0 &&
        keySize == sizeof key && *end == '\0')
        options.publicKey.assign(reinterpret_cast<const char*>(key), keySize);
    options.fileName = platform::currentFolder() + "update.exe";
    return options;
}

int checkForUpdate() {
    return checkForUpdate(builtInUpdateOptions());
}

int checkForUpdate(const UpdateOptions& options) {
    drawUpdateScreen("Checking for update... please wait.", 320, 240, true);
    try {
        net::Socket socket(net::Socket::tcp);
        const bool connected =
            socket.connectToHost(options.host, options.port, options.connectTimeoutMs);
        const int version = connected ? waitForVersion(socket, options) : -1;
        if (version < 0) {
            gameLog << "Unable to connect to update server.\n";
            return 0;
        }
        if (version <= gameVersion) {
            gameLog << "Already at latest version, not updating.\n";
            return 0;
        }
        gameLog << "Server version " << version << " is newer then me(" << gameVersion
                << "), updating...\n";
        Download download(socket, options, version);
        return download.run();
    } catch (const net::Socket::Error&) {
        errorLog << "Warning, unable to create a socket for the update check.\n";
        return 0;
    }
}
