// The base of data info records, the typed rows of a game's content tables: hooks for record
// classes, and the conversions from a spreadsheet cell's text to a field's value that the sheet
// reader (KDataSheetRecords) uses.
//
// The parse operations never fail on text that does not parse: they give false, 0, an empty
// result or none, as each says. Only the operations that say so throw (std::invalid_argument).
// Numbers are read in plain decimal notation with '.' as the decimal mark, white space around
// them allowed, as spreadsheets write them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/data/KNetData.h"
#include "platform/core/TypeRegistry.h"
#include "platform/io/XlsxRow.h"
#include "platform/math/Vector.h"

namespace Kavro {

class KDataInfo : public KNetData {
public:
    // The separators a parse operation uses when it is given none: '#', ',' and ' '.
    static constexpr std::string_view s_defaultSeparator = "#, ";

    // The sheet reader ends a sheet at the first record that is not valid.
    virtual bool IsValid() const { return true; }
    // A hook for record classes that read a row themselves; the sheet reader does not call it.
    virtual bool ParseExcelSheet(const XlsxRow& row) { return true; }
    // Called for every record by a manager's OnLoad after a load.
    virtual void OnDeserialized() {}
    // A hook for record classes; nothing calls it.
    virtual bool CheckValidation() { return true; }

    std::shared_ptr<KNetData> Clone() const override;

    // Converts the cell text `input` to a value of `type` and stores it in `target` (an object
    // of that type). Returns false, leaving `target` as it was, when the conversion gives none:
    // an enumeration text that names no member, a list without parts, a type the cell
    // conversion does not cover. A failing conversion (a vector part or map entry that is not
    // a number, a repeated map key, an array cell with another number of parts than the
    // fixed-length array holds) throws std::invalid_argument and also leaves `target` alone.
    bool AutoConvert(const TypeDesc& type, std::string_view input, void* target) const;
    // The same into a new V: none when the conversion gives none.
    template <class V>
    std::optional<V> AutoConvert(std::string_view input) const {
        V value{};
        if (!AutoConvert(DescribeType<V>(), input, &value)) return std::nullopt;
        return value;
    }

    // "true" or "false" in any letter case; false for anything else.
    static bool ParseBool(std::string_view input);
    // The number, or 0 when the text is not a number of the type's range.
    static std::int32_t ParseInt(std::string_view input);
    static std::int64_t ParseLong(std::string_view input);
    static float ParseFloat(std::string_view input);
    static double ParseDouble(std::string_view input);

    // The value of the member of the enumeration `type` named exactly `str_enum`; none when it
    // names no member or `type` is not a registered enumeration.
    static std::optional<std::int64_t> ParseEnum(const TypeInfo* type, std::string_view str_enum);
    template <class T>
    requires std::is_enum_v<T>
    static std::optional<T> ParseEnum(std::string_view str_enum) {
        std::optional<std::int64_t> value = ParseEnum(TypeRegistry::Find<T>(), str_enum);
        if (!value) return std::nullopt;
        return static_cast<T>(*value);
    }

    // Three floats from text such as "1.5,2,3" (double quotes at both ends are dropped); (0, 0, 0)
    // with fewer than three parts. A part that is not a number throws std::invalid_argument.
    static Vector3 ParseVector3(std::string_view str_in);

    // The parts between the characters of `separator`; empty parts stay. An empty text has none.
    static std::vector<std::string> SplitSeparator(std::string_view str_line,
                                                   std::string_view separator = s_defaultSeparator);

