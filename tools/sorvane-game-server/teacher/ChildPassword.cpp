/*
 * Builds a password one character at a time from the header's alphabets, each position chosen by
 * libsodium or by the caller's function.
 */
#include "tools/sorvane-game-server/teacher/ChildPassword.h"

#include <sodium.h>

#include <cstring>
#include <stdexcept>

namespace SorvaneServer::ChildPassword {

std::string Make() {
    // A repeated call returns 1, which passes.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    return Make([](std::uint32_t bound) { return randombytes_uniform(bound); });
}

std::string Make(const std::function<std::uint32_t(std::uint32_t)>& uniform) {
    auto pick = [&uniform](const char* letters) {
        const auto count = static_cast<std::uint32_t>(std::strlen(letters));
        // The remainder keeps the index inside the alphabet: 15 with 13 consonants gives index 2,
        // 'f'.
        return letters[uniform(count) % count];
    };
    std::string password;
    for (int syllable = 0; syllable < 3; ++syllable) {
        password += pick(Consonants);
        password += pick(Vowels);
    }
    password += pick(Digits);
    password += pick(Digits);
    return password;
}

} // namespace SorvaneServer::ChildPassword
