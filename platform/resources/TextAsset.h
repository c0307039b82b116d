// A packed text or binary file loaded as it is (.txt, .json, .bytes, .csv, .xml): its bytes,
// and the same bytes as UTF-8 text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources/Asset.h"

namespace Kavro {

class TextAsset : public Asset {
public:
    TextAsset() = default;
    explicit TextAsset(std::vector<std::uint8_t> bytes);

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    // The bytes as text, without a leading UTF-8 byte order mark.
    const std::string& Text() const { return text_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::string text_;
};

} // namespace Kavro
