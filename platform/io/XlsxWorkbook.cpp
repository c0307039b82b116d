/*
 * Reads a workbook from the bytes of a zip package. FromBytes opens the archive, follows the
 * package relationships to the workbook part, loads the shared strings, and then reads each listed
 * sheet into rows. Shared strings come first because cells refer to them by index and hold
 * pointers to the same text. One running total of cell and text size is passed through the sheets,
 * so the limit applies to the workbook as a whole. Problems found on the way are thrown as
 * XlsxError, and no partly read workbook is returned.
 */
#include "platform/io/XlsxWorkbook.h"
#include "platform/core/Utf8.h"
#include "platform/io/ZipLibrary.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <utility>

namespace Kavro {

namespace {

// The sheet size limits of the format; anything beyond them is a broken reference.
constexpr std::uint32_t kMaxRows = 1048576;
// The last column is XFD: 24 * 676 + 6 * 26 + 4 = 16384.
constexpr std::uint32_t kMaxColumns = 16384;
// A part larger than this is refused rather than inflated (a zip can claim any size).
constexpr std::size_t kMaxPartBytes = std::size_t{128} * 1024 * 1024;
// What one cell costs besides its text, counted against XlsxWorkbook::kMaxExpandedBytes.
constexpr std::uint64_t kCellOverheadBytes = sizeof(XlsxRow::Cell) + 16;

std::string MiB(std::uint64_t bytes) {
    return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

using SharedText = std::shared_ptr<const std::string>;

// ---- zip access ----

// libzip, loaded when the first spreadsheet is read.
const ZipFunctions& Zip() {
    std::string reason;
    // A null result means the library is unavailable; the reason then goes into the error the
    // caller sees.
    const ZipFunctions* zip = ZipLibrary::Load(reason);
    if (!zip) throw XlsxError("spreadsheets cannot be read here: " + reason);
    return *zip;
}

// The archive is only read, so it is discarded: that frees it without the step of writing changes
// back that a normal close performs.
struct ZipCloser {
    void operator()(zip_t* archive) const { Zip().discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { Zip().fclose(file); }
};

// The archive reads straight from `bytes` without a copy, so they must stay alive and unchanged
// until the returned pointer is gone.
ZipPtr OpenArchive(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) throw XlsxError("not a spreadsheet (the data is empty)");
    zip_error_t error;
    Zip().error_init(&error);
    // The 0 tells libzip not to free the buffer; it still belongs to the caller.
    zip_source_t* source = Zip().source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        Zip().error_fini(&error);
        throw XlsxError("not a spreadsheet (zip archive could not be opened)");
    }
    // On success the archive takes over the source. On failure the source remains ours, which is
    // why only the error branch below frees it.
    zip_t* archive = Zip().open_from_source(source, ZIP_RDONLY, &error);
    Zip().error_fini(&error);
    if (archive == nullptr) {
        Zip().source_free(source);
        throw XlsxError("not a spreadsheet (zip archive could not be opened)");
    }
    return ZipPtr(archive);
}

// The bytes of the part at `name`, or nothing when the archive has no such entry. Part names
// are case-insensitive in the package format, so an exact match is tried first, then any case.
std::optional<std::string> ReadPart(zip_t* archive, const std::string& name) {
    // A negative index means not found. Trying the exact name first matters when an archive holds
    // two entries that differ only in case.
    zip_int64_t index = Zip().name_locate(archive, name.c_str(), 0);
    if (index < 0) index = Zip().name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;

    std::string data;
    zip_stat_t stat;
    Zip().stat_init(&stat);
    // The stated size serves only to reserve memory. If it is absent or above the limit, the
    // reservation is skipped and the read loop decides by the bytes that really arrive.
    if (Zip().stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
        (stat.valid & ZIP_STAT_SIZE) != 0 && stat.size <= kMaxPartBytes)
        data.reserve(static_cast<std::size_t>(stat.size));

    // The entry handle is local, so it is closed before the caller's archive is discarded.
    std::unique_ptr<zip_file_t, ZipFileCloser> file(
        Zip().fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
    if (!file) throw XlsxError(name + " could not be read (" + Zip().strerror(archive) + ")");
    std::array<char, 64 * 1024> chunk;
    for (;;) {
        zip_int64_t n = Zip().fread(file.get(), chunk.data(), chunk.size());
        if (n < 0) throw XlsxError(name + " could not be read (" + Zip().file_strerror(file.get()) + ")");
        if (n == 0) break;
        // Checked before appending, so `data` never grows past the limit, whatever size the
        // archive states for the entry.
        if (data.size() + static_cast<std::size_t>(n) > kMaxPartBytes)
            throw XlsxError(name + " is too large (over " + std::to_string(kMaxPartBytes / (1024 * 1024)) +
                            " MiB)");
        data.append(chunk.data(), static_cast<std::size_t>(n));
    }
    return data;
}

// ---- XML helpers ----

// Some writers put every element under a prefix (<x:row>), so elements are matched by local name.
std::string_view LocalName(const char* name) {
    // The result is a view into `name`, so it lives no longer than the XML document that owns the
    // name. "x:row" gives "row", and a name without a colon comes back whole.
    std::string_view full(name);
    std::size_t colon = full.rfind(':');
    return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

// Returns the first match among the direct children, or a null node. pugixml lets a null node be
// searched and read as empty, so callers can chain lookups without checking each step.
pugi::xml_node Child(pugi::xml_node parent, std::string_view localName) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && LocalName(child.name()) == localName) return child;
    return {};
}

// Visits direct children in document order, which the row and cell numbering in SheetReader relies
// on. An exception thrown by `visit` ends the walk and reaches the caller.
template <typename Visit>
void ForEachChild(pugi::xml_node parent, std::string_view localName, Visit visit) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && LocalName(child.name()) == localName) visit(child);
}

