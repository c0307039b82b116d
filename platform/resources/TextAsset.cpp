/*
 * Registers the text asset type and keeps the file's bytes whole beside a text copy that leaves
 * out a leading UTF-8 byte order mark.
 */
#include "platform/resources/TextAsset.h"

#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(TextAsset, "Kavro.TextAsset").Base<Asset>();

TextAsset::TextAsset(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    std::size_t skip = 0;
    if (bytes_.size() >= 3 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF) skip = 3;
    text_.assign(reinterpret_cast<const char*>(bytes_.data()) + skip, bytes_.size() - skip);
}

} // namespace Kavro
