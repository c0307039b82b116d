// Checks on texts that arrive from forms and the command line before they are stored or logged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace SorvaneServer::TextRules {

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or values past U+10FFFF.
bool IsValidUtf8(std::string_view text);

// True when the text holds a C0 control character or DEL (line breaks, tabs, NUL).
bool HasControlCharacter(std::string_view text);

// A copy fit for one log line: control characters and bytes outside ASCII become '?', and a
// text longer than `maxBytes` is cut and ends in "...".
std::string ForLog(std::string_view text, std::size_t maxBytes = 120);

// The text without spaces and tabs at either end (HTTP's optional white space; a field of a
// pasted list).
std::string_view TrimSpacesAndTabs(std::string_view text);

} // namespace SorvaneServer::TextRules
