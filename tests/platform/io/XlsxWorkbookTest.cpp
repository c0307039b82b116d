/*
 * Tests the spreadsheet reader on fixture files, on small packages zipped in memory and on damaged
 * input. The helpers build on one another: sheet XML goes into a four-part package, the package
 * into a zip, and its bytes into XlsxWorkbook::FromBytes. Results are then compared as lists of
 * cell texts and row numbers, which show gaps in columns and rows. Input that cannot be read must
 * end in an XlsxError whose message names the problem, while a cell index outside a row is
 * std::out_of_range.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/io/XlsxWorkbook.h"

namespace Kavro {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::HasSubstr;

// Climbs two directories from this source file's own, from tests/platform/io to tests, and then
// goes down into fixtures/xlsx. It relies on __FILE__, so the source tree must still be reachable
// at the path the compiler was given.
std::filesystem::path FixturePath(const std::string& name) {
    return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "fixtures" / "xlsx" / name;
}

Bytes ReadFixture(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    // EXPECT rather than ASSERT, since ASSERT can only be used in functions returning void. A file
    // that does not open is reported here, and the caller goes on with empty bytes.
    EXPECT_TRUE(in) << FixturePath(name);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One file of the package: its path inside the archive and its content, which is stored as given
// and need not be valid XML.
struct Part {
    std::string name;
    std::string text;
};

// A zip archive of the given parts, built in memory.
Bytes Zip(const std::vector<Part>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Closing the archive releases its hold on the source. This extra reference keeps the buffer
    // alive so that the finished zip can be read out of it afterwards, and the zip_source_free
    // near the end gives it back.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const Part& part : parts) {
        // libzip does not copy this data and reads it only when the archive is closed, so the
        // parts must stay alive and unchanged until then. The final 0 tells it not to free the
        // memory.
        zip_source_t* source = zip_source_buffer(archive, part.text.data(), part.text.size(), 0);
        zip_file_add(archive, part.name.c_str(), source, ZIP_FL_OVERWRITE);
    }
    // The compressed archive is written into the buffer here; before this call there is nothing to
    // read back.
    zip_close(archive);
    Bytes bytes;
    if (zip_source_open(buffer) == 0) {
        // Seeking to the end gives the size of the zip, so the vector can be sized once before the
        // bytes are read from the start.
        zip_source_seek(buffer, 0, SEEK_END);
        bytes.resize(static_cast<std::size_t>(zip_source_tell(buffer)));
        zip_source_seek(buffer, 0, SEEK_SET);
        zip_source_read(buffer, bytes.data(), bytes.size());
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

// The first two constants are whole xmlns attributes, ready to paste into a start tag. The third
// is only a prefix: the kind of relationship, such as worksheet, is appended to it.
const char* const kMainNs = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
const char* const kRelNs = R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
const char* const kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The row XML is inserted without escaping or checking, which lets the tests pass broken markup
// through to the reader.
std::string Worksheet(const std::string& sheetData) {
    return std::string("<worksheet ") + kMainNs + "><sheetData>" + sheetData + "</sheetData></worksheet>";
}

std::string SharedStrings(const std::string& items) {
    return std::string("<sst ") + kMainNs + ">" + items + "</sst>";
}

// A one-sheet package named "Grade3"; the sheet is deliberately not rId1.
std::vector<Part> OneSheetPackage(const std::string& sheetData, const std::string& sharedItems = "") {
    // The sheet is reached in steps: its r:id, rId7, is looked up in the relationships, whose
    // target is relative to xl/. The order of the parts matters to callers, since some tests
    // change the workbook through index 0 and remove the sheet through index 2.
    return {
        {"xl/workbook.xml",
         std::string("<workbook ") + kMainNs + " " + kRelNs +
             R"(><sheets><sheet name="Grade3" sheetId="1" r:id="rId7"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         std::string(
             R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)") +
             R"(<Relationship Id="rId1" Type=")" + kRelType +
             R"(sharedStrings" Target="sharedStrings.xml"/>)" + R"(<Relationship Id="rId7" Type=")" +
             kRelType + R"(worksheet" Target="worksheets/sheet1.xml"/>)" + "</Relationships>"},
        {"xl/worksheets/sheet1.xml", Worksheet(sheetData)},
        {"xl/sharedStrings.xml", SharedStrings(sharedItems)},
    };
}

// Goes by column position up to the row's cell count, so a column without a cell appears as an
// empty string and later texts keep their places.
std::vector<std::string> Texts(const XlsxRow& row) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < row.CellCount(); ++i)
        texts.push_back(row.CellText(i));
    return texts;
}

// Gives the numbers the rows carry, not their positions in the list, so a row that the sheet
// leaves out shows as a gap.
std::vector<std::uint32_t> RowNumbers(const XlsxSheet& sheet) {
    std::vector<std::uint32_t> numbers;
    for (const XlsxRow& row : sheet)
        numbers.push_back(row.RowNumber());
    return numbers;
}

// The writer fixture and its LibreOffice re-save hold the same content in the two shapes real
// files come in: plain shared strings and numbers, and styled cells with every string preserved,
// boolean formulas, Korean text split into font runs and the first sheet behind rId2.
TEST(XlsxWorkbookTest, ReadsWriterAndLibreOfficeFilesAlike) {
    for (const char* file : {"writer-normal.xlsx", "libreoffice.xlsx"}) {
        SCOPED_TRACE(file);
        XlsxWorkbook workbook = XlsxWorkbook::FromFile(FixturePath(file));
        EXPECT_EQ(workbook.SheetNames(), (std::vector<std::string>{"Grade3", "한글 시트", "Grade4"}));
        EXPECT_TRUE(workbook.HasSheet("한글 시트"));
        // Sheet names are matched with regard to case.
        EXPECT_FALSE(workbook.HasSheet("grade3"));

        const XlsxSheet& sheet = workbook.Sheet("Grade3");
        EXPECT_EQ(sheet.Name(), "Grade3");
        // ASSERT stops the test here if the rows differ, because the lines below index them
        // without a check.
        ASSERT_EQ(RowNumbers(sheet), (std::vector<std::uint32_t>{1, 2, 4})); // row 3 is empty
        EXPECT_EQ(Texts(sheet.Rows()[0]),
                  (std::vector<std::string>{"Key", "QuizType", "Grade", "Stage", "SubStage", "Ratio", "Flag",
                                            "Question", "Doubled", "Label", "Rich", "Spaced", "Off"}));
        // E2 is empty; I2 and J2 are formulas read by their cached values; K2 is rich text.
        EXPECT_EQ(Texts(sheet.Rows()[1]),
                  (std::vector<std::string>{"1", "PICK", "3", "1", "", "2.5", "TRUE", "사과는 무슨 색일까요?",
                                            "6", "PICK!", "빨간색", "  띄어 쓰기 ", "FALSE"}));
        const XlsxRow& row4 = sheet.Rows()[2];
        // The count runs to the last column used, not over the cells present: AA has index 26, so
        // the count is 27. Only five cells are stored, in A to D and AA, and the gap between them
        // reads as empty text.
        EXPECT_EQ(row4.CellCount(), 27u);
        EXPECT_EQ(row4.CellText(0), "2");
        EXPECT_EQ(row4.CellText(1), "OX");
        EXPECT_EQ(row4.CellText(2), "-7");
        EXPECT_EQ(row4.CellText(3), "0.1");
        EXPECT_EQ(row4.CellText(25), "");
        EXPECT_EQ(row4.CellText(26), "끝"); // column AA
        EXPECT_EQ(row4.Cells().size(), 5u);

        EXPECT_EQ(Texts(workbook.Sheet("한글 시트").Rows()[0]), (std::vector<std::string>{"안녕하세요"}));
        const XlsxSheet& grade4 = workbook.Sheet("Grade4");
        ASSERT_EQ(grade4.RowCount(), 2u);
        EXPECT_EQ(Texts(grade4.Rows()[1]), (std::vector<std::string>{"", "PICK"}));
    }
}

TEST(XlsxWorkbookTest, ReadsConstantMemoryFileWithInlineStrings) {
    XlsxWorkbook workbook = XlsxWorkbook::FromBytes(ReadFixture("writer-constant-memory.xlsx"));
    EXPECT_EQ(workbook.SheetNames(), (std::vector<std::string>{"Grade5"}));
    const XlsxSheet& sheet = workbook.Sheet("Grade5");
    ASSERT_EQ(RowNumbers(sheet), (std::vector<std::uint32_t>{1, 2, 4}));
    EXPECT_EQ(Texts(sheet.Rows()[0]), (std::vector<std::string>{"Key", "Question", "Answer"}));
    EXPECT_EQ(Texts(sheet.Rows()[1]), (std::vector<std::string>{"10", "", "바다"}));
    // This row has four cells while the two before it have three: a row's count ends at its own
    // last cell and is not padded to the width of the sheet.
    EXPECT_EQ(Texts(sheet.Rows()[2]), (std::vector<std::string>{"11", " 하늘은 무슨 색? ", "파랑", "TRUE"}));
}

TEST(XlsxWorkbookTest, CellIndexAtOrBeyondTheRowThrowsOutOfRange) {
    XlsxWorkbook workbook = XlsxWorkbook::FromFile(FixturePath("writer-normal.xlsx"));
    const XlsxRow& row2 = workbook.Sheet("Grade3").Rows()[1];
    ASSERT_EQ(row2.CellCount(), 13u);
    // Index 12, column M, is the last valid one of 13 cells; 13 is the first beyond it. So the
    // boundary is tested on both sides.
    EXPECT_EQ(row2.CellText(12), "FALSE");
    try {
        (void)row2.CellText(13);
        FAIL() << "expected std::out_of_range";
    } catch (const std::out_of_range& e) {
        EXPECT_THAT(e.what(), HasSubstr("row 2 has 13 cells"));
        EXPECT_THAT(e.what(), HasSubstr("index 13 (column N)"));
    }

    // A row without cells has no valid index at all, so even 0 throws instead of giving empty
    // text.
    XlsxRow empty(7, {});
    EXPECT_EQ(empty.CellCount(), 0u);
    EXPECT_THROW((void)empty.CellText(0), std::out_of_range);
}

// Cell texts by kind, each case one cell B1 of a handmade sheet (shared strings: "A", "B").
TEST(XlsxWorkbookTest, CellTextByKind) {
    struct Case {
        const char* what;
        std::string cell;
        std::string sharedItems;
        std::string expected;
    };
    // Shared-string indexes count from 0, so index 1 picks the second item. In the escape case,
    // _x000D_ becomes a carriage return and _x005F_ an underscore. The x0041_ after it must stay
    // as it is: decoding the result a second time would wrongly turn _x0041_ into A.
    const std::vector<Case> cases{
        {"number as written", R"(<c r="B1"><v>3</v></c>)", "", "3"},
        {"number with type n", R"(<c r="B1" t="n"><v>1E+20</v></c>)", "", "1E+20"},
        {"shared string", R"(<c r="B1" t="s"><v>1</v></c>)", "<si><t>A</t></si><si><t>국어</t></si>", "국어"},
        {"shared rich runs, phonetic run left out", R"(<c r="B1" t="s"><v>0</v></c>)",
         R"(<si><r><rPr><b/></rPr><t>낱</t></r><r><t xml:space="preserve">말 </t></r><rPh sb="0" eb="1"><t>x</t></rPh></si>)",
         "낱말 "},
        {"shared string of spaces only", R"(<c r="B1" t="s"><v>0</v></c>)",
         R"(<si><t xml:space="preserve">  </t></si>)", "  "},
        {"inline string", R"(<c r="B1" t="inlineStr"><is><t>바다</t></is></c>)", "", "바다"},
        {"inline rich runs", R"(<c r="B1" t="inlineStr"><is><r><t>하</t></r><r><t>늘</t></r></is></c>)", "",
         "하늘"},
        {"boolean true", R"(<c r="B1" t="b"><v>1</v></c>)", "", "TRUE"},
        {"boolean false", R"(<c r="B1" t="b"><v>0</v></c>)", "", "FALSE"},
        {"formula with cached number", R"(<c r="B1"><f>A1*2</f><v>8</v></c>)", "", "8"},
        {"formula string", R"(<c r="B1" t="str"><f>A1&amp;"!"</f><v>가!</v></c>)", "", "가!"},
        {"formula without cached value", R"(<c r="B1"><f>A1*2</f></c>)", "", ""},
        {"error", R"(<c r="B1" t="e"><f>1/0</f><v>#DIV/0!</v></c>)", "", "#DIV/0!"},
        {"styled empty cell", R"(<c r="B1" s="3"/>)", "", ""},
        {"escaped control character and underscore", R"(<c r="B1" t="s"><v>0</v></c>)",
         "<si><t>a_x000D_b_x005F_x0041_</t></si>", "a\rb_x0041_"},
        {"CDATA text", R"(<c r="B1" t="inlineStr"><is><t><![CDATA[<학교>]]></t></is></c>)", "", "<학교>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XlsxWorkbook workbook = XlsxWorkbook::FromBytes(
            Zip(OneSheetPackage(R"(<row r="1">)" + c.cell + "</row>", c.sharedItems)));
        const XlsxRow& row = workbook.Sheet("Grade3").Rows().at(0);
        // Only B1 is in the XML, so A1 is a gap that counts and reads as empty. The count is two
        // for the styled empty cell as well: a cell without a value still extends its row.
        ASSERT_EQ(row.CellCount(), 2u);
        EXPECT_EQ(row.CellText(0), "");
        EXPECT_EQ(row.CellText(1), c.expected);
    }
}

TEST(XlsxWorkbookTest, RowsAndCellsFollowTheirReferencesNotTheirPositions) {
    // Cells out of order, a cell without a reference following the one before it, a row
    // without a number following the previous row, multi-letter columns, an empty row.
    const std::string sheetData =
        R"(<row r="3"><c r="D3"><v>4</v></c><c r="B3"><v>2</v></c><c><v>3</v></c></row>)"
        R"(<row><c r="AB4"><v>28</v></c><c r="Z4"><v>26</v></c></row>)"
        R"(<row r="9"/>)"
        R"(<row r="10"><c><v>1</v></c></row>)";
    XlsxWorkbook workbook = XlsxWorkbook::FromBytes(Zip(OneSheetPackage(sheetData)));
    const XlsxSheet& sheet = workbook.Sheet("Grade3");
    // Row 9 is listed because the file has an element for it, though it holds no cells. Rows 5 to
    // 8 have no element and do not appear.
    ASSERT_EQ(RowNumbers(sheet), (std::vector<std::uint32_t>{3, 4, 9, 10}));
    EXPECT_EQ(Texts(sheet.Rows()[0]), (std::vector<std::string>{"", "2", "3", "4"}));
    EXPECT_EQ(sheet.Rows()[1].CellCount(), 28u);
    EXPECT_EQ(sheet.Rows()[1].CellText(25), "26");
    EXPECT_EQ(sheet.Rows()[1].CellText(26), "");
    EXPECT_EQ(sheet.Rows()[1].CellText(27), "28");
    EXPECT_EQ(sheet.Rows()[2].CellCount(), 0u);
    EXPECT_EQ(Texts(sheet.Rows()[3]), (std::vector<std::string>{"1"}));
}

TEST(XlsxWorkbookTest, FindsPartsThroughRelationshipsWhateverTheirNamesAndPrefixes) {
    // The workbook part found through the package relationships, an absolute sheet target, a
    // prefixed element namespace as some generators write it, and a shared-string table
    // under another name.
    const std::string ns = R"(xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    const std::string relsNs = R"(xmlns="http://schemas.openxmlformats.org/package/2006/relationships")";
    std::vector<Part> parts{
        {"_rels/.rels", "<Relationships " + relsNs + R"(><Relationship Id="rId1" Type=")" + kRelType +
                            R"(officeDocument" Target="book/main.xml"/></Relationships>)"},
        {"book/main.xml",
         "<x:workbook " + ns +
             R"( xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
             R"(<x:sheets><x:sheet name="둘째" sheetId="2" rel:id="rIdB"/>)"
             R"(<x:sheet name="첫째" sheetId="1" rel:id="rIdA"/></x:sheets></x:workbook>)"},
        {"book/_rels/main.xml.rels",
         "<Relationships " + relsNs + ">" + R"(<Relationship Id="rIdA" Type=")" + kRelType +
             R"(worksheet" Target="/data/a.xml"/>)" + R"(<Relationship Id="rIdB" Type=")" + kRelType +
             R"(worksheet" Target="../data/./b.xml"/>)" + R"(<Relationship Id="rIdS" Type=")" + kRelType +
             R"(sharedStrings" Target="strings.xml"/>)" + "</Relationships>"},
        {"data/a.xml",
         "<x:worksheet " + ns +
             R"(><x:sheetData><x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c></x:row></x:sheetData></x:worksheet>)"},
        {"data/b.xml", Worksheet(R"(<row r="2"><c r="C2"><v>5</v></c></row>)")},
        {"book/strings.xml", SharedStrings("<si><t>하나</t></si>")},
    };
    XlsxWorkbook workbook = XlsxWorkbook::FromBytes(Zip(parts));
    // The names come in the order of the sheet elements, not of sheetId: the sheet with id 2 is
    // written first and stays first.
    EXPECT_EQ(workbook.SheetNames(), (std::vector<std::string>{"둘째", "첫째"}));
    EXPECT_EQ(Texts(workbook.Sheet("첫째").Rows().at(0)), (std::vector<std::string>{"하나"}));
    EXPECT_EQ(workbook.Sheet("둘째").Rows().at(0).RowNumber(), 2u);
    EXPECT_EQ(Texts(workbook.Sheet("둘째").Rows().at(0)), (std::vector<std::string>{"", "", "5"}));
}

// Turns the outcome into text for the table of broken files. If reading succeeds, the placeholder
// returned matches none of the expected messages, so that case fails. Exceptions other than
// XlsxError pass through to the test.
std::string XlsxMessage(const Bytes& bytes) {
    try {
        XlsxWorkbook::FromBytes(bytes);
    } catch (const XlsxError& e) {
        return e.what();
    }
    return "(no error)";
}

// `cells` cells in one row, each naming shared string 0, which is `text`.
Bytes OneStringManyCells(const std::string& text, int cells) {
    // The cells have no reference, so they fall into consecutive columns from A. The text is put
    // into the XML unescaped and must not contain markup characters.
    std::string row = "<row r=\"1\">";
    for (int i = 0; i < cells; ++i)
        row += "<c t=\"s\"><v>0</v></c>";
    row += "</row>";
    return Zip(OneSheetPackage(row, "<si><t>" + text + "</t></si>"));
}

TEST(XlsxWorkbookTest, CellsShareTheirSharedStringAndTheWholeWorkbookIsHeldToALimit) {
    // Kept once, however many cells name it.
    const std::string big(4 * 1024 * 1024, 'x');
    // Forty copies of 4 MiB would be 160 MiB, still under the 256 MiB limit, so a successful read
    // alone does not prove sharing.
    XlsxWorkbook shared = XlsxWorkbook::FromBytes(OneStringManyCells(big, 40));
    const XlsxRow& row = shared.Sheet("Grade3").Rows().at(0);
    ASSERT_EQ(row.CellCount(), 40u);
    EXPECT_EQ(row.CellText(39), big);
    // Equal addresses prove it: both calls return a reference to the same string object.
    EXPECT_EQ(&row.CellText(0), &row.CellText(39));

    // 79 KB on disk: one 60 MB string named by 2,000 cells would expand to about 120 GB.
    Bytes hostile = OneStringManyCells(std::string(60 * 1000 * 1000, 'a'), 2000);
    // Makes sure the input really is small on disk, so the refusal below is about the expanded
    // content and not the size of the file.
    EXPECT_LT(hostile.size(), 200u * 1024u);
    try {
        XlsxWorkbook::FromBytes(hostile);
        ADD_FAILURE() << "a workbook beyond the limit was read";
    } catch (const XlsxError& e) {
        // The message must name the sheet being read when the limit was passed, and state the
        // limit itself.
        EXPECT_THAT(e.what(), HasSubstr("sheet 'Grade3'"));
        EXPECT_THAT(e.what(),
                    HasSubstr("beyond 256 MiB of cells and text in all, the limit of one workbook"));
    }
}

TEST(XlsxWorkbookTest, BrokenFilesAreXlsxErrorsThatNameTheProblem) {
    std::vector<Part> missingSheet = OneSheetPackage("");
    // Only the part is removed. The workbook and its relationships still point to it, which gives
    // a dangling target.
    missingSheet.erase(missingSheet.begin() + 2); // xl/worksheets/sheet1.xml
    std::vector<Part> brokenWorkbook = OneSheetPackage("");
    brokenWorkbook[0].text = "<workbook><sheets>";
    std::vector<Part> twoNames = OneSheetPackage("");
    // Both entries use the valid rId7, so the repeated name is the only thing wrong with this
    // workbook.
    twoNames[0].text =
        std::string("<workbook ") + kMainNs + " " + kRelNs +
        R"(><sheets><sheet name="A" r:id="rId7"/><sheet name="A" r:id="rId7"/></sheets></workbook>)";
    std::vector<Part> unknownRelationship = OneSheetPackage("");
    unknownRelationship[0].text = std::string("<workbook ") + kMainNs + " " + kRelNs +
                                  R"(><sheets><sheet name="Grade3" r:id="rId9"/></sheets></workbook>)";

    Bytes normal = ReadFixture("writer-normal.xlsx");
    // A zip keeps its directory of entries at the end, so the first half of the file has lost it
    // and cannot be opened.
    Bytes truncated(normal.begin(), normal.begin() + static_cast<std::ptrdiff_t>(normal.size() / 2));
    // With a fixed seed the noise is the same on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    Bytes noise(4096);
    for (std::uint8_t& b : noise)
        b = static_cast<std::uint8_t>(random());
    Bytes zipHeaderThenNoise = noise;
    // These four bytes are the signature that starts a zip entry. A reader that looked only at the
    // start of the data would take this for an archive.
    zipHeaderThenNoise[0] = 'P', zipHeaderThenNoise[1] = 'K', zipHeaderThenNoise[2] = 3,
    zipHeaderThenNoise[3] = 4;

    struct Case {
        const char* what;
        Bytes bytes;
        std::string message;
    };
    // Several cases sit just past a boundary. With two shared strings the valid indexes are 0 and
    // 1, so 2 is refused. The last column is XFD, number 24 * 676 + 6 * 26 + 4 = 16384, so XFE is
    // the first one beyond it. Rows count from 1, so 0 is bad.
    const std::vector<Case> cases{
        {"empty", {}, "not a spreadsheet (the data is empty)"},
        {"random bytes", noise, "not a spreadsheet (zip archive could not be opened)"},
        {"zip signature then noise", zipHeaderThenNoise,
         "not a spreadsheet (zip archive could not be opened)"},
        {"truncated file", truncated, "not a spreadsheet (zip archive could not be opened)"},
        {"zip without workbook", Zip({{"readme.txt", "hello"}}), "xl/workbook.xml is missing"},
        {"broken workbook XML", Zip(brokenWorkbook), "xl/workbook.xml is not well-formed XML"},
        {"missing sheet part", Zip(missingSheet),
         "sheet 'Grade3' refers to a missing part xl/worksheets/sheet1.xml"},
        {"unknown relationship", Zip(unknownRelationship),
         "sheet 'Grade3' refers to a relationship rId9 that the workbook does not have"},
        {"two sheets of one name", Zip(twoNames), "xl/workbook.xml has two sheets named 'A'"},
        {"broken sheet XML", Zip(OneSheetPackage("<row r=\"1\"><c r=\"A1\"><v>1</v></row>")),
         "xl/worksheets/sheet1.xml is not well-formed XML"},
        {"shared-string index out of range",
         Zip(OneSheetPackage(R"(<row r="1"><c r="C1" t="s"><v>2</v></c></row>)",
                             "<si><t>a</t></si><si><t>b</t></si>")),
         "sheet 'Grade3' (xl/worksheets/sheet1.xml) cell C1 refers to shared string 2, but the workbook has "
         "2 shared "
         "strings"},
        {"shared-string index not a number",
         Zip(OneSheetPackage(R"(<row r="1"><c r="A1" t="s"><v>x</v></c></row>)")),
         "cell A1 has a bad shared-string index 'x'"},
        {"cell reference beyond the last column",
         Zip(OneSheetPackage(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)")),
         "has a cell with a bad reference 'XFE1'"},
        {"cell reference without a row", Zip(OneSheetPackage(R"(<row r="1"><c r="B"><v>1</v></c></row>)")),
         "has a cell with a bad reference 'B'"},
        {"row number zero", Zip(OneSheetPackage(R"(<row r="0"/>)")), "has a row with a bad number '0'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only a part of each message is compared, so the wording around it may change, but the
        // part or cell it names may not.
        EXPECT_THAT(XlsxMessage(c.bytes), HasSubstr(c.message));
    }

    // The undamaged fixture reads without error, so the exception below comes from looking up the
    // name and not from loading.
    XlsxWorkbook workbook = XlsxWorkbook::FromBytes(normal);
    try {
        (void)workbook.Sheet("Grade7");
        FAIL() << "expected XlsxError";
    } catch (const XlsxError& e) {
        EXPECT_STREQ(e.what(), "no sheet named 'Grade7'");
    }
    EXPECT_THROW(XlsxWorkbook::FromFile(FixturePath("no-such-file.xlsx")), XlsxError);
}

// Damaged input of every kind either reads or is an XlsxError; nothing else escapes.
TEST(XlsxWorkbookTest, DamagedInputIsReadOrRefusedNeverAnythingElse) {
    // One seeded generator drives the mutations and the byte damage. An added or removed draw
    // changes the input of later rounds, and with it what a reported round number stands for.
    std::mt19937 random(7);
    // Works on its own copy of the text and makes one to four edits: overwrite a character, erase
    // up to eight, or insert one.
    auto mutate = [&](std::string text) {
        int edits = 1 + static_cast<int>(random() % 4);
        // The check for empty text must come before the draw of a position, since an erase can
        // remove everything and the remainder by a size of 0 is undefined.
        for (int i = 0; i < edits && !text.empty(); ++i) {
            std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0:
                text[at] = static_cast<char>(random());
                break;
            case 1:
                text.erase(at, 1 + random() % 8);
                break;
            default:
                // The 11 characters come from XML markup, numbers, cell references and _x escapes,
                // so an insertion is more likely to hit the parsing than a random byte would be.
                // The modulus must match the length of this string.
                text.insert(at, 1, "<>/\"=0A9_x:"[random() % 11]);
                break;
            }
        }
        return text;
    };
    // The starting sheet mixes a shared rich string with a phonetic run, a boolean, an inline
    // string with an escape and an error cell, so the edits can land in the XML of several kinds
    // of cell.
    const std::vector<Part> base = OneSheetPackage(
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="AB1" t="b"><v>1</v></c></row>)"
        R"(<row><c t="inlineStr"><is><r><t>바_x0041_</t></r></is></c><c r="C2" t="e"><v>#N/A</v></c></row>)",
        R"(<si><r><t xml:space="preserve"> 가 </t></r><rPh><t>x</t></rPh></si>)");
    // The unedited package must read; otherwise each round could be refused for a reason that has
    // nothing to do with the damage.
    ASSERT_NO_THROW(XlsxWorkbook::FromBytes(Zip(base)));

    const Bytes fixture = ReadFixture("libreoffice.xlsx");
    for (int round = 0; round < 400; ++round) {
        std::vector<Part> parts = base;
        // Any one of the four parts may be hit, including the workbook and its relationships, not
        // just the cell data.
        Part& victim = parts[random() % parts.size()];
        victim.text = mutate(victim.text);
        Bytes damagedZip = fixture;
        for (int i = 0; i < 3; ++i)
            damagedZip[random() % damagedZip.size()] = static_cast<std::uint8_t>(random());
        // The two inputs test different layers. The rebuilt zip is intact with damaged XML inside,
        // while the other is a real file with up to three bytes changed, which can upset the
        // archive itself.
        for (const Bytes& bytes : {Zip(parts), damagedZip}) {
            try {
                // A workbook that loads is also walked cell by cell, so that damage which shows
                // only on access is caught here as well.
                XlsxWorkbook workbook = XlsxWorkbook::FromBytes(bytes);
                for (const std::string& name : workbook.SheetNames())
                    for (const XlsxRow& row : workbook.Sheet(name))
                        for (std::size_t i = 0; i < row.CellCount(); ++i)
                            (void)row.CellText(i);
            } catch (const XlsxError&) {
            } catch (const std::exception& e) {
                // Records the failure without ending the test, so the remaining rounds still run.
                ADD_FAILURE() << "round " << round << ": " << e.what();
            }
        }
    }
}

TEST(XlsxRowTest, ColumnLettersCountLikeASpreadsheet) {
    // The letters have no zero digit: after Z at 25 comes AA at 26, not BA. Two letters cover 26 *
    // 26 = 676 columns, from 26 to 701, so 702 is the first that needs three.
    const std::pair<std::size_t, const char*> cases[] = {{0, "A"},   {25, "Z"},   {26, "AA"},  {51, "AZ"},
                                                         {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& [index, letters] : cases)
        EXPECT_EQ(XlsxRow::ColumnLetters(index), letters) << index;
}

} // namespace
} // namespace Kavro