// A part's XML; the text buffer must outlive the document, which parses it in place.
struct XmlPart {
    // Declared before `doc` so that it is destroyed after it: the document's names and values
    // point into this buffer.
    std::string text;
    pugi::xml_document doc;
    pugi::xml_node Root() const { return doc.document_element(); }
};

std::unique_ptr<XmlPart> ParseXml(std::string text, const std::string& name) {
    // Kept on the heap so the part never moves. Moving a short std::string can relocate its
    // characters, which would leave the parsed document pointing at the old place.
    auto part = std::make_unique<XmlPart>();
    // The text must be in its final place before parsing, since the parser writes into this buffer
    // and keeps pointers to it.
    part->text = std::move(text);
    // Whitespace-only text is kept when it is an element's only content: <t xml:space="preserve"> </t>.
    unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
    pugi::xml_parse_result result =
        part->doc.load_buffer_inplace(part->text.data(), part->text.size(), options, pugi::encoding_auto);
    if (!result)
        throw XlsxError(name + " is not well-formed XML (" + result.description() + " at offset " +
                        std::to_string(result.offset) + ")");
    if (!part->Root()) throw XlsxError(name + " is not well-formed XML (no root element)");
    return part;
}

std::unique_ptr<XmlPart> ReadXmlPart(zip_t* archive, const std::string& name) {
    std::optional<std::string> text = ReadPart(archive, name);
    // Null means the part is absent, while a broken part throws. The caller decides whether
    // absence matters: missing shared strings are accepted, a missing sheet is not.
    if (!text) return nullptr;
    return ParseXml(std::move(*text), name);
}

// All character data of an element, CDATA sections included.
std::string ElementText(pugi::xml_node node) {
    // Pieces are joined in document order, so text split by a comment or a CDATA section comes out
    // whole. Nested elements are skipped, and a null node gives "".
    std::string text;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    return text;
}

// The UTF-16 unit of an "_xHHHH_" escape starting at `pos`, if there is one.
std::optional<std::uint32_t> EscapeAt(const std::string& text, std::size_t pos) {
    // An escape takes seven characters: "_x000A_" gives 0x0A. The length test comes first, so a
    // position near or past the end of the text is accepted and simply yields nothing.
    if (pos + 7 > text.size() || text[pos] != '_' || text[pos + 1] != 'x' || text[pos + 6] != '_')
        return std::nullopt;
    std::uint32_t unit = 0;
    for (std::size_t i = pos + 2; i < pos + 6; ++i) {
        char c = text[i];
        unit <<= 4;
        if (c >= '0' && c <= '9')
            unit |= static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            unit |= static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            unit |= static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
    }
    return unit;
}

