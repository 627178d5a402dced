#include "app/update_client.hpp"

#include "app/conf.hpp"
#include "build_settings.hpp"
#include "core/clock.hpp"
#include "core/log_channel.hpp"
#include "support/fake_clock.hpp"
#include "support/file_size_limit.hpp"
#include "support/folder_listing.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using namespace std::string_literals;

// How long either end waits for the other: longer than a loaded machine holds a thread up.
// The peer is a thread of the test, and a machine busy with other builds and a full disk queue
// has held these tests up for over a minute.
constexpr int peerWaitMs = 300000;

// The server side of the protocol, on raw descriptors so it shares no code with the game.
void sendBytes(int connection, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t put =
            send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put <= 0)
            return;
        sent += std::size_t(put);
    }
}

// Up to `count` bytes, as many as come before the game closes or stops sending.
std::string readBytes(int connection, std::size_t count) {
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < count) {
        pollfd wait{connection, POLLIN, 0};
        if (poll(&wait, 1, peerWaitMs) != 1)
            break;
        const ssize_t got =
            recv(connection, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
        if (got <= 0)
            break;
        bytes.append(buffer, std::size_t(got));
    }
    return bytes;
}

std::string withZeros(std::string text, std::size_t size) {
    text.resize(size, '\0');
    return text;
}

std::string answer(const std::string& text) {
    return withZeros(text, 10);
}

std::string packet(const std::string& lengthField, const std::string& data) {
    return withZeros(lengthField, 20) + withZeros(data, 2048);
}

// The stream cut into packets the way the server sends it: full ones, then a shorter last.
std::vector<std::string> packetsOf(const std::string& stream, std::vector<std::size_t>& lengths) {
    std::vector<std::string> packets;
    for (std::size_t offset = 0;; offset += 2048) {
        const std::string data = stream.substr(std::min(offset, stream.size()), 2048);
        packets.push_back(packet(std::to_string(data.size()), data));
        lengths.push_back(data.size());
        if (data.size() < 2048)
            return packets;
    }
}

std::string joined(const std::vector<std::string>& pieces) {
    std::string all;
    for (const std::string& piece : pieces)
        all += piece;
    return all;
}

const std::string expectedRequest = "\x01"s + "0" + std::string(9, '\0');
// What the test folder holds when no build is in it.
const std::vector<std::string> logsOnly{"errors.txt", "log.txt"};

struct KeyPair {
    KeyPair() {
        EXPECT_GE(sodium_init(), 0);
        unsigned char publicBytes[crypto_sign_PUBLICKEYBYTES];
        unsigned char secretBytes[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(publicBytes, secretBytes);
        publicKey.assign(reinterpret_cast<char*>(publicBytes), sizeof publicBytes);
        secretKey.assign(reinterpret_cast<char*>(secretBytes), sizeof secretBytes);
    }
    std::string publicKey;
    std::string secretKey;
};

// What the publisher of an update serves: the build, the signature of the build followed by
// its version, and the mark.
std::string signedStream(const std::string& build, const KeyPair& key, int version) {
    const std::string versionText = "\nQuorbel version " + std::to_string(version);
    crypto_sign_state state;
    crypto_sign_init(&state);
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(build.data()), build.size());
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(versionText.data()),
                       versionText.size());
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_final_create(&state, signature, nullptr,
                             reinterpret_cast<const unsigned char*>(key.secretKey.data()));
    return build + std::string(reinterpret_cast<char*>(signature), sizeof signature) + "QUORBSIG";
}

std::string randomBuild(std::size_t size) {
    std::string build(size, '\0');
    randombytes_buf(build.data(), build.size());
    return build;
}

// A server on 127.0.0.1 for one connection. With a script it serves on a thread of its own
// and, after the script, waits for the game to close; without one the test accepts by hand.
class FakeServer {
public:
    using Script = std::function<void(int connection)>;

    explicit FakeServer(Script script = nullptr) {
        listening = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listening, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(listening, 4) != 0 ||
            getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            ADD_FAILURE() << "no server socket";
        port = ntohs(address.sin_port);
        if (script)
            thread = std::thread([this, script] {
                if (acceptNow() < 0)
                    return;
                script(connection);
                readBytes(connection, std::size_t(-1));
            });
    }
    ~FakeServer() {
        finish();
        if (connection >= 0)
            close(connection);
        close(listening);
    }

