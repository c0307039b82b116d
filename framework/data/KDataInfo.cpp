// The data info records' hooks and the conversions from a spreadsheet cell's text to a field's
// value (see KDataInfo.h); each kind keeps its own refusals and texts.
#include "framework/data/KDataInfo.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "framework/util/TextParsing.h"

namespace Kavro {

// Turns the text of a spreadsheet cell into a typed field value. AutoConvert picks the conversion
// by the field's kind and stores the result; sequences and maps cut their text with SplitSeparator
// first. Strictness differs by kind: a number that does not read becomes 0, an array keeps a 0 in
// its place, a list drops it, and a map throws. A false return means that the kind or the text
// gave no value to store, while std::invalid_argument reports text the field refuses.
KAVRO_REGISTER_TYPE(KDataInfo, "Kavro.KDataInfo").Base<KNetData>();

namespace {

using TextParsing::EqualsIgnoringAsciiCase;
using TextParsing::Trim;

// Only the two words count, in any letter case; "1" and "yes" give none. Callers decide what none
// means: ParseBool takes it as false, ConvertPart throws.
std::optional<bool> TryParseBool(std::string_view text) {
    text = Trim(text);
    if (EqualsIgnoringAsciiCase(text, "true")) return true;
    if (EqualsIgnoringAsciiCase(text, "false")) return false;
    return std::nullopt;
}

// The whole text (white space around it allowed, a leading '+' too) as a T; none when it is
// not a number or does not fit.
template <class T>
std::optional<T> TryParseNumber(std::string_view text) {
    text = Trim(text);
    // std::from_chars takes no leading '+', so one is removed here. The second character is
    // checked so that "+-5" is not read as -5; "++5" keeps one '+' and fails below.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    T value{};
    std::from_chars_result result;
    if constexpr (std::is_floating_point_v<T>)
        result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    else
        result = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // The parse must reach the end of the text, otherwise "12abc" would read as 12 and "3.5" as
    // the integer 3. Out of range fails too: "3000000000" gives none for a 32-bit integer.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// For map entries, where an unreadable number must throw; ParseInt turns the same text into 0. The
// target is left alone on failure.
template <class T>
void StoreStrictNumber(std::string_view part, void* target) {
    std::optional<T> value = TryParseNumber<T>(part);
    if (!value) throw std::invalid_argument(Quoted(part) + " is not a number of the map's type");
    *static_cast<T*>(target) = *value;
}

// Writes `values` into a list (resized to fit) or a fixed-length array (which must hold
// exactly as many) through the container access of `type`.
template <class V, class Store>
void StoreSequence(const TypeDesc& type, void* target, const std::vector<V>& values, Store store) {
    // An array cannot grow, so 2 or 4 parts for a length of 3 throw before any element is written.
    // A list takes on the number of values instead.
    if (type.kind == ValueKind::Array) {
        if (values.size() != type.fixedLength)
            throw std::invalid_argument("the cell has " + std::to_string(values.size()) +
                                        " parts; the field holds exactly " +
                                        std::to_string(type.fixedLength));
    } else {
        type.resize(target, values.size());
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        store(type.at(target, i), values[i]);
}

// V must be the element's exact C++ type, since the slot is written through an unchecked cast. The
// callers' switches on the element kind keep the two paired.
template <class V>
void StoreValues(const TypeDesc& type, void* target, const std::vector<V>& values) {
    StoreSequence(type, target, values, [](void* slot, const V& v) { *static_cast<V*>(slot) = v; });
}

// Enumeration values travel as 64-bit numbers, and enumSet puts each into the element's own type;
// its false answer becomes a throw here.
void StoreEnumValues(const TypeDesc& type, void* target, const std::vector<std::int64_t>& values) {
    const TypeDesc& element = *type.element;
    StoreSequence(type, target, values, [&element](void* slot, std::int64_t v) {
        if (!element.enumSet(slot, v)) throw std::invalid_argument("the member value does not fit the field");
    });
}

// Element types of lists and arrays whose elements can be reached one by one.
bool HasElementAccess(const TypeDesc& type) {
    // Only lists need `resize`, as an array's length is fixed. Without this access the converters
    // return false and leave the field alone.
    return type.element && type.at && (type.kind == ValueKind::Array || type.resize);
}

// Each part yields one element at its own index: parts 1, x, 3 fill an int array with 1, 0, 3. An
// empty text has no parts, so StoreSequence throws for any array of non-zero length.
bool ConvertArray(const TypeDesc& type, std::string_view input, void* target) {
    if (!HasElementAccess(type)) return false;
    const TypeDesc& element = *type.element;
    switch (element.kind) {
    case ValueKind::Enum:
        StoreEnumValues(type, target, KDataInfo::ParseEnumArray(element.Target(), input));
        return true;
    case ValueKind::Bool:
        StoreValues(type, target, KDataInfo::ParseBoolArray(input));
        return true;
    case ValueKind::Int32:
        StoreValues(type, target, KDataInfo::ParseIntArray(input));
        return true;
    case ValueKind::Int64:
        StoreValues(type, target, KDataInfo::ParseLongArray(input));
        return true;
    case ValueKind::Float:
        StoreValues(type, target, KDataInfo::ParseFloatArray(input));
        return true;
    case ValueKind::String:
        StoreValues(type, target, KDataInfo::ParseStringArray(input));
        return true;
    default:
        return false;
    }
}

// None returns false before the target is touched, whereas a present but empty vector empties the
// list.
template <class V>
bool StoreList(const TypeDesc& type, void* target, const std::optional<std::vector<V>>& values) {
    if (!values) return false;
    StoreValues(type, target, *values);
    return true;
}

// Unreadable parts are left out, so parts 1, x, 3 give an int list of 1 and 3. Bool elements have
// no case here, though ConvertArray takes them.
bool ConvertList(const TypeDesc& type, std::string_view input, void* target) {
    if (!HasElementAccess(type)) return false;
    const TypeDesc& element = *type.element;
    switch (element.kind) {
    case ValueKind::Enum: {
        std::optional<std::vector<std::int64_t>> values = KDataInfo::ParseEnumList(element.Target(), input);
        if (!values) return false;
        StoreEnumValues(type, target, *values);
        return true;
    }
    case ValueKind::Int32:
        return StoreList(type, target, KDataInfo::ParseIntList(input));
    case ValueKind::Int64:
        return StoreList(type, target, KDataInfo::ParseLongList(input));
    case ValueKind::Float:
        return StoreList(type, target, KDataInfo::ParseFloatList(input));
    case ValueKind::String:
        return StoreList(type, target, KDataInfo::ParseStringList(input));
    default:
        return false;
    }
}

bool ConvertMap(const TypeDesc& type, std::string_view input, void* target) {
    if (!type.key || !type.element || !type.makeDefault || !type.mapClear || !type.mapEmplace) return false;
    // Filled completely into a new map first, so that a failing entry leaves the field as it was;
    // the same text then fills the field the same way.
    std::shared_ptr<void> fresh = type.makeDefault();
    // '#' stands between entries and ',' between key and value: "1,10#2,20" maps 1 to 10 and 2 to
    // 20.
    KDataInfo::ParseDictionary(input, fresh.get(), type, '#', ',');
    // An empty text has no failing entry, so it gets here and empties the map, while a list field
    // keeps its content on an empty text.
    type.mapClear(target);
    KDataInfo::ParseDictionary(input, target, type, '#', ',');
    return true;
}

template <class T, class Parse>
std::vector<T> ParseParts(std::string_view str_line, std::string_view separator, Parse parse) {
    std::vector<T> out;
    for (const std::string& part : KDataInfo::SplitSeparator(str_line, separator))
        out.push_back(parse(part));
    return out;
}

template <class T>
std::optional<std::vector<T>> ParseNumberList(std::string_view str_line, std::string_view separator) {
    std::vector<std::string> parts = KDataInfo::SplitSeparator(str_line, separator);
    // Only an empty text has no parts. When there are parts but none reads as a number, the result
    // is an empty vector, not none.
    if (parts.empty()) return std::nullopt;
    std::vector<T> out;
    for (const std::string& part : parts)
        if (std::optional<T> value = TryParseNumber<T>(part)) out.push_back(*value);
    return out;
}

} // namespace

// The copy is made as a KDataInfo, so fields that a derived class adds are not in it.
std::shared_ptr<KNetData> KDataInfo::Clone() const {
    return std::make_shared<KDataInfo>(*this);
}

// `target` must point to storage of exactly the described type, as the casts are unchecked. An
// unreadable number still counts as stored: "abc" for an Int32 field writes 0 and returns true.
// Kinds without a case return false.
bool KDataInfo::AutoConvert(const TypeDesc& type, std::string_view input, void* target) const {
    switch (type.kind) {
    case ValueKind::Bool:
        *static_cast<bool*>(target) = ParseBool(input);
        return true;
    case ValueKind::Int32:
        *static_cast<std::int32_t*>(target) = ParseInt(input);
        return true;
    case ValueKind::Int64:
        *static_cast<std::int64_t*>(target) = ParseLong(input);
        return true;
    case ValueKind::Float:
        *static_cast<float*>(target) = ParseFloat(input);
        return true;
    case ValueKind::Double:
        *static_cast<double*>(target) = ParseDouble(input);
        return true;
    case ValueKind::String:
        *static_cast<std::string*>(target) = std::string(input);
        return true;
    case ValueKind::Enum: {
        std::optional<std::int64_t> value = ParseEnum(type.Target(), input);
        // An unknown member name stops at the first test, so the field keeps its value instead of
        // becoming 0.
        return value && type.enumSet && type.enumSet(target, *value);
    }
    case ValueKind::Vector3:
        *static_cast<Vector3*>(target) = ParseVector3(input);
        return true;
    case ValueKind::Array:
        return ConvertArray(type, input, target);
    case ValueKind::List:
        return ConvertList(type, input, target);
    case ValueKind::Map:
        return ConvertMap(type, input, target);
    default:
        return false;
    }
}

bool KDataInfo::ParseBool(std::string_view input) {
    return TryParseBool(input).value_or(false);
}

// The fallback covers numbers out of range as well: "2147483648" gives 0, not the nearest limit,
// and the caller cannot tell it from a real 0.
std::int32_t KDataInfo::ParseInt(std::string_view input) {
    return TryParseNumber<std::int32_t>(input).value_or(0);
}

std::int64_t KDataInfo::ParseLong(std::string_view input) {
    return TryParseNumber<std::int64_t>(input).value_or(0);
}

float KDataInfo::ParseFloat(std::string_view input) {
    return TryParseNumber<float>(input).value_or(0.0f);
}

double KDataInfo::ParseDouble(std::string_view input) {
    return TryParseNumber<double>(input).value_or(0.0);
}

// None covers a null type, a type that is no enumeration and an unknown name. Arrays turn it into
// 0, lists skip it and maps throw. The name is passed on untrimmed, unlike number and bool texts.
std::optional<std::int64_t> KDataInfo::ParseEnum(const TypeInfo* type, std::string_view str_enum) {
    if (!type || !type->IsEnum()) return std::nullopt;
    const EnumMember* member = type->FindEnumMember(str_enum);
    if (!member) return std::nullopt;
    return member->value;
}

// Double quotes around the whole text are stripped first. Fewer than three parts give the zero
// vector, but three with an unreadable one throw: 1,2 becomes zero and 1,x,3 is refused. Parts
// after the third are ignored.
Vector3 KDataInfo::ParseVector3(std::string_view str_in) {
    std::size_t first = str_in.find_first_not_of('"');
    str_in = first == std::string_view::npos ? std::string_view() : str_in.substr(first);
    // For a text of quotes only, find_last_not_of returns npos, and adding 1 wraps to 0, which
    // yields an empty text.
    str_in = str_in.substr(0, str_in.find_last_not_of('"') + 1);
    std::vector<std::string> parts = SplitSeparator(str_in, ",");
    if (parts.size() < 3) return Vector3{0.0f, 0.0f, 0.0f};
    float xyz[3];
    for (int i = 0; i < 3; ++i) {
        std::optional<float> value = TryParseNumber<float>(parts[static_cast<std::size_t>(i)]);
        if (!value)
            throw std::invalid_argument(Quoted(parts[static_cast<std::size_t>(i)]) + " is not a number");
        xyz[i] = *value;
    }
    return Vector3{xyz[0], xyz[1], xyz[2]};
}

// `separator` is a set of characters, each of which splits on its own: with ",;" the text "a,b;c"
// gives a, b and c. Empty parts are kept and nothing is trimmed, but an empty text gives no parts
// at all.
std::vector<std::string> KDataInfo::SplitSeparator(std::string_view str_line, std::string_view separator) {
    std::vector<std::string> parts;
    if (str_line.empty()) return parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = str_line.find_first_of(separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(str_line.substr(start));
            return parts;
        }
        parts.emplace_back(str_line.substr(start, at - start));
        // After a trailing separator `start` equals the text's length; the next search finds
        // nothing and substr adds a last, empty part.
        start = at + 1;
    }
}

std::vector<bool> KDataInfo::ParseBoolArray(std::string_view str_line, std::string_view separator) {
    return ParseParts<bool>(str_line, separator, [](const std::string& p) { return ParseBool(p); });
}

std::vector<std::int32_t> KDataInfo::ParseIntArray(std::string_view str_line, std::string_view separator) {
    return ParseParts<std::int32_t>(str_line, separator, [](const std::string& p) { return ParseInt(p); });
}

std::vector<std::int64_t> KDataInfo::ParseLongArray(std::string_view str_line, std::string_view separator) {
    return ParseParts<std::int64_t>(str_line, separator, [](const std::string& p) { return ParseLong(p); });
}

std::vector<float> KDataInfo::ParseFloatArray(std::string_view str_line, std::string_view separator) {
    return ParseParts<float>(str_line, separator, [](const std::string& p) { return ParseFloat(p); });
}

// Empty parts stay, unlike in ParseStringList, so every string keeps the index of its part.
std::vector<std::string> KDataInfo::ParseStringArray(std::string_view str_line, std::string_view separator) {
    return SplitSeparator(str_line, separator);
}

// An unknown name becomes 0 to hold its place, whether or not the enumeration has a member with
// that value.
std::vector<std::int64_t> KDataInfo::ParseEnumArray(const TypeInfo* enumType, std::string_view str_enum_array,
                                                    std::string_view separator) {
    return ParseParts<std::int64_t>(str_enum_array, separator, [enumType](const std::string& p) {
        return ParseEnum(enumType, p).value_or(0);
    });
}

std::optional<std::vector<std::int32_t>> KDataInfo::ParseIntList(std::string_view str_line,
                                                                 std::string_view separator) {
    return ParseNumberList<std::int32_t>(str_line, separator);
}

std::optional<std::vector<std::int64_t>> KDataInfo::ParseLongList(std::string_view str_line,
                                                                  std::string_view separator) {
    return ParseNumberList<std::int64_t>(str_line, separator);
}

std::optional<std::vector<float>> KDataInfo::ParseFloatList(std::string_view str_line,
                                                            std::string_view separator) {
    return ParseNumberList<float>(str_line, separator);
}

std::optional<std::vector<std::string>> KDataInfo::ParseStringList(std::string_view str_line,
                                                                   std::string_view separator) {
    std::vector<std::string> parts = SplitSeparator(str_line, separator);
    if (parts.empty()) return std::nullopt;
    // Dropped after the test for none, so a text of separators alone gives an empty list. Parts of
    // white space stay, since nothing is trimmed.
    std::erase_if(parts, [](const std::string& p) { return p.empty(); });
    return parts;
}

// Unknown names are skipped, so the result can be shorter than the number of parts.
std::optional<std::vector<std::int64_t>> KDataInfo::ParseEnumList(const TypeInfo* enumType,
                                                                  std::string_view str_enum_array,
                                                                  std::string_view separator) {
    std::vector<std::string> parts = SplitSeparator(str_enum_array, separator);
    if (parts.empty()) return std::nullopt;
    std::vector<std::int64_t> out;
    for (const std::string& part : parts)
        if (std::optional<std::int64_t> value = ParseEnum(enumType, part)) out.push_back(*value);
    return out;
}

// Members with the values 1 and 4 combine to 5. An unknown name adds no bits, and an empty text
// gives 0.
std::int64_t KDataInfo::ParseEnumMask(const TypeInfo* type, std::string_view str_enum_array) {
    std::int64_t mask = 0;
    for (const std::string& part : SplitSeparator(str_enum_array))
        mask |= ParseEnum(type, part).value_or(0);
    return mask;
}

// Adds to what `dict` already holds; clearing is left to the caller. Entries added before a
// failing one stay in it, which is why ConvertMap tries a new map first.
void KDataInfo::ParseDictionary(std::string_view str_line, void* dict, const TypeDesc& dictType, char sep1,
                                char sep2) {
    if (dictType.kind != ValueKind::Map || !dictType.key || !dictType.element || !dictType.mapEmplace ||
        !dictType.key->makeDefault || !dictType.element->makeDefault)
        throw std::invalid_argument("ParseDictionary: the target is not a map whose entries can be added");
    for (const auto& [keyText, valueText] : DictionaryEntries(str_line, sep1, sep2)) {
        std::shared_ptr<void> key = dictType.key->makeDefault();
        ConvertPart(*dictType.key, keyText, key.get());
        // The value is converted once on its own, so that a value that does not convert adds
        // no entry.
        ConvertPart(*dictType.element, valueText, dictType.element->makeDefault().get());
        // A null slot is taken as a key already present, so "1,10#1,20" throws instead of letting
        // one value win.
        void* slot = dictType.mapEmplace(dict, key.get());
        if (!slot) throw std::invalid_argument("the key " + Quoted(keyText) + " is repeated");
        ConvertPart(*dictType.element, valueText, slot);
    }
}

// The strict form of ParseEnum, for map entries. A null type also ends in the throw, hence the
// fallback wording in the message.
std::int64_t KDataInfo::RequireMember(const TypeInfo* type, std::string_view part) {
    std::optional<std::int64_t> value = ParseEnum(type, part);
    if (!value)
        throw std::invalid_argument(Quoted(part) + " is not a member of " +
                                    (type ? type->FullName() : "the enumeration"));
    return *value;
}

std::vector<std::pair<std::string, std::string>> KDataInfo::DictionaryEntries(std::string_view str_line,
                                                                              char sep1, char sep2) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& entry : SplitSeparator(str_line, std::string_view(&sep1, 1))) {
        std::vector<std::string> pair = SplitSeparator(entry, std::string_view(&sep2, 1));
        // Entries without exactly two parts are passed over silently: with '#' and ',',
        // "1,10##2,20,5#3,30" keeps 1 with 10 and 3 with 30. "7," has two parts, the second empty,
        // and throws later if the value is a number.
        if (pair.size() == 2) entries.emplace_back(std::move(pair[0]), std::move(pair[1]));
    }
    return entries;
}

