/*
 * Wraps libsodium's multi-part Ed25519 signing: each class starts the library and a fresh state,
 * takes the build through add, then adds the version text before finishing. Signer returns the
 * signature followed by the mark, and Verifier checks the sizes before the signature.
 */
#include "core/update_signature.hpp"

#include <string>

namespace updateSignature {
namespace {

void startSodium() {
    // Safe to call again; it only fails when the system has no source of randomness.
    if (sodium_init() < 0)
        throw "Unable to start libsodium.";
}

const unsigned char* bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// What follows the build's bytes in what is signed.
std::string versionText(int version) {
    return "\nQuorbel version " + std::to_string(version);
}

} // namespace

bool endsWithMark(const std::string& text) {
    // A text shorter than the mark never matches, so compare is never given a start before the
    // text.
    return text.size() >= markSize && text.compare(text.size() - markSize, markSize, mark) == 0;
}

Signer::Signer() {
    startSodium();
    crypto_sign_init(&state);
}

void Signer::add(const void* data, std::size_t length) {
    crypto_sign_update(&state, static_cast<const unsigned char*>(data), length);
}

std::string Signer::trailer(const std::string& secretKey, int version) {
    // A key of the wrong size gives an empty trailer and adds nothing to the state.
    if (secretKey.size() != secretKeySize)
        return std::string();
    const std::string text = versionText(version);
    add(text.data(), text.size());
    unsigned char signature[signatureSize];
    crypto_sign_final_create(&state, signature, nullptr, bytes(secretKey));
    return std::string(reinterpret_cast<const char*>(signature), signatureSize) + mark;
}

Verifier::Verifier() {
    startSodium();
    crypto_sign_init(&state);
}

void Verifier::add(const void* data, std::size_t length) {
    crypto_sign_update(&state, static_cast<const unsigned char*>(data), length);
}

bool Verifier::verify(const std::string& trailer, const std::string& publicKey, int version,
                      std::string& problem) {
    // These checks leave the state as it was, with the build added but not the version text.
    if (trailer.size() != trailerSize || !endsWithMark(trailer)) {
        problem = "it carries no signature";
        return false;
    }
    if (publicKey.size() != publicKeySize) {
        problem = "the game has no valid update key";
        return false;
    }
    const std::string text = versionText(version);
    add(text.data(), text.size());
    // Only the first signatureSize bytes of the trailer are read as the signature; the mark after
    // them is not.
    if (crypto_sign_final_verify(&state, bytes(trailer), bytes(publicKey)) != 0) {
        problem = "its signature is not the update key's for version " + std::to_string(version);
        return false;
    }
    return true;
}

} // namespace updateSignature
