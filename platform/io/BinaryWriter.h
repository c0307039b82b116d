// Writes values into a growing byte buffer in the little-endian binary format that
// BinaryReader reads: fixed-size integers and floats, one-byte booleans, and strings as a
// 7-bit-encoded byte length followed by their UTF-8 bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace Kavro {

class BinaryWriter {
public:
    BinaryWriter() = default;
    // Appends after the bytes already in `initial`.
    explicit BinaryWriter(std::vector<std::uint8_t> initial) : buffer_(std::move(initial)) {}

    void WriteBool(bool value) { buffer_.push_back(value ? 1 : 0); }
    void WriteInt8(std::int8_t value) { WriteUInt8(static_cast<std::uint8_t>(value)); }
    void WriteUInt8(std::uint8_t value) { buffer_.push_back(value); }
    void WriteInt16(std::int16_t value) { WriteLittleEndian(static_cast<std::uint16_t>(value)); }
    void WriteUInt16(std::uint16_t value) { WriteLittleEndian(value); }
    void WriteInt32(std::int32_t value) { WriteLittleEndian(static_cast<std::uint32_t>(value)); }
    void WriteUInt32(std::uint32_t value) { WriteLittleEndian(value); }
    void WriteInt64(std::int64_t value) { WriteLittleEndian(static_cast<std::uint64_t>(value)); }
    void WriteUInt64(std::uint64_t value) { WriteLittleEndian(value); }
    void WriteFloat(float value) { WriteLittleEndian(std::bit_cast<std::uint32_t>(value)); }
    void WriteDouble(double value) { WriteLittleEndian(std::bit_cast<std::uint64_t>(value)); }

    // Seven bits per byte, lowest group first; the high bit marks that another byte follows.
    // Negative values take the full five bytes, as their unsigned 32-bit pattern.
    void Write7BitEncodedInt(std::int32_t value) {
        auto v = static_cast<std::uint32_t>(value);
        while (v >= 0x80) {
            buffer_.push_back(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        buffer_.push_back(static_cast<std::uint8_t>(v));
    }

    // The text's bytes are written as they are; std::string holds UTF-8 throughout.
    void WriteString(std::string_view value) {
        Write7BitEncodedInt(static_cast<std::int32_t>(value.size()));
        buffer_.insert(buffer_.end(), value.begin(), value.end());
    }

    void WriteBytes(std::span<const std::uint8_t> bytes) {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    }

    const std::vector<std::uint8_t>& Buffer() const { return buffer_; }
    std::size_t Size() const { return buffer_.size(); }
    // Hands the written bytes over and leaves the writer empty.
    std::vector<std::uint8_t> TakeBuffer() { return std::exchange(buffer_, {}); }

private:
    template <class U>
    void WriteLittleEndian(U value) {
        for (std::size_t i = 0; i < sizeof(U); ++i)
            buffer_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    std::vector<std::uint8_t> buffer_;
};

} // namespace Kavro