// Spreadsheet strings carry characters XML cannot hold (control characters) as "_xHHHH_", and
// a literal "_x" sequence as "_x005F_x...". Lone surrogates are left as written.
std::string DecodeEscapes(std::string text) {
    // Text without "_x" cannot hold an escape and is returned without being rebuilt.
    if (text.find("_x") == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Decoding is a single pass, and its output is not scanned again: "_x005F_x0041_" becomes
        // "_" followed by the plain characters "x0041_", so the literal "_x0041_" survives.
        std::optional<std::uint32_t> unit = EscapeAt(text, pos);
        if (!unit) {
            out += text[pos++];
            continue;
        }
        // Two escapes can form one character beyond the 16-bit range: "_xD83D__xDE00_" gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Both are consumed together, hence the step of
        // 14.
        if (*unit >= 0xD800 && *unit <= 0xDBFF) {
            std::optional<std::uint32_t> low = EscapeAt(text, pos + 7);
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                Utf8::Append(out, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
                pos += 14;
                continue;
            }
        }
        // A surrogate without its partner has no valid UTF-8 form. Only its underscore is copied
        // here; the following characters then pass through as ordinary text.
        if (*unit >= 0xD800 && *unit <= 0xDFFF) {
            out += text[pos++];
            continue;
        }
        Utf8::Append(out, *unit);
        pos += 7;
    }
    return out;
}

// A shared or inline string: plain <t>, or rich-text runs <r><t>; phonetic runs (<rPh>) are
// reading aids, not part of the text.
std::string StringItemText(pugi::xml_node item) {
    std::string text;
    for (pugi::xml_node child = item.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        std::string_view name = LocalName(child.name());
        if (name == "t")
            text += ElementText(child);
        else if (name == "r")
            ForEachChild(child, "t", [&](pugi::xml_node t) { text += ElementText(t); });
    }
    // Decoding runs once on the joined text, so an escape divided between two runs is still
    // recognised.
    return DecodeEscapes(std::move(text));
}

// ---- package relationships ----

struct Relationship {
    std::string type;
    std::string target; // resolved part name, without a leading '/'
};
using Relationships = std::unordered_map<std::string, Relationship>;

// The trailing slash is kept so that a name can be appended directly: "xl/workbook.xml" gives
// "xl/", and a part at the package root gives "".
std::string DirectoryOf(const std::string& partName) {
    std::size_t slash = partName.rfind('/');
    return slash == std::string::npos ? std::string() : partName.substr(0, slash + 1);
}

// A target is relative to the folder of the part that refers to it, or absolute from the
// package root when it starts with '/'.
std::string ResolveTarget(const std::string& baseDirectory, const std::string& target) {
    // From "xl/worksheets/" the target "../sharedStrings.xml" makes the segments xl and
    // worksheets, drops the latter at "..", and ends as "xl/sharedStrings.xml".
    std::string path = !target.empty() && target.front() == '/' ? target.substr(1) : baseDirectory + target;
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string segment = path.substr(start, slash - start);
        if (segment == "..") {
            // A ".." at the package root has nothing to remove and is ignored, so the result stays
            // inside the package.
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(std::move(segment));
        }
        start = slash + 1;
    }
    std::string resolved;
    for (const std::string& segment : segments) {
        if (!resolved.empty()) resolved += '/';
        resolved += segment;
    }
    return resolved;
}

// The relationships of `partName` (its "_rels/<name>.rels" part), or nothing when it has none.
std::optional<Relationships> ReadRelationships(zip_t* archive, const std::string& partName) {
    std::string directory = DirectoryOf(partName);
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". The empty part name stands for the
    // package itself and gives "_rels/.rels".
    std::string relsName = directory + "_rels/" + partName.substr(directory.size()) + ".rels";
    std::unique_ptr<XmlPart> rels = ReadXmlPart(archive, relsName);
    if (!rels) return std::nullopt;
    Relationships result;
    ForEachChild(rels->Root(), "Relationship", [&](pugi::xml_node rel) {
        std::string id = rel.attribute("Id").value();
        // External targets lie outside the archive, so resolving them to part names would be
        // meaningless. Entries without an id could not be looked up.
        if (id.empty() || std::string_view(rel.attribute("TargetMode").value()) == "External") return;
        // emplace leaves an existing entry alone, so the first of two relationships with the same
        // id counts.
        result.emplace(id, Relationship{rel.attribute("Type").value(),
                                        ResolveTarget(directory, rel.attribute("Target").value())});
    });
    return result;
}

// Compares only the last segment of the type URI, because the part before it differs between the
// variants of the format. The slash check keeps a longer word that merely ends in `suffix` from
// matching, and the strict size comparison keeps its index in range.
bool TypeIs(const std::string& type, std::string_view suffix) {
    return type.size() > suffix.size() && type.ends_with(suffix) &&
           type[type.size() - suffix.size() - 1] == '/';
}