// Converts one key or value strictly: a bool, number or member name that does not read throws
// here, where AutoConvert would store a fallback or return false.
void KDataInfo::ConvertPart(const TypeDesc& type, std::string_view part, void* target) {
    if (type.kind == ValueKind::Enum) {
        if (!type.enumSet || !type.enumSet(target, RequireMember(type.Target(), part)))
            throw std::invalid_argument(Quoted(part) + " does not fit the enumeration");
        return;
    }
    auto notFromText = [&] {
        throw std::invalid_argument("a map entry cannot hold " + Quoted(part) +
                                    ": its type is not read from text");
    };
    VisitScalarKind(
        type.kind,
        [&](auto tag) {
            using T = typename decltype(tag)::Type;
            // Tested before the arithmetic branch because std::is_arithmetic_v is true for bool
            // too, which would send its words to the number parser.
            if constexpr (std::is_same_v<T, bool>) {
                std::optional<bool> value = TryParseBool(part);
                if (!value) throw std::invalid_argument(Quoted(part) + " is not true or false");
                *static_cast<bool*>(target) = *value;
            } else if constexpr (std::is_same_v<T, std::string>) {
                *static_cast<std::string*>(target) = std::string(part);
            } else if constexpr (std::is_arithmetic_v<T>) {
                StoreStrictNumber<T>(part, target);
            } else {
                notFromText(); // the engine's vector kinds
            }
        },
        notFromText);
}

} // namespace Kavro
