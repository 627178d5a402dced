// Asks the update server for a newer build and downloads it, signature checked, into a file.
#pragma once

#include "platform/socket.hpp"

#include <cstdint>
#include <string>

// The game's own version: a server with a greater one has a newer build.
constexpr int gameVersion = 5;
constexpr std::uint16_t updatePort = 3590;

// Where the check goes, which key signs the builds and how long it waits.
struct UpdateOptions {
    std::string host;
    std::uint16_t port = updatePort;
    // The raw Ed25519 public key of update builds.
    std::string publicKey;
    // Where the new build goes.
    std::string fileName;
    int connectTimeoutMs = net::defaultConnectTimeoutMs;
    // The answer may come while the whole-second reading of frameClock has advanced by this
    // much or less.
    std::uint64_t answerWaitSeconds = 4;
    // A download that receives nothing for this long has failed.
    std::uint32_t stallTimeoutMs = 30000;
    // A download still going after this long has failed, however steadily bytes trickle in.
    std::uint32_t downloadDeadlineMs = 300000;
    // A longer build is refused as soon as its bytes pass this many.
    std::uint64_t largestBuild = std::uint64_t(64) << 20;
};

// The server and the key the game was built with; the build goes to "update.exe" in the
// current folder, where the hand-over starts it.
UpdateOptions builtInUpdateOptions();
// The same with another key, in hex: anything but 64 hex digits gives no key.
UpdateOptions builtInUpdateOptions(const char* publicKeyHex);

// 0: play; positive: bytes of a new, verified build in the file; -1: the player quit during
// the download. Whatever fails on the way counts as no update and leaves the file as it was.
int checkForUpdate();
int checkForUpdate(const UpdateOptions& options);