// The workbook part named by the package's officeDocument relationship; the usual name otherwise.
std::string FindWorkbookPart(zip_t* archive) {
    if (std::optional<Relationships> rels = ReadRelationships(archive, "")) {
        for (const auto& [id, rel] : *rels)
            if (TypeIs(rel.type, "officeDocument")) return rel.target;
    }
    return "xl/workbook.xml";
}

// The relationship id of a <sheet>: "r:id", whatever prefix the writer bound to the namespace.
std::string SheetRelationshipId(pugi::xml_node sheet) {
    if (pugi::xml_attribute id = sheet.attribute("r:id")) return id.value();
    for (pugi::xml_attribute attr = sheet.first_attribute(); attr; attr = attr.next_attribute()) {
        std::string_view name(attr.name());
        // The colon is required so that a plain "id" attribute without a namespace is not mistaken
        // for the relationship id.
        if (name.find(':') != std::string_view::npos && LocalName(attr.name()) == "id") return attr.value();
    }
    return {};
}

// ---- sheet contents ----

bool ParseUnsigned(std::string_view text, std::uint64_t limit, std::uint64_t& value) {
    // Twelve digits stay below 10^12, so the 64-bit sum below cannot overflow before it is
    // compared with the limit. Signs, blanks and empty text are refused. `value` may hold a
    // partial number after a failure, so use it only when the result is true.
    if (text.empty() || text.size() > 12) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value <= limit;
}

// Returns a view into the caller's text, which must outlive it. ParseUnsigned accepts digits only,
// so padded values are trimmed first.
std::string_view TrimXmlSpace(std::string_view text) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The 0-based column of a cell reference such as "D5" or "AA12".
std::optional<std::uint32_t> ColumnOfReference(std::string_view reference) {
    std::size_t letters = 0;
    std::uint32_t column = 0;
    // "AA12" gives 1, then 1 * 26 + 1 = 27, and returns 26 as the 0-based column. Four letters are
    // enough to detect an excess, since even "AAAA" is 18279, above the column limit; stopping
    // there also keeps the sum small.
    while (letters < reference.size() && letters < 4) {
        char c = reference[letters];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') break;
        column = column * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
        ++letters;
    }
    std::uint64_t row = 0;
    // What follows the letters must be a row number from 1 to the row limit, so "D", "D0" and
    // "$D$5" are refused. The row is checked but not returned.
    if (letters == 0 || column > kMaxColumns || !ParseUnsigned(reference.substr(letters), kMaxRows, row) ||
        row == 0)
        return std::nullopt;
    return column - 1;
}

// Turns the XML of one sheet into rows. It keeps references to the names, the shared strings and
// the running total, so those must outlive the reader; the total is updated in place for the next
// sheet to continue from.
class SheetReader {
public:
    // `expanded` is the running total of what the workbook's cells hold, over all its sheets.
    SheetReader(const std::string& sheetName, const std::string& partName,
                const std::vector<SharedText>& sharedStrings, std::uint64_t& expanded)
        : sheetName_(sheetName), partName_(partName), sharedStrings_(sharedStrings), expanded_(expanded) {}

    std::vector<XlsxRow> Read(const XmlPart& part) {
        std::vector<XlsxRow> rows;
        // A sheet without this element yields a null node, and so an empty list of rows.
        pugi::xml_node sheetData = Child(part.Root(), "sheetData");
        std::uint64_t previousRow = 0;
        ForEachChild(sheetData, "row", [&](pugi::xml_node row) {
            // A row without a number follows the one before it: after row 5 comes 6, and the first
            // is 1. An explicit number overwrites this default and becomes the base for the next
            // row.
            std::uint64_t number = previousRow + 1;
            if (pugi::xml_attribute r = row.attribute("r")) {
                if (!ParseUnsigned(TrimXmlSpace(r.value()), kMaxRows, number) || number == 0)
                    Fail("has a row with a bad number '" + std::string(r.value()) + "'");
            } else if (number > kMaxRows) {
                Fail("has more than " + std::to_string(kMaxRows) + " rows");
            }
            previousRow = number;
            rows.emplace_back(static_cast<std::uint32_t>(number), ReadCells(row, number));
        });
        return rows;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw XlsxError("sheet '" + sheetName_ + "' (" + partName_ + ") " + what);
    }

