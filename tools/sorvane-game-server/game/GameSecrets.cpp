/*
 * Hashes and checks passwords with libsodium, and makes session uuids and the keys derived from
 * them. The functions call Initialise themselves, so callers need no set-up order. Hashing and
 * verifying share the same slots, so further calls wait their turn.
 */
#include "tools/sorvane-game-server/game/GameSecrets.h"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <semaphore>
#include <stdexcept>

namespace SorvaneServer::GameSecrets {

namespace {

// Each hash takes crypto_pwhash_MEMLIMIT_INTERACTIVE (64 MiB); a few at a time keeps a burst of
// logins from taking the machine's memory.
std::counting_semaphore<8> s_hashSlots{2};

// Gives the slot back on every way out, a thrown exception included. A thread must not hold two:
// two threads each waiting for a second slot would block forever.
class HashSlot {
public:
    HashSlot() { s_hashSlots.acquire(); }
    ~HashSlot() { s_hashSlots.release(); }
    HashSlot(const HashSlot&) = delete;
    HashSlot& operator=(const HashSlot&) = delete;
};

} // namespace

void Initialise() {
    // sodium_init returns 1 when already initialised, so repeated calls are fine and only a
    // negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string HashPassword(std::string_view password) {
    Initialise();
    std::array<char, crypto_pwhash_STRBYTES> hash{};
    HashSlot slot;
    if (crypto_pwhash_str(hash.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return hash.data();
}

bool VerifyPassword(const std::string& hash, std::string_view password) {
    Initialise();
    // crypto_pwhash_STRBYTES counts the closing NUL, so a valid hash is shorter than that.
    if (hash.size() >= crypto_pwhash_STRBYTES) return false;
    HashSlot slot;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

namespace {

const std::string& StandInHash() {
    static const std::string s_hash = HashPassword("no account has this password");
    return s_hash;
}

} // namespace

// Computes the hash ahead; otherwise the first VerifyAgainstNobody would pay for hashing as well
// as verifying.
void PrepareStandInHash() {
    (void)StandInHash();
}

// Does the work of a password check and drops the result. StandInHash finishes before
// VerifyPassword takes its slot, so one call never holds two.
void VerifyAgainstNobody(std::string_view password) {
    (void)VerifyPassword(StandInHash(), password);
}

// No salt goes in, so the same uuid gives the same 64 hex digits each time.
std::string SessionKey(std::string_view uuid) {
    Initialise();
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(uuid.data()), uuid.size());
    std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return hex.data();
}

std::string NewSessionUuid() {
    Initialise();
    std::array<std::uint8_t, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36
        // characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0f];
    }
    return text;
}

} // namespace SorvaneServer::GameSecrets
