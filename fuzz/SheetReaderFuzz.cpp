// Fuzz target of the spreadsheet reader and the data info sheet reader: a workbook is built from
// the input and every sheet is read into records with a field of every kind the cell conversion
// covers. An input that starts like a zip file ("PK") is taken as a whole .xlsx file; any other
// input becomes the first sheet's XML inside a fixed workbook (stored, not compressed), so that
// mutations reach the sheet, cell and conversion code instead of dying in the zip layer.
//
// The only documented failure is XlsxError for a workbook that cannot be read; anything else that
// escapes, and any crash or sanitizer report, is a bug.
//
// Built from the project's CMake (-DSORVANE_FUZZ=ON with clang-14) and run, seeded with the
// repository's spreadsheets, by scripts/fuzz.sh; CI runs it for 30 s.
#include <zip.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/data/KDataColumns.h"
#include "framework/data/KDataInfo.h"
#include "framework/data/KDataSheetRecords.h"
#include "framework/data/KDataTable.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/io/XlsxError.h"
#include "platform/io/XlsxWorkbook.h"

namespace {

using namespace Kavro;

enum class eFuzzKind : std::int32_t { None = 0, A = 1, B = 2, C = 4 };

class FuzzRecord : public KDataInfo {
public:
    std::int32_t Id = 0;
    std::int64_t Big = 0;
    bool Flag = false;
    float Ratio = 0;
    double Exact = 0;
    std::string Text;
    eFuzzKind Kind = eFuzzKind::None;
    Vector3 Where;
    std::vector<std::int32_t> Ints;
    std::vector<std::int64_t> Longs;
    std::vector<float> Floats;
    std::vector<std::string> Texts;
    std::vector<eFuzzKind> Kinds;
    std::array<std::int32_t, 2> Pair{};
    std::array<eFuzzKind, 2> KindPair{};
    std::array<bool, 3> Bits{};
    std::array<std::string, 2> Names;
    std::map<std::int32_t, std::int32_t> Weights;
    std::map<std::string, float> Named;
    std::map<eFuzzKind, bool> Switches;

