// The reason phrase of an HTTP status for a reply's status line ("Not Found" for 404).
#pragma once

namespace Kavro {

// Null for a status without a standard phrase.
const char* HttpReasonPhrase(int status);

} // namespace Kavro
