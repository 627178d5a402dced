// The trailer that follows a build on the update server's stream: the Ed25519 signature
// (libsodium's multi-part form, so a build of any size is signed and checked piece by piece)
// of the build followed by its version, and a mark. Signing the version keeps an older signed
// build from being served again as a newer one. The trailer is never part of the build itself.
#pragma once

#include <sodium.h>

#include <cstddef>
#include <string>

namespace updateSignature {

constexpr std::size_t signatureSize = crypto_sign_BYTES;
constexpr char mark[] = "QUORBSIG";
constexpr std::size_t markSize = sizeof mark - 1;
// The trailer: the signature, then the mark.
constexpr std::size_t trailerSize = signatureSize + markSize;
constexpr std::size_t publicKeySize = crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t secretKeySize = crypto_sign_SECRETKEYBYTES;

// True when the text ends with a trailer's mark.
bool endsWithMark(const std::string& text);

// Signs a build fed to it piece by piece.
class Signer {
public:
    Signer();
    void add(const void* data, std::size_t length);
    // The trailer for everything added as the build of `version`; the key is libsodium's
    // secretKeySize-byte form.
    std::string trailer(const std::string& secretKey, int version);

private:
    crypto_sign_state state;
};

// Checks a build fed to it piece by piece against the trailer that followed it.
class Verifier {
public:
    Verifier();
    void add(const void* data, std::size_t length);
    // False, with the reason, when the trailer is no trailer or its signature is not the
    // key's signature of what was added as the build of `version`.
    bool verify(const std::string& trailer, const std::string& publicKey, int version,
                std::string& problem);

private:
    crypto_sign_state state;
};

} // namespace updateSignature
