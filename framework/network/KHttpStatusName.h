// The name of an HTTP status as the listener writes it in its answers: the reason phrase
// without spaces or hyphens ("OK", "NotFound", "InternalServerError"), or the number for a
// status without a standard phrase.
#pragma once

#include <string>

namespace Kavro::Network {

std::string KHttpStatusName(int status);

} // namespace Kavro::Network
