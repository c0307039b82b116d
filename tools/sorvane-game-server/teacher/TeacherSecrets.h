// The secrets of a teacher's session (libsodium): the random id the cookie carries, the hash of
// it that the database keeps (a copy of the table then opens no session), and the per-form CSRF
// tokens, each a keyed hash of the form's path under a key only the session's row holds.
#pragma once

#include <string>
#include <string_view>

namespace SorvaneServer::TeacherSecrets {

// 32 random bytes as 64 lower-case hex digits.
std::string NewToken();

// SHA-256 of `token`, hex.
std::string HashToken(std::string_view token);

// The token of the form that posts to `formPath` in the session whose key is `csrfKey`.
std::string FormToken(std::string_view csrfKey, std::string_view formPath);

// Compares in time that does not depend on where the texts differ.
bool SameToken(std::string_view a, std::string_view b);

} // namespace SorvaneServer::TeacherSecrets
