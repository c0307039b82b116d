/*
 * Makes and compares the secrets of a teacher's session with libsodium, giving random ids, hashes
 * and form tokens as lower-case hex. The functions keep no state, and those that draw random bytes
 * or hash call Ready first.
 */
#include "tools/sorvane-game-server/teacher/TeacherSecrets.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace SorvaneServer::TeacherSecrets {

namespace {

// sodium_bin2hex also writes a closing NUL, so the buffer is one longer than the digits: 32 bytes
// need 65 characters, and dropping the last leaves 64.
std::string Hex(const unsigned char* bytes, std::size_t size) {
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}

// sodium_init returns 1 when the library is already set up, so repeated calls do no harm; only a
// negative result is a failure.
void Ready() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

std::string NewToken() {
    Ready();
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return Hex(bytes.data(), bytes.size());
}

std::string HashToken(std::string_view token) {
    Ready();
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()), token.size());
    return Hex(digest.data(), digest.size());
}

// BLAKE2b takes a key of at most 64 bytes, which the 64 hex digits of a NewToken just fill.
std::string FormToken(std::string_view csrfKey, std::string_view formPath) {
    Ready();
    std::array<unsigned char, 32> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(formPath.data()),
                       formPath.size(), reinterpret_cast<const unsigned char*>(csrfKey.data()),
                       csrfKey.size());
    return Hex(digest.data(), digest.size());
}

bool SameToken(std::string_view a, std::string_view b) {
    // sodium_memcmp reads the same number of bytes from both sides, so the lengths must agree
    // first. Two empty texts do not match, so a missing token cannot equal an empty one.
    if (a.size() != b.size() || a.empty()) return false;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace SorvaneServer::TeacherSecrets