    // A record whose Id is -1 ends its sheet.
    bool IsValid() const override { return Id != -1; }
};

KAVRO_REGISTER_TYPE(eFuzzKind, "Kavro.Fuzz.eFuzzKind")
    .EnumMember("None", eFuzzKind::None)
    .EnumMember("A", eFuzzKind::A)
    .EnumMember("B", eFuzzKind::B)
    .EnumMember("C", eFuzzKind::C);

KAVRO_REGISTER_TYPE(FuzzRecord, "Kavro.Fuzz.FuzzRecord")
    .Base<KDataInfo>()
    .Field("Id", &FuzzRecord::Id)
    .Field("Big", &FuzzRecord::Big)
    .Field("Flag", &FuzzRecord::Flag)
    .Field("Ratio", &FuzzRecord::Ratio)
    .Field("Exact", &FuzzRecord::Exact)
    .Field("Text", &FuzzRecord::Text)
    .Field("Kind", &FuzzRecord::Kind)
    .Field("Where", &FuzzRecord::Where)
    .Field("Ints", &FuzzRecord::Ints)
    .Field("Longs", &FuzzRecord::Longs)
    .Field("Floats", &FuzzRecord::Floats)
    .Field("Texts", &FuzzRecord::Texts)
    .Field("Kinds", &FuzzRecord::Kinds)
    .Field("Pair", &FuzzRecord::Pair)
    .Field("KindPair", &FuzzRecord::KindPair)
    .Field("Bits", &FuzzRecord::Bits)
    .Field("Names", &FuzzRecord::Names)
    .Field("Weights", &FuzzRecord::Weights)
    .Field("Named", &FuzzRecord::Named)
    .Field("Switches", &FuzzRecord::Switches)
    .Attribute(KDataTable{{0, 3}})
    .Attribute(KDataColumns{{{"Id", 0},     {"Big", 1},      {"Flag", 2},      {"Ratio", 3},
                             {"Exact", 4},  {"Text", 5},     {"Kind", 6},      {"Where", 7},
                             {"Ints", 8},   {"Longs", 9},    {"Floats", 10},   {"Texts", 11},
                             {"Kinds", 12}, {"Pair", 13},    {"KindPair", 14}, {"Bits", 15},
                             {"Names", 16}, {"Weights", 17}, {"Named", 18},    {"Switches", 19}}});

#define KAVRO_FUZZ_XML "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
#define KAVRO_FUZZ_NS "http://schemas.openxmlformats.org/"
const char kContentTypes[] = KAVRO_FUZZ_XML
    "<Types xmlns=\"" KAVRO_FUZZ_NS "package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
const char kRootRels[] =
    KAVRO_FUZZ_XML "<Relationships xmlns=\"" KAVRO_FUZZ_NS "package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Target=\"xl/workbook.xml\" Type=\"" KAVRO_FUZZ_NS
                   "officeDocument/2006/relationships/officeDocument\"/></Relationships>";
const char kWorkbook[] =
    KAVRO_FUZZ_XML "<workbook xmlns=\"" KAVRO_FUZZ_NS "spreadsheetml/2006/main\" xmlns:r=\"" KAVRO_FUZZ_NS
                   "officeDocument/2006/relationships\"><sheets>"
                   "<sheet name=\"Grade3\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const char kWorkbookRels[] =
    KAVRO_FUZZ_XML "<Relationships xmlns=\"" KAVRO_FUZZ_NS "package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\" Type=\"" KAVRO_FUZZ_NS
                   "officeDocument/2006/relationships/worksheet\"/>"
                   "<Relationship Id=\"rId2\" Target=\"sharedStrings.xml\" Type=\"" KAVRO_FUZZ_NS
                   "officeDocument/2006/relationships/sharedStrings\"/></Relationships>";
// Texts that the conversions take apart: an enumeration set, a map, a vector, a list with an
// empty part, a repeated map key, a member name, and a string in two runs.
const char kSharedStrings[] =
    KAVRO_FUZZ_XML "<sst xmlns=\"" KAVRO_FUZZ_NS "spreadsheetml/2006/main\">"
                   "<si><t>A,C</t></si><si><t>1,10#2,20</t></si><si><t>\"1.5,2,3\"</t></si>"
                   "<si><t>a,,b</t></si><si><t>1,10#1,20</t></si><si><t>PICK</t></si>"
                   "<si><r><t>사</t></r><r><t>과</t></r></si></sst>";

// A workbook whose one sheet's XML is `sheetXml`, every part stored uncompressed.
std::vector<std::uint8_t> WrapSheet(std::span<const std::uint8_t> sheetXml) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!target) return {};
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, nullptr);
    if (!archive) {
        zip_source_free(target);
        return {};
    }
    auto add = [&](const char* name, const void* bytes, std::size_t size) {
        zip_source_t* part = zip_source_buffer(archive, bytes, size, 0);
        zip_int64_t index = part ? zip_file_add(archive, name, part, ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            zip_source_free(part);
            return;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    };
    add("[Content_Types].xml", kContentTypes, std::strlen(kContentTypes));
    add("_rels/.rels", kRootRels, std::strlen(kRootRels));
    add("xl/workbook.xml", kWorkbook, std::strlen(kWorkbook));
    add("xl/_rels/workbook.xml.rels", kWorkbookRels, std::strlen(kWorkbookRels));
    add("xl/sharedStrings.xml", kSharedStrings, std::strlen(kSharedStrings));
    add("xl/worksheets/sheet1.xml", sheetXml.data(), sheetXml.size());
    std::vector<std::uint8_t> out;
    if (zip_close(archive) == 0 && zip_source_open(target) == 0) {
        std::uint8_t chunk[65536];
        zip_int64_t n;
        while ((n = zip_source_read(target, chunk, sizeof chunk)) > 0)
            out.insert(out.end(), chunk, chunk + n);
        zip_source_close(target);
    } else {
        zip_discard(archive);
    }
    zip_source_free(target);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Log::SetEchoToStderr(false), true);
    (void)quiet;
    std::span<const std::uint8_t> input(data, size);
    std::vector<std::uint8_t> wrapped;
    if (size < 2 || data[0] != 'P' || data[1] != 'K') {
        wrapped = WrapSheet(input);
        input = wrapped;
    }
    try {
        XlsxWorkbook book = XlsxWorkbook::FromBytes(input);
        for (const std::string& name : book.SheetNames()) {
            std::size_t produced = 0;
            for (const std::shared_ptr<FuzzRecord>& record : KDataSheetRecords<FuzzRecord>(book, name)) {
                if (!record) __builtin_trap();
                ++produced;
            }
            (void)produced;
        }
    } catch (const XlsxError&) {
    }
    return 0;
}