    int acceptNow() {
        pollfd wait{listening, POLLIN, 0};
        if (poll(&wait, 1, peerWaitMs) == 1)
            connection = accept(listening, nullptr, nullptr);
        return connection;
    }
    // Waits until the script has played and the game has closed the connection.
    void finish() {
        if (thread.joinable())
            thread.join();
    }

    std::uint16_t port = 0;
    int connection = -1;

private:
    int listening = -1;
    std::thread thread;
};

// A clock whose time passes only when the game rests, by at least a millisecond each time, so
// waits of seconds take no time; each rest first runs the next queued step of the test.
class SteppingClock : public FakeClock {
public:
    void rest(unsigned milliseconds) override {
        FakeClock::rest(milliseconds);
        advance(milliseconds ? milliseconds : 1);
        if (!steps.empty()) {
            const auto step = std::move(steps.front());
            steps.pop_front();
            step();
        }
    }
    std::deque<std::function<void()>> steps;
};

class UpdateClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        gameLog.addFile(folder / "log.txt");
        errorLog.addFile(folder / "errors.txt");
        options.host = "127.0.0.1";
        options.publicKey = key.publicKey;
        options.fileName = folder / "update.exe";
        // The game waits for the test's own peer thread as long as the peer waits for the
        // game; the game's short waits are checked on a clock the test drives.
        options.connectTimeoutMs = peerWaitMs;
        options.answerWaitSeconds = peerWaitMs / 1000;
        options.stallTimeoutMs = peerWaitMs;
    }
    void TearDown() override {
        gameLog.removeFile(folder / "log.txt");
        errorLog.removeFile(folder / "errors.txt");
        closeButtonPressed = false;
    }

    int check(FakeServer& server) {
        options.port = server.port;
        return checkForUpdate(options);
    }
    std::string log() { return readFile(folder / "log.txt"); }
    std::string errors() { return readFile(folder / "errors.txt"); }
    bool logHas(const std::string& text) { return log().find(text) != std::string::npos; }
    bool updateExists() { return std::filesystem::exists(options.fileName); }

    TempFolder folder;
    KeyPair key;
    UpdateOptions options;
};