    // One element per part, parsed as above (false or 0 for a part that does not parse).
    static std::vector<bool> ParseBoolArray(std::string_view str_line,
                                            std::string_view separator = s_defaultSeparator);
    static std::vector<std::int32_t> ParseIntArray(std::string_view str_line,
                                                   std::string_view separator = s_defaultSeparator);
    static std::vector<std::int64_t> ParseLongArray(std::string_view str_line,
                                                    std::string_view separator = s_defaultSeparator);
    static std::vector<float> ParseFloatArray(std::string_view str_line,
                                              std::string_view separator = s_defaultSeparator);
    static std::vector<std::string> ParseStringArray(std::string_view str_line,
                                                     std::string_view separator = s_defaultSeparator);
    // One member value per part: the member the part names, else the enumeration's zero value.
    static std::vector<std::int64_t> ParseEnumArray(const TypeInfo* enumType, std::string_view str_enum_array,
                                                    std::string_view separator = s_defaultSeparator);
    // One member per part; a part that names no member of T throws std::invalid_argument.
    template <class T>
    requires std::is_enum_v<T>
    static std::vector<T> ParseEnumArray(std::string_view str_enum_array,
                                         std::string_view separator = s_defaultSeparator) {
        std::vector<T> out;
        for (const std::string& part : SplitSeparator(str_enum_array, separator))
            out.push_back(static_cast<T>(RequireMember(TypeRegistry::Find<T>(), part)));
        return out;
    }

    // The parts that parse, in order; none when the text has no parts.
    static std::optional<std::vector<std::int32_t>>
    ParseIntList(std::string_view str_line, std::string_view separator = s_defaultSeparator);
    static std::optional<std::vector<std::int64_t>>
    ParseLongList(std::string_view str_line, std::string_view separator = s_defaultSeparator);
    static std::optional<std::vector<float>> ParseFloatList(std::string_view str_line,
                                                            std::string_view separator = s_defaultSeparator);
    // The non-empty parts; none when the text has no parts.
    static std::optional<std::vector<std::string>>
    ParseStringList(std::string_view str_line, std::string_view separator = s_defaultSeparator);
    // The values of the members the parts name (other parts left out); none without parts.
    static std::optional<std::vector<std::int64_t>>
    ParseEnumList(const TypeInfo* enumType, std::string_view str_enum_array,
                  std::string_view separator = s_defaultSeparator);

    // The OR of the values of the members the parts name (split at the default separators).
    static std::int64_t ParseEnumMask(const TypeInfo* type, std::string_view str_enum_array);
    // The same for T; a part that names no member of T throws std::invalid_argument.
    template <class T>
    requires std::is_enum_v<T>
    static T ParseEnumMask(std::string_view str_enum_array, std::string_view separator = s_defaultSeparator) {
        std::int64_t mask = 0;
        for (const std::string& part : SplitSeparator(str_enum_array, separator))
            mask |= RequireMember(TypeRegistry::Find<T>(), part);
        return static_cast<T>(mask);
    }

    // Fills `dict`, a map of type `dictType`: the text is split at `sep1` into entries, each
    // entry at `sep2`; an entry of exactly two parts adds (key, value) converted to the map's
    // key and value types, other entries are skipped. A part that does not convert (a key or
    // value type other than bool, a number, text or a registered enumeration included) or a
    // key already present throws std::invalid_argument; entries added before it stay.
    static void ParseDictionary(std::string_view str_line, void* dict, const TypeDesc& dictType, char sep1,
                                char sep2);
    template <class M>
    static void ParseDictionary(std::string_view str_line, M& dict, char sep1, char sep2) {
        ParseDictionary(str_line, &dict, DescribeType<M>(), sep1, sep2);
    }
    // A new map filled the same way, except that a repeated key replaces the earlier value.
    template <class T1, class T2>
    static std::map<T1, T2> ParseDictionary(std::string_view str_line, char sep1, char sep2) {
        std::map<T1, T2> dict;
        for (const auto& [key, value] : DictionaryEntries(str_line, sep1, sep2)) {
            T1 k{};
            T2 v{};
            ConvertPart(DescribeType<T1>(), key, &k);
            ConvertPart(DescribeType<T2>(), value, &v);
            dict[std::move(k)] = std::move(v);
        }
        return dict;
    }

private:
    // The value of the member of `type` named `part`; std::invalid_argument when none is.
    static std::int64_t RequireMember(const TypeInfo* type, std::string_view part);
    // The two-part entries of a map cell, in order.
    static std::vector<std::pair<std::string, std::string>> DictionaryEntries(std::string_view str_line,
                                                                              char sep1, char sep2);
    // Converts one part of a map cell into `target` of `type`; std::invalid_argument when it
    // does not convert.
    static void ConvertPart(const TypeDesc& type, std::string_view part, void* target);
};

} // namespace Kavro
