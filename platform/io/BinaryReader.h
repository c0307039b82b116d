// Reads values from a byte span in the little-endian binary format that BinaryWriter writes.
// Reading past the end, or a malformed length prefix, throws std::runtime_error; the reader
// never looks outside the span.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace Kavro {

class BinaryReader {
public:
    // The bytes must outlive the reader.
    explicit BinaryReader(std::span<const std::uint8_t> data) : data_(data) {}

    bool ReadBool() { return ReadUInt8() != 0; }
    std::int8_t ReadInt8() { return static_cast<std::int8_t>(ReadUInt8()); }
    std::uint8_t ReadUInt8() {
        Require(1, "a byte");
        return data_[position_++];
    }
    std::int16_t ReadInt16() {
        return static_cast<std::int16_t>(ReadLittleEndian<std::uint16_t>("a 16-bit integer"));
    }
    std::uint16_t ReadUInt16() { return ReadLittleEndian<std::uint16_t>("a 16-bit integer"); }
    std::int32_t ReadInt32() {
        return static_cast<std::int32_t>(ReadLittleEndian<std::uint32_t>("a 32-bit integer"));
    }
    std::uint32_t ReadUInt32() { return ReadLittleEndian<std::uint32_t>("a 32-bit integer"); }
    std::int64_t ReadInt64() {
        return static_cast<std::int64_t>(ReadLittleEndian<std::uint64_t>("a 64-bit integer"));
    }
    std::uint64_t ReadUInt64() { return ReadLittleEndian<std::uint64_t>("a 64-bit integer"); }
    float ReadFloat() { return std::bit_cast<float>(ReadLittleEndian<std::uint32_t>("a float")); }
    double ReadDouble() { return std::bit_cast<double>(ReadLittleEndian<std::uint64_t>("a double")); }

    // At most five bytes; a fifth byte may only carry the top four bits of a 32-bit value.
    std::int32_t Read7BitEncodedInt() {
        std::uint32_t result = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            Require(1, "a 7-bit-encoded integer");
            std::uint8_t b = data_[position_++];
            if (shift == 28 && b > 0x0F)
                throw std::runtime_error("BinaryReader: malformed 7-bit-encoded integer at position " +
                                         std::to_string(position_ - 1));
            result |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return static_cast<std::int32_t>(result);
        }
        // Unreachable: the fifth byte either ends the value or is rejected above.
        throw std::runtime_error("BinaryReader: malformed 7-bit-encoded integer");
    }

    std::string ReadString() {
        std::size_t start = position_;
        std::int32_t length = Read7BitEncodedInt();
        if (length < 0)
            throw std::runtime_error("BinaryReader: negative string length " + std::to_string(length) +
                                     " at position " + std::to_string(start));
        Require(static_cast<std::size_t>(length), "a string");
        std::string s(reinterpret_cast<const char*>(data_.data() + position_),
                      static_cast<std::size_t>(length));
        position_ += static_cast<std::size_t>(length);
        return s;
    }

    // The next `count` bytes, as a view into the reader's data.
    std::span<const std::uint8_t> ReadBytes(std::size_t count) {
        Require(count, "bytes");
        auto out = data_.subspan(position_, count);
        position_ += count;
        return out;
    }

    std::size_t Position() const { return position_; }
    std::size_t Remaining() const { return data_.size() - position_; }
    bool IsAtEnd() const { return position_ == data_.size(); }

private:
    void Require(std::size_t count, const char* what) const {
        if (count > Remaining())
            throw std::runtime_error("BinaryReader: cannot read " + std::string(what) + " (" +
                                     std::to_string(count) + " bytes) at position " +
                                     std::to_string(position_) + ": only " + std::to_string(Remaining()) +
                                     " bytes left");
    }

    template <class U>
    U ReadLittleEndian(const char* what) {
        Require(sizeof(U), what);
        U value = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i)
            value |= static_cast<U>(static_cast<U>(data_[position_ + i]) << (8 * i));
        position_ += sizeof(U);
        return value;
    }

    std::span<const std::uint8_t> data_;
    std::size_t position_ = 0;
};

} // namespace Kavro