    std::vector<XlsxRow::Cell> ReadCells(pugi::xml_node row, std::uint64_t rowNumber) {
        std::vector<XlsxRow::Cell> cells;
        // Starts at -1 so that a first cell without a reference lands in column 0; the type is
        // signed for this reason. Cells may arrive out of order or repeat a column, which the
        // XlsxRow constructor settles.
        std::int64_t previousColumn = -1;
        ForEachChild(row, "c", [&](pugi::xml_node c) {
            std::uint32_t column = 0;
            std::string reference;
            if (pugi::xml_attribute r = c.attribute("r")) {
                reference = r.value();
                std::optional<std::uint32_t> parsed = ColumnOfReference(reference);
                if (!parsed) Fail("has a cell with a bad reference '" + reference + "'");
                column = *parsed;
            } else {
                // A cell without a reference follows the one before it.
                if (previousColumn + 1 >= kMaxColumns)
                    Fail("row " + std::to_string(rowNumber) + " has more than " +
                         std::to_string(kMaxColumns) + " columns");
                column = static_cast<std::uint32_t>(previousColumn + 1);
                // Only used in messages, so that a cell without a reference can still be located.
                reference = "column " + std::to_string(column + 1) + " of row " + std::to_string(rowNumber);
            }
            previousColumn = column;
            SharedText text = CellText(c, reference);
            // Shared strings are held once however many cells name them, but whoever reads the
            // cells (records, conversions) copies their text: the whole workbook is held to a
            // limit, so a small file cannot ask for gigabytes through one string named by many cells.
            expanded_ += kCellOverheadBytes + text->size();
            if (expanded_ > XlsxWorkbook::kMaxExpandedBytes)
                Fail("cell " + reference + " takes the workbook beyond " +
                     MiB(XlsxWorkbook::kMaxExpandedBytes) +
                     " of cells and text in all, the limit of one workbook");
            cells.push_back({column, std::move(text)});
        });
        return cells;
    }

    SharedText CellText(pugi::xml_node c, const std::string& reference) const {
        std::string_view type = c.attribute("t").value();
        if (type == "s") return SharedStringOf(c, reference);
        // One empty string serves the empty cells, which saves an allocation for each. The result
        // is never null, so ReadCells can take its size without a check.
        static const SharedText empty = std::make_shared<const std::string>();
        std::string text = OwnText(c, type);
        return text.empty() ? empty : std::make_shared<const std::string>(std::move(text));
    }

    // Returns the entry of the shared table itself; the caller copies the pointer and not the
    // text. A cell without a value gives "", which fails as a bad index.
    const SharedText& SharedStringOf(pugi::xml_node c, const std::string& reference) const {
        std::string value = ElementText(Child(c, "v"));
        std::uint64_t index = 0;
        if (!ParseUnsigned(TrimXmlSpace(value), UINT32_MAX, index))
            Fail("cell " + reference + " has a bad shared-string index '" + value + "'");
        if (index >= sharedStrings_.size())
            Fail("cell " + reference + " refers to shared string " + std::to_string(index) +
                 ", but the workbook has " + std::to_string(sharedStrings_.size()) + " shared strings");
        return sharedStrings_[static_cast<std::size_t>(index)];
    }

    std::string OwnText(pugi::xml_node c, std::string_view type) const {
        pugi::xml_node v = Child(c, "v");
        if (type == "inlineStr") {
            // A cell marked inline but lacking its <is> element falls back to the plain value.
            if (pugi::xml_node is = Child(c, "is")) return StringItemText(is);
            return DecodeEscapes(ElementText(v));
        }
        // Booleans are stored as 1 and 0 and read as the words a spreadsheet shows. Other content
        // is passed on untrimmed.
        if (type == "b") {
            std::string value = ElementText(v);
            std::string_view trimmed = TrimXmlSpace(value);
            if (trimmed == "1") return "TRUE";
            if (trimmed == "0") return "FALSE";
            return value;
        }
        // Escapes are decoded for string types alone; the remaining types keep their characters
        // unchanged.
        if (type == "str") return DecodeEscapes(ElementText(v));
        // Numbers ("n" or no type), errors ("e"), dates ("d"): the text as written.
        return ElementText(v);
    }

    const std::string& sheetName_;
    const std::string& partName_;
    const std::vector<SharedText>& sharedStrings_;
    std::uint64_t& expanded_;
};

std::vector<SharedText> ReadSharedStrings(zip_t* archive, const std::string& partName) {
    std::vector<SharedText> strings;
    std::unique_ptr<XmlPart> part = ReadXmlPart(archive, partName);
    // A workbook without shared strings is valid. If a cell refers to one anyway, SharedStringOf
    // reports it.
    if (!part) return strings;
    ForEachChild(part->Root(), "si", [&](pugi::xml_node si) {
        // Each <si> adds one entry, even when its text is empty, because cells refer to strings by
        // position and a skipped entry would shift the later ones.
        strings.push_back(std::make_shared<const std::string>(StringItemText(si)));
    });
    return strings;
}

} // namespace

