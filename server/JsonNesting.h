// How deep a JSON text nests, found by one pass over its bytes without building anything, so that
// a hostile reply nested thousands of levels deep is refused before any code walks it recursively.
#pragma once

#include <cstddef>
#include <string_view>

// True when `json` opens more than `limit` arrays and objects inside one another. Brackets inside
// strings do not count; text that is not JSON is left for the parser to refuse.
bool JsonNestsDeeperThan(std::string_view json, std::size_t limit);
