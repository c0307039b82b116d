/*
 * Turns pieces of text into numbers, vectors and enumeration values without throwing on malformed
 * text. Each number passes through NumberOrZero, which trims it with NumberText and accepts it
 * only if the whole piece is used up. A result of 0 can therefore mean a real zero or an
 * unreadable piece.
 */
#include "framework/util/KUtilParse.h"
#include "framework/util/TextParsing.h"

#include <charconv>
#include <vector>

namespace Kavro::KUtil {
namespace {

using TextParsing::Split;
using TextParsing::Trim;

// The number's own text: surrounding white space and a leading plus sign dropped.
std::string_view NumberText(std::string_view piece) {
    piece = Trim(piece);
    // std::from_chars takes no leading plus, so "+5" becomes "5". "+-5" keeps its plus and so
    // reads as 0 instead of -5.
    if (piece.size() > 1 && piece[0] == '+' && piece[1] != '-') piece.remove_prefix(1);
    return piece;
}

// The whole piece as a number of type T, or 0 when it is not one (or does not fit).
template <class T>
T NumberOrZero(std::string_view piece) {
    std::string_view text = NumberText(piece);
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses partly numeric text: "12a" stops at the letter and gives 0, not 12.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return T{};
    return value;
}

template <class T>
void ScanPiece(std::string_view text, int count, T& value) {
    std::vector<std::string_view> pieces = Split(text, ' ');
    // A count of 0 would pass the size test and then index before the first piece, hence the
    // separate lower bound.
    if (count < 1 || static_cast<std::size_t>(count) > pieces.size()) return;
    value = NumberOrZero<T>(pieces[static_cast<std::size_t>(count) - 1]);
}

} // namespace

bool Sscanf(std::string_view firststring, int count, std::int32_t& value) {
    ScanPiece(firststring, count, value);
    return true;
}

bool Sscanf(std::string_view firststring, int count, float& value) {
    ScanPiece(firststring, count, value);
    return true;
}

void Sscanf(std::string_view firststring, int count, std::int64_t& value) {
    ScanPiece(firststring, count, value);
}

bool TryParse(std::string_view str, Vector3& v, char sp) {
    std::vector<std::string_view> pieces = Split(str, sp);
    if (pieces.size() < 3) return false;
    v = {NumberOrZero<float>(pieces[0]), NumberOrZero<float>(pieces[1]), NumberOrZero<float>(pieces[2])};
    return true;
}

std::optional<std::int64_t> ParseEnum(const TypeInfo* type, std::string_view str_enum) {
    if (!type || !type->IsEnum()) return std::nullopt;
    const EnumMember* member = type->FindEnumMember(str_enum);
    if (!member) return std::nullopt;
    return member->value;
}

} // namespace Kavro::KUtil
