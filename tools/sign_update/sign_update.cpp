// Makes the key pair of update builds and appends the signature trailer to a build.
#include "core/update_signature.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

const char usage[] = "usage: sign_update --new-key SECRET_KEY_FILE\n"
                     "       sign_update --public-key SECRET_KEY_FILE\n"
                     "       sign_update SECRET_KEY_FILE BUILD VERSION\n"
                     "VERSION is the number the update server announces for BUILD.\n";

// sodium_bin2hex writes a terminating NUL, so the buffer needs twice the bytes plus one; pop_back
// drops that NUL. For 32 bytes, the buffer holds 65 characters and 64 hex digits are returned.
std::string hexOf(const std::string& bytes) {
    std::string hex(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                   bytes.size());
    hex.pop_back();
    return hex;
}

// libsodium's secret key holds the public key in its second half.
std::string publicKeyOf(const std::string& secretKey) {
    return secretKey.substr(updateSignature::secretKeySize - updateSignature::publicKeySize);
}

int newKey(const std::string& path) {
    unsigned char publicKey[updateSignature::publicKeySize];
    unsigned char secretKey[updateSignature::secretKeySize];
    crypto_sign_keypair(publicKey, secretKey);
    const std::string text =
        hexOf(std::string(reinterpret_cast<const char*>(secretKey), sizeof secretKey)) + "\n";
    sodium_memzero(secretKey, sizeof secretKey);
    // Only the owner may read the secret key; an existing key is never overwritten.
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0) {
        std::cerr << "sign_update: cannot create " << path << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    // One write call must take the whole text; a short write counts as a failure.
    const bool good = write(file, text.data(), text.size()) == ssize_t(text.size());
    if (close(file) != 0 || !good) {
        std::cerr << "sign_update: cannot write " << path << "\n";
        // Removes the partly written file, so a later run with O_EXCL is not blocked by it.
        unlink(path.c_str());
        return 1;
    }
    // The public key is printed only after the secret key file is stored.
    std::cout << hexOf(std::string(reinterpret_cast<const char*>(publicKey), sizeof publicKey))
              << "\n";
    return 0;
}

// Reads the first whitespace-separated token of the file as hex. Any failure of the read or the
// decoding, or a decoded length other than secretKeySize bytes, rejects the file with a message.
bool readSecretKey(const std::string& path, std::string& secretKey) {
    std::ifstream file(path);
    std::string hex;
    file >> hex;
    unsigned char key[updateSignature::secretKeySize];
    std::size_t size = 0;
    if (!file ||
        sodium_hex2bin(key, sizeof key, hex.c_str(), hex.size(), nullptr, &size, nullptr) != 0 ||
        size != sizeof key) {
        std::cerr << "sign_update: " << path << " holds no secret key\n";
        return false;
    }
    secretKey.assign(reinterpret_cast<const char*>(key), size);
    sodium_memzero(key, sizeof key);
    return true;
}

// A version as the game reads the server's answer: a positive whole number, digits only here.
bool readVersion(const char* text, int& version) {
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || number < 1 || number > INT_MAX ||
        !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    version = int(number);
    return true;
}

int sign(const std::string& keyPath, const std::string& buildPath, int version) {
    std::string secretKey;
    if (!readSecretKey(keyPath, secretKey))
        return 1;
    std::ifstream build(buildPath, std::ios::binary);
    if (!build) {
        std::cerr << "sign_update: cannot read " << buildPath << "\n";
        return 1;
    }
    // A second trailer would end up inside the build, in front of its appended datafile.
    build.seekg(0, std::ios::end);
    const std::streamoff size = build.tellg();
    // A build shorter than the mark cannot hold a trailer, so its tail is not read.
    std::string tail(updateSignature::markSize, '\0');
    if (size >= std::streamoff(tail.size())) {
        build.seekg(size - std::streamoff(tail.size()));
        build.read(tail.data(), std::streamsize(tail.size()));
    }
    if (updateSignature::endsWithMark(tail)) {
        std::cerr << "sign_update: " << buildPath << " is already signed\n";
        return 1;
    }
    // The seek and read at the end may have set eof or fail, which would make every later read
    // fail; clear resets them before rewinding.
    build.clear();
    build.seekg(0);
    updateSignature::Signer signer;
    char buffer[65536];
    // The last block is usually partial: read then returns false but gcount is above zero, so it
    // is still added. A 70000-byte build gives blocks of 65536 and 4464 bytes.
    while (build.read(buffer, sizeof buffer) || build.gcount() > 0)
        signer.add(buffer, std::size_t(build.gcount()));
    // bad tells a read error apart from the normal end of the file.
    if (build.bad()) {
        std::cerr << "sign_update: cannot read " << buildPath << "\n";
        return 1;
    }
    // The input stream is closed before the same file is opened again for appending.
    build.close();
    const std::string trailer = signer.trailer(secretKey, version);
    sodium_memzero(secretKey.data(), secretKey.size());
    // Append mode writes the trailer after the existing bytes. Checking the stream after close
    // also catches a failure while flushing.
    std::ofstream output(buildPath, std::ios::binary | std::ios::app);
    output.write(trailer.data(), std::streamsize(trailer.size()));
    output.close();
    if (!output) {
        std::cerr << "sign_update: cannot write " << buildPath << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // libsodium must be initialised before any of its other calls; a negative result means it
    // could not start.
    if (sodium_init() < 0) {
        std::cerr << "sign_update: cannot start libsodium\n";
        return 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--new-key") == 0)
        return newKey(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--public-key") == 0) {
        std::string secretKey;
        if (!readSecretKey(argv[2], secretKey))
            return 1;
        std::cout << hexOf(publicKeyOf(secretKey)) << "\n";
        return 0;
    }
    int version = 0;
    // A first argument starting with '-' is never taken as a key path, so a mistyped option prints
    // the usage and exits with 2.
    if (argc == 4 && argv[1][0] != '-') {
        if (!readVersion(argv[3], version)) {
            std::cerr << "sign_update: " << argv[3] << " is no version\n";
            return 2;
        }
        return sign(argv[1], argv[2], version);
    }
    std::cerr << usage;
    return 2;
}