TEST_F(UpdateClientTest, DownloadsAVerifiedBuildWithoutItsSignature) {
    struct Case {
        std::size_t buildSize;
        std::vector<std::size_t> lengths;
        std::size_t piece; // the server sends in pieces of this size, 0: whole packets
    };
    const std::size_t trailer = 72;
    const Case cases[] = {
        {4196 - trailer, {2048, 2048, 100}, 0},
        // An exact multiple of a packet still ends with a packet, an empty one.
        {4096 - trailer, {2048, 2048, 0}, 0},
        {10, {10 + trailer}, 0},
        // Packets that arrive in pieces are put together before they are read.
        {3000, {2048, 3000 + trailer - 2048}, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buildSize);
        const std::string build = randomBuild(c.buildSize);
        std::vector<std::size_t> lengths;
        const std::string stream = joined(packetsOf(signedStream(build, key, 6), lengths));
        EXPECT_EQ(lengths, c.lengths);
        std::string request;
        FakeServer server([&](int connection) {
            sendBytes(connection, answer("6"));
            request = readBytes(connection, 11);
            const std::size_t piece = c.piece ? c.piece : stream.size();
            for (std::size_t offset = 0; offset < stream.size(); offset += piece) {
                sendBytes(connection, stream.substr(offset, piece));
                if (c.piece)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });

        EXPECT_EQ(check(server), int(c.buildSize));
        server.finish();
        EXPECT_EQ(request, expectedRequest);
        EXPECT_EQ(readFile(options.fileName), build);
        struct stat info;
        ASSERT_EQ(stat(options.fileName.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0755u);
    }
    EXPECT_TRUE(logHas("Server version 6 is newer then me(5), updating...\n"));
    EXPECT_TRUE(logHas("Download took "));
    EXPECT_EQ(errors(), "");
}

TEST_F(UpdateClientTest, OnlyAGreaterVersionStartsTheDownload) {
    const struct {
        std::string answer;
        int version; // 0: no update
    } cases[] = {
        {answer("6"), 6},
        {"6xyz!?abcd", 6},
        {answer("  +12"), 12},
        {answer("5"), 0},
        {answer("0005"), 0},
        {"abcdefghij", 0},
        {answer("-7"), 0},
        // Too big for a number: read as nothing.
        {"9999999999", 0},
    };
    const std::string build = randomBuild(100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::string stream = signedStream(build, key, c.version);
        std::filesystem::remove(options.fileName);
        std::string request;
        FakeServer server([&](int connection) {
            sendBytes(connection, c.answer);
            request = readBytes(connection, 11);
            if (!request.empty())
                sendBytes(connection, packet(std::to_string(stream.size()), stream));
        });
        const std::size_t logSize = log().size();

        EXPECT_EQ(check(server), c.version ? int(build.size()) : 0);
        server.finish();
        const std::string said = log().substr(logSize);
        if (c.version) {
            EXPECT_EQ(request, expectedRequest);
            EXPECT_NE(said.find("Server version " + std::to_string(c.version) +
                                " is newer then me(5), updating...\n"),
                      std::string::npos)
                << said;
        } else {
            EXPECT_EQ(request, "");
            EXPECT_NE(said.find("Already at latest version, not updating.\n"), std::string::npos)
                << said;
            EXPECT_FALSE(updateExists());
        }
    }
}

TEST_F(UpdateClientTest, ABadDownloadIsDeletedAndCountsAsNoUpdate) {
    const std::string build = randomBuild(3000);
    const std::string stream = signedStream(build, key, 7);
    std::vector<std::size_t> lengths;
    const std::vector<std::string> good = packetsOf(stream, lengths);
    std::string tampered = stream;
    tampered[1234] ^= 1;
    const std::string foreign = signedStream(build, KeyPair(), 7);
    // A build that was really signed, but for the running version: served again as newer.
    const std::string replayed = signedStream(build, key, gameVersion);
    const auto halfClose = [](int connection) { shutdown(connection, SHUT_WR); };

    const struct {
        const char* name;
        std::function<void(int)> serve;
        std::string reason;
    } cases[] = {
        {"length above a packet",
         [&](int c) { sendBytes(c, good[0] + packet("4000", stream.substr(2048))); },
         "a packet claims a length of 4000"},
        {"negative length", [&](int c) { sendBytes(c, packet("-1", "")); },
         "a packet claims a length of -1"},
        {"length too big for a number",
         [&](int c) { sendBytes(c, packet(std::string(20, '9'), "")); },
         "a packet claims a length of 99999999999999999999"},
        {"close in the middle of a packet",
         [&](int c) {
             sendBytes(c, good[0] + good[1].substr(0, 1000));
             halfClose(c);
         },
         "the server closed the connection in the middle of a packet"},
        {"close after full packets only",
         [&](int c) {
             sendBytes(c, good[0]);
             halfClose(c);
         },
         "the server closed the connection in the middle of a packet"},
        {"signed with another key",
         [&](int c) {
             std::vector<std::size_t> ignored;
             sendBytes(c, joined(packetsOf(foreign, ignored)));
         },
         "its signature is not the update key's for version 7"},
        {"an older signed build served as newer",
         [&](int c) {
             std::vector<std::size_t> ignored;
             sendBytes(c, joined(packetsOf(replayed, ignored)));
         },
         "its signature is not the update key's for version 7"},
        {"changed after signing",
         [&](int c) {
             std::vector<std::size_t> ignored;
             sendBytes(c, joined(packetsOf(tampered, ignored)));
         },
         "its signature is not the update key's for version 7"},
        {"not signed", [&](int c) { sendBytes(c, packet("50", build.substr(0, 50))); },
         "it carries no signature"},
    };
    const std::vector<std::string> logsAndUpdate{"errors.txt", "log.txt", "update.exe"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A file of that name that the game did not write is not the game's to delete.
        writeFile(options.fileName, "somebody's own update.exe");
        const std::size_t logSize = log().size();
        const std::size_t errorsSize = errors().size();
        FakeServer server([&](int connection) {
            sendBytes(connection, answer("7"));
            readBytes(connection, 11);
            c.serve(connection);
        });

        EXPECT_EQ(check(server), 0);
        EXPECT_EQ(readFile(options.fileName), "somebody's own update.exe");
        EXPECT_EQ(folderEntries(folder.path()), logsAndUpdate) << "a temporary was left behind";
        EXPECT_NE(log().substr(logSize).find("Download took "), std::string::npos);
        const std::string said = errors().substr(errorsSize);
        EXPECT_NE(said.find("Warning, the update download failed (" + c.reason + ")"),
                  std::string::npos)
            << said;
    }
}

TEST_F(UpdateClientTest, AFileThatCannotBeWrittenCountsAsNoUpdate) {
    options.fileName = folder / "missing/update.exe";
    const std::string stream = signedStream(randomBuild(100), key, 6);
    FakeServer server([&](int connection) {
        sendBytes(connection, answer("6"));
        readBytes(connection, 11);
        sendBytes(connection, packet(std::to_string(stream.size()), stream));
    });
    EXPECT_EQ(check(server), 0);
    EXPECT_NE(errors().find("unable to create " + options.fileName), std::string::npos) << errors();
}

// Peers that say nothing, or too little, cost the time limits and no more.
TEST_F(UpdateClientTest, QuietPeersEndTheCheckAfterTheirTimeLimits) {
    options.answerWaitSeconds = UpdateOptions().answerWaitSeconds;
    {
        SCOPED_TRACE("nobody listening");
        std::uint16_t port;
        {
            FakeServer gone;
            port = gone.port;
        }
        options.port = port;
        EXPECT_EQ(checkForUpdate(options), 0);
        EXPECT_TRUE(logHas("Unable to connect to update server.\n"));
    }
    {
        SCOPED_TRACE("no answer");
        SteppingClock clock;
        FakeServer server;
        clock.steps.push_back([&] { server.acceptNow(); });
        EXPECT_EQ(check(server), 0);
        // The answer may come until the whole-second reading has moved on by more than 4.
        EXPECT_GE(frameClock.elapsedMilliseconds(), 4000u);
        EXPECT_LE(frameClock.elapsedMilliseconds(), 5000u);
    }
    {
        SCOPED_TRACE("an answer in two pieces");
        SteppingClock clock;
        FakeServer server;
        const std::string whole = answer("6");
        clock.steps.push_back([&] {
            server.acceptNow();
            sendBytes(server.connection, whole.substr(0, 4));
        });
        clock.steps.push_back([&] { sendBytes(server.connection, whole.substr(4)); });
        const std::size_t logSize = log().size();
        EXPECT_EQ(check(server), 0);
        EXPECT_NE(log().substr(logSize).find("Unable to connect to update server.\n"),
                  std::string::npos);
        EXPECT_EQ(readBytes(server.connection, 11), "") << "a request was sent";
    }
    const struct {
        const char* name;
        std::string stream;
        std::string reason;
    } stalls[] = {
        {"between packets", packet("2048", ""), "the server stopped sending"},
        {"inside a packet", packet("2048", "").substr(0, 100),
         "the server stopped in the middle of a packet"},
    };
    for (const auto& stall : stalls) {
        SCOPED_TRACE(stall.name);
        SteppingClock clock;
        FakeServer server;
        clock.steps.push_back([&] {
            server.acceptNow();
            sendBytes(server.connection, answer("6") + stall.stream);
        });
        options.stallTimeoutMs = 30000;
        EXPECT_EQ(check(server), 0);
        EXPECT_GE(frameClock.elapsedMilliseconds(), 30000u);
        EXPECT_FALSE(updateExists());
        EXPECT_NE(errors().find(stall.reason), std::string::npos) << errors();
    }
}

// A server that drips a byte at a time keeps the stall timer from running out; one that
// floods sends without end. Neither holds the game or fills the disk.
TEST_F(UpdateClientTest, ADripHitsTheDeadlineAndAFloodTheSizeCap) {
    {
        SCOPED_TRACE("drip");
        SteppingClock clock;
        FakeServer server;
        const std::string stream = packet("2048", randomBuild(2048));
        std::size_t dripped = 0;
        std::function<void()> drip = [&] {
            // A byte a second, well inside the stall limit, for five minutes at the most.
            sendBytes(server.connection, stream.substr(dripped++, 1));
            clock.advance(1000);
            if (dripped < 300)
                clock.steps.push_back(drip);
        };
        clock.steps.push_back([&] {
            server.acceptNow();
            // Each byte leaves at once, rather than waiting for the last one's acknowledgement.
            const int noDelay = 1;
            setsockopt(server.connection, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
            sendBytes(server.connection, answer("6"));
            clock.steps.push_back(drip);
        });
        options.stallTimeoutMs = 30000;
        options.downloadDeadlineMs = 120000;
        EXPECT_EQ(check(server), 0);
        EXPECT_GE(frameClock.elapsedMilliseconds(), 120000u);
        EXPECT_LT(dripped, 200u);
        EXPECT_FALSE(updateExists());
        EXPECT_NE(errors().find("Warning, the update download failed (it took longer than 120 "
                                "seconds); playing this version."),
                  std::string::npos)
            << errors();
    }
    {
        SCOPED_TRACE("flood");
        options.largestBuild = 10000;
        const std::string full = packet("2048", randomBuild(2048));
        std::size_t sent = 0;
        FakeServer server([&](int connection) {
            sendBytes(connection, answer("6"));
            readBytes(connection, 11);
            // Full packets until the game hangs up, with a bound so a broken game cannot
            // keep the test going.
            while (sent < 1000 &&
                   send(connection, full.data(), full.size(), MSG_NOSIGNAL) == ssize_t(full.size()))
                ++sent;
        });
        {
            // No file may grow past the cap: a write beyond it fails and says so, in place
            // of the refusal below. The logs stay far below it.
            FileSizeLimit cap(options.largestBuild);
            EXPECT_EQ(check(server), 0);
        }
        server.finish();
        EXPECT_FALSE(updateExists());
        EXPECT_EQ(folderEntries(folder.path()), logsOnly) << "a temporary was left behind";
        EXPECT_NE(errors().find("Warning, the update download failed (the build is larger than "
                                "10000 bytes); playing this version."),
                  std::string::npos)
            << errors();
    }
}

TEST_F(UpdateClientTest, QuittingDuringTheDownloadEndsItWithoutAnUpdate) {
    for (const std::size_t sent : {2 * 2068, 2068 + 500}) {
        SCOPED_TRACE(sent);
        closeButtonPressed = false;
        const std::string stream = signedStream(randomBuild(10000), key, 6);
        std::vector<std::size_t> lengths;
        const std::string packets = joined(packetsOf(stream, lengths));
        FakeServer server([&](int connection) {
            sendBytes(connection, answer("6"));
            readBytes(connection, 11);
            sendBytes(connection, packets.substr(0, sent));
            closeButtonPressed = true;
        });

        EXPECT_EQ(check(server), -1);
        EXPECT_FALSE(updateExists());
        EXPECT_EQ(folderEntries(folder.path()), logsOnly) << "a temporary was left behind";
    }
    EXPECT_TRUE(logHas("Download took "));
}

// Runs the signing tool; its standard output, or nothing when it failed.
std::optional<std::string> signUpdate(const std::string& arguments) {
    const std::string command = std::string("'") + QUORBEL_SIGN_UPDATE + "' " + arguments;
    FILE* tool = popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, tool))
        output += buffer;
    if (pclose(tool) != 0)
        return std::nullopt;
    return output;
}

TEST_F(UpdateClientTest, ABuildSignedWithTheSigningToolIsAccepted) {
    const std::string keyFile = folder / "update.key";
    const std::string buildFile = folder / "build";
    const std::string build = randomBuild(5000);
    writeFile(buildFile, build);

    const auto publicHex = signUpdate("--new-key '" + keyFile + "'");
    ASSERT_TRUE(publicHex);
    EXPECT_EQ(signUpdate("--public-key '" + keyFile + "'"), publicHex);
    EXPECT_FALSE(signUpdate("--new-key '" + keyFile + "'")) << "overwrote the secret key";
    struct stat info;
    ASSERT_EQ(stat(keyFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    for (const char* version : {"", "0", "-6", "6x", "x", "99999999999"})
        EXPECT_FALSE(signUpdate("'" + keyFile + "' '" + buildFile + "' '" + version + "'"))
            << "signed for version '" << version << "'";
    EXPECT_EQ(readFile(buildFile), build);
    ASSERT_TRUE(signUpdate("'" + keyFile + "' '" + buildFile + "' 6"));
    const std::string signedBuild = readFile(buildFile);
    EXPECT_FALSE(signUpdate("'" + keyFile + "' '" + buildFile + "' 7")) << "signed twice";
    EXPECT_EQ(readFile(buildFile), signedBuild);

    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    std::size_t size = 0;
    ASSERT_EQ(sodium_hex2bin(publicKey, sizeof publicKey, publicHex->c_str(), publicHex->size(),
                             "\n", &size, nullptr),
              0);
    options.publicKey.assign(reinterpret_cast<char*>(publicKey), size);
    std::vector<std::size_t> lengths;
    const std::string packets = joined(packetsOf(signedBuild, lengths));
    FakeServer server([&](int connection) {
        sendBytes(connection, answer("6"));
        readBytes(connection, 11);
        sendBytes(connection, packets);
    });
    EXPECT_EQ(check(server), int(build.size()));
    EXPECT_EQ(readFile(options.fileName), build);
}

TEST_F(UpdateClientTest, OnlyTheBuiltInKeyOfTheRightSizeAcceptsAnUpdate) {
    char hex[2 * crypto_sign_PUBLICKEYBYTES + 1];
    sodium_bin2hex(hex, sizeof hex, reinterpret_cast<const unsigned char*>(key.publicKey.data()),
                   key.publicKey.size());
    const std::string good = hex;
    const struct {
        const char* name;
        std::string hex;
        bool accepted;
    } cases[] = {
        {"the signing key", good, true},
        {"the default key", buildSettings::updatePublicKey, false},
        {"no key", "", false},
        {"a byte short", good.substr(2), false},
        {"a byte long", good + "00", false},
        {"not hex", good.substr(0, 62) + "zz", false},
        {"trailing text", good + " ", false},
    };
    const std::string build = randomBuild(300);
    const std::string stream = signedStream(build, key, 6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateOptions builtIn = builtInUpdateOptions(c.hex.c_str());
        options.publicKey = builtIn.publicKey;
        FakeServer server([&](int connection) {
            sendBytes(connection, answer("6"));
            readBytes(connection, 11);
            sendBytes(connection, packet(std::to_string(stream.size()), stream));
        });
        EXPECT_EQ(check(server), c.accepted ? int(build.size()) : 0);
        EXPECT_EQ(updateExists(), c.accepted);
        std::filesystem::remove(options.fileName);
    }
}

// A name server that answers only once the test lets it.
struct SlowNameServer {
    static bool resolve(const std::string&, std::string& addressOut) {
        std::unique_lock<std::mutex> hold(mutex);
        answered.wait(hold, [] { return released; });
        addressOut = "127.0.0.1";
        ++lookupsEnded;
        answered.notify_all();
        return true;
    }
    static std::mutex mutex;
    static std::condition_variable answered;
    static bool released;
    static int lookupsEnded;
};
std::mutex SlowNameServer::mutex;
std::condition_variable SlowNameServer::answered;
bool SlowNameServer::released = false;
int SlowNameServer::lookupsEnded = 0;

// The lookup of the server's name counts against the same time limit as the connection: a
// name server that never answers in time means no update, not a game that hangs.
TEST_F(UpdateClientTest, ANameServerThatDoesNotAnswerInTimeMeansNoUpdate) {
    options.host = "updates.quorbel.invalid";
    // The game's own wait: the name server stays silent until released, so no slowness of the
    // machine can pass for an answer.
    options.connectTimeoutMs = net::defaultConnectTimeoutMs;
    // Silent again, as a repeated run finds it after the last one released it.
    {
        const std::lock_guard<std::mutex> hold(SlowNameServer::mutex);
        SlowNameServer::released = false;
        SlowNameServer::lookupsEnded = 0;
    }
    const net::HostResolver previous = net::setHostResolver(&SlowNameServer::resolve);
    EXPECT_EQ(checkForUpdate(options), 0);
    EXPECT_TRUE(logHas("Unable to connect to update server.\n")) << log();
    EXPECT_FALSE(updateExists());

    // The lookup the check gave up on still ends, on its own thread, and is ignored.
    {
        std::unique_lock<std::mutex> hold(SlowNameServer::mutex);
        SlowNameServer::released = true;
        SlowNameServer::answered.notify_all();
        SlowNameServer::answered.wait(hold, [] { return SlowNameServer::lookupsEnded == 1; });
    }
    net::setHostResolver(previous);
}

} // namespace
