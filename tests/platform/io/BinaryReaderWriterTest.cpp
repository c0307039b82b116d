/*
 * Pins down the binary format from both sides: the writer against literal bytes, and the reader
 * against what the writer produced and against malformed data. The literal bytes matter because a
 * round trip alone would still pass if both sides changed the format in the same way. Values carry
 * no type marks, so the reads must come in the same order and with the same types as the writes.
 * Reads that cannot be satisfied throw std::runtime_error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/io/BinaryReader.h"
#include "platform/io/BinaryWriter.h"

namespace Kavro {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(BinaryWriterTest, WritesLittleEndianFixedSizeValues) {
    BinaryWriter w;
    w.WriteBool(true);
    w.WriteBool(false);
    w.WriteInt16(-2);
    w.WriteUInt32(0x12345678u);
    w.WriteInt64(-1);
    w.WriteFloat(1.0f);
    w.WriteDouble(-2.0);
    // Compared as one sequence, so padding or a type tag between values would fail too. The sizes
    // add up to 2 + 2 + 4 + 8 + 4 + 8 = 28 bytes.
    const Bytes expected{0x01, 0x00,                                      // bools
                         0xFE, 0xFF,                                      // -2
                         0x78, 0x56, 0x34, 0x12,                          // 0x12345678
                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // -1
                         0x00, 0x00, 0x80, 0x3F,                          // 1.0f
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0}; // -2.0
    EXPECT_EQ(w.Buffer(), expected);
}

TEST(BinaryWriterTest, SevenBitEncodedLengthsAndUtf8Strings) {
    struct Case {
        std::int32_t value;
        Bytes bytes;
    };
    // Each byte holds seven bits, lowest group first, and its high bit says that more follow. So
    // 300 = 2 * 128 + 44 gives 44 with the high bit set, 0xAC, then 0x02. A negative value goes
    // out as its 32-bit pattern, so -1 takes five bytes, the last holding the top four bits.
    const std::vector<Case> cases{
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {16384, {0x80, 0x80, 0x01}},
        {std::numeric_limits<std::int32_t>::max(), {0xFF, 0xFF, 0xFF, 0xFF, 0x07}},
        {-1, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const Case& c : cases) {
        BinaryWriter w;
        w.Write7BitEncodedInt(c.value);
        EXPECT_EQ(w.Buffer(), c.bytes) << c.value;
        BinaryReader r(w.Buffer());
        EXPECT_EQ(r.Read7BitEncodedInt(), c.value);
        EXPECT_TRUE(r.IsAtEnd());
    }

    // "가" is three UTF-8 bytes: the prefix counts bytes, not characters.
    BinaryWriter w;
    w.WriteString("가a");
    EXPECT_EQ(w.Buffer(), (Bytes{0x04, 0xEA, 0xB0, 0x80, 'a'}));
}

TEST(BinaryReaderTest, ReadsBackWhatTheWriterWrote) {
    BinaryWriter w(Bytes{0xAA}); // appends after existing bytes
    w.WriteBool(true);
    w.WriteInt8(-5);
    w.WriteUInt8(250);
    w.WriteInt16(std::numeric_limits<std::int16_t>::min());
    w.WriteUInt16(65535);
    w.WriteInt32(-123456789);
    w.WriteUInt32(4000000000u);
    w.WriteInt64(std::numeric_limits<std::int64_t>::min());
    w.WriteUInt64(std::numeric_limits<std::uint64_t>::max());
    w.WriteFloat(-0.7f);
    w.WriteDouble(3.141592653589793);
    w.WriteString("");
    w.WriteString("한글 낱말 퀴즈");
    w.WriteString(std::string(200, 'x')); // two-byte length prefix

    // Taking the buffer leaves the writer empty, as the next line checks. The bytes stay in a
    // named variable while the reader works through them.
    const Bytes data = w.TakeBuffer();
    EXPECT_EQ(w.Size(), 0u);
    BinaryReader r(data);
    EXPECT_EQ(r.ReadUInt8(), 0xAA);
    EXPECT_TRUE(r.ReadBool());
    EXPECT_EQ(r.ReadInt8(), -5);
    EXPECT_EQ(r.ReadUInt8(), 250);
    EXPECT_EQ(r.ReadInt16(), std::numeric_limits<std::int16_t>::min());
    EXPECT_EQ(r.ReadUInt16(), 65535);
    EXPECT_EQ(r.ReadInt32(), -123456789);
    EXPECT_EQ(r.ReadUInt32(), 4000000000u);
    EXPECT_EQ(r.ReadInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(r.ReadUInt64(), std::numeric_limits<std::uint64_t>::max());
    // Exact equality is right here: the bits are stored and read back unchanged, with no rounding
    // through text.
    EXPECT_EQ(r.ReadFloat(), -0.7f);
    EXPECT_EQ(r.ReadDouble(), 3.141592653589793);
    EXPECT_EQ(r.ReadString(), "");
    EXPECT_EQ(r.ReadString(), "한글 낱말 퀴즈");
    EXPECT_EQ(r.ReadString(), std::string(200, 'x'));
    EXPECT_TRUE(r.IsAtEnd());
}

TEST(BinaryReaderTest, ReadingPastTheEndThrowsAndLeavesThePositionAlone) {
    const Bytes data{0x01, 0x02, 0x03};
    BinaryReader r(data);
    // Two of the three bytes are used up, low byte first. The four-byte read that follows
    // therefore starts at position 2 with one byte left.
    EXPECT_EQ(r.ReadUInt16(), 0x0201);
    try {
        r.ReadInt32();
        FAIL() << "expected a read past the end to throw";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("BinaryReader"), std::string::npos) << message;
        EXPECT_NE(message.find("position 2"), std::string::npos) << message;
        EXPECT_NE(message.find("only 1 bytes left"), std::string::npos) << message;
    }
    EXPECT_EQ(r.Position(), 2u);
    // The last byte can still be read, which shows that the failed read consumed nothing.
    EXPECT_EQ(r.ReadUInt8(), 0x03);
    EXPECT_THROW(r.ReadBool(), std::runtime_error);
    EXPECT_THROW(r.ReadBytes(1), std::runtime_error);
}

TEST(BinaryReaderTest, MalformedStringsThrow) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // A 32-bit length needs at most five bytes, so the six-byte prefix is refused. The negative
    // one decodes to -1 and must not be turned into a huge unsigned size.
    const std::vector<Case> cases{
        {"length longer than the data", {0x05, 'a', 'b'}},
        {"length prefix cut short", {0x80}},
        {"length prefix of six bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"no data at all", {}},
    };
    for (const Case& c : cases) {
        BinaryReader r(c.bytes);
        EXPECT_THROW(r.ReadString(), std::runtime_error) << c.what;
    }
}

} // namespace
} // namespace Kavro