// The bytes are needed only during the call: the archive is discarded on return, and the finished
// workbook holds its own text.
XlsxWorkbook XlsxWorkbook::FromBytes(std::span<const std::uint8_t> bytes) {
    ZipPtr archive = OpenArchive(bytes);

    std::string workbookName = FindWorkbookPart(archive.get());
    std::unique_ptr<XmlPart> workbookXml = ReadXmlPart(archive.get(), workbookName);
    if (!workbookXml) throw XlsxError(workbookName + " is missing");
    // Compared by local name, so a prefixed root such as <x:workbook> is accepted.
    if (LocalName(workbookXml->Root().name()) != "workbook")
        throw XlsxError(workbookName + " is not a workbook (its root element is <" +
                        std::string(workbookXml->Root().name()) + ">)");

    std::string workbookDirectory = DirectoryOf(workbookName);
    std::optional<Relationships> rels = ReadRelationships(archive.get(), workbookName);

    // The usual name beside the workbook is the default; a relationship of the matching type
    // replaces it.
    std::string sharedStringsName = workbookDirectory + "sharedStrings.xml";
    if (rels) {
        for (const auto& [id, rel] : *rels)
            if (TypeIs(rel.type, "sharedStrings")) sharedStringsName = rel.target;
    }
    std::vector<SharedText> sharedStrings = ReadSharedStrings(archive.get(), sharedStringsName);
    // Declared outside the sheet loop, so the total carries on from one sheet to the next.
    std::uint64_t expanded = 0;

    XlsxWorkbook workbook;
    ForEachChild(Child(workbookXml->Root(), "sheets"), "sheet", [&](pugi::xml_node sheet) {
        std::string name = sheet.attribute("name").value();
        if (name.empty()) throw XlsxError(workbookName + " has a sheet without a name");
        // Names must be unique because Sheet looks them up by name. The check sees the sheets
        // added so far, and letter case counts.
        if (workbook.HasSheet(name)) throw XlsxError(workbookName + " has two sheets named '" + name + "'");
        std::string id = SheetRelationshipId(sheet);
        if (id.empty()) throw XlsxError("sheet '" + name + "' has no relationship id in " + workbookName);
        // Missing relationships become an error only here, once a sheet needs them.
        if (!rels)
            throw XlsxError("sheet '" + name + "' cannot be found: " + workbookDirectory + "_rels/" +
                            workbookName.substr(workbookDirectory.size()) + ".rels is missing");
        auto rel = rels->find(id);
        if (rel == rels->end())
            throw XlsxError("sheet '" + name + "' refers to a relationship " + id +
                            " that the workbook does not have");
        const std::string& partName = rel->second.target;
        std::unique_ptr<XmlPart> sheetXml = ReadXmlPart(archive.get(), partName);
        if (!sheetXml) throw XlsxError("sheet '" + name + "' refers to a missing part " + partName);
        // The reader is a temporary that is gone after this line, so `name`, which it refers to,
        // can be moved below.
        std::vector<XlsxRow> rows = SheetReader(name, partName, sharedStrings, expanded).Read(*sheetXml);
        // The name is copied here before the next line moves it away; the reverse order would
        // store an emptied string.
        workbook.sheetNames_.push_back(name);
        workbook.sheets_.emplace_back(std::move(name), std::move(rows));
    });
    return workbook;
}

XlsxWorkbook XlsxWorkbook::FromFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw XlsxError("cannot open spreadsheet file '" + path.string() + "'");
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file is normal here, so only bad(), which signals a real read error,
    // is tested.
    if (in.bad()) throw XlsxError("cannot read spreadsheet file '" + path.string() + "'");
    return FromBytes(bytes);
}

bool XlsxWorkbook::HasSheet(std::string_view name) const {
    return std::find(sheetNames_.begin(), sheetNames_.end(), name) != sheetNames_.end();
}

// The reference points into this workbook and must not outlive it. An unknown name throws, so
// callers that are unsure ask HasSheet first.
const XlsxSheet& XlsxWorkbook::Sheet(std::string_view name) const {
    for (const XlsxSheet& sheet : sheets_)
        if (sheet.Name() == name) return sheet;
    throw XlsxError("no sheet named '" + std::string(name) + "'");
}

} // namespace Kavro
