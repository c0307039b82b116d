// Password hashes and session identifiers of the reference game server (libsodium): salted,
// deliberately slow hashes with the interactive limits, and random UUID-4 texts.
#pragma once

#include <string>
#include <string_view>

namespace SorvaneServer::GameSecrets {

// Makes libsodium ready; throws std::runtime_error when it cannot start.
void Initialise();

// The self-describing hash text (algorithm, limits, salt and digest) to store for `password`.
std::string HashPassword(std::string_view password);

// True when `password` matches `hash`; false also for a damaged hash text.
bool VerifyPassword(const std::string& hash, std::string_view password);

// Spends the time of one verification without an account, so an unknown id answers as slowly
// as a wrong password and does not tell which ids exist.
void VerifyAgainstNobody(std::string_view password);
// Computes the hash VerifyAgainstNobody checks against (once; later calls return at once), so
// the first unknown id is no slower than the others.
void PrepareStandInHash();

// What the store keeps of a session uuid: its SHA-256 in hex. The uuid is random (122 bits), so a
// fast hash is enough, and a copy of the table gives nobody a session.
std::string SessionKey(std::string_view uuid);

// A fresh random session identifier, lower-case UUID-4 text.
std::string NewSessionUuid();

} // namespace SorvaneServer::GameSecrets
