// Passwords the teacher's page makes up for pupils: three consonant-vowel syllables and two
// digits ("bodamu47"). Lower case letters and digits only, so a tablet's keyboard needs no shift
// and no symbol page; no l (read as 1 or I) and no 0 or 1 (read as o, l). About 24 bits: with the
// growing login delay that is far beyond what guessing reaches, and a child can read it aloud.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace SorvaneServer::ChildPassword {

inline constexpr const char* Consonants = "bdfghkmnprstz";
inline constexpr const char* Vowels = "aeiou";
inline constexpr const char* Digits = "23456789";

// From libsodium's random numbers.
std::string Make();

// `uniform(n)` gives a whole number in [0, n); tests pass their own.
std::string Make(const std::function<std::uint32_t(std::uint32_t)>& uniform);

} // namespace SorvaneServer::ChildPassword
