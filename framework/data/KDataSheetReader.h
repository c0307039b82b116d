// Reads the rows of one spreadsheet sheet into data info records of one registered class,
// row after row: rows the class's table mark (KDataTable) lists are skipped, each field with a
// column mark (KDataColumns) is set from its cell by KDataInfo::AutoConvert, and the sheet ends
// at the first record that is not valid. Works on the registry's view of the class; the typed
// front is KDataSheetRecords<T>.
//
// Rows are the sheet's rows 1, 2, 3, ... up to its last row: rows the file leaves out (empty
// rows) are read as rows without cells, so a row's index is always its place in the sheet.
// A field whose cell is missing or does not convert keeps its value and writes the blue line
// "[Exception]Load [sheet]-message"; the end of the sheet writes "[Excel]Load [sheet]-nRows".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/data/KStoredField.h"
#include "platform/core/TypeRegistry.h"
#include "platform/io/XlsxWorkbook.h"

namespace Kavro {

class KDataInfo;

class KDataSheetReader {
public:
    // `type` must be a registered class derived from KDataInfo whose column marks name fields
    // it has (std::logic_error otherwise); a sheet the workbook does not have is an XlsxError.
    // The workbook must outlive the reader.
    KDataSheetReader(const XlsxWorkbook& workBook, std::string_view sheetName, const TypeInfo* type);

    const std::string& SheetName() const { return _sheet->Name(); }
    const TypeInfo* RecordType() const { return _type; }

    // Fills `record`, a new complete object of RecordType(), from the next row that is not
    // skipped and returns true when it is a record of the sheet. False when the sheet has
    // ended (no rows left, or the record is not valid); the closing line is written then, once.
    bool ReadNext(void* record);
    bool Ended() const { return _ended; }
    // Records produced so far.
    int RowCount() const { return _rowCount; }

private:
    struct MarkedField {
        KStoredField field;
        std::int32_t column = 0;
    };

    void End();
    void FillFields(const XlsxRow& row, void* record, const KDataInfo& info);

    const XlsxSheet* _sheet = nullptr;
    const TypeInfo* _type = nullptr;
    const TypeInfo* _dataInfoType = nullptr;
    bool _hasTable = false;
    std::vector<std::int32_t> _skipRows;
    std::vector<MarkedField> _fields;

    std::size_t _nextFileRow = 0;     // the next row of the file's list
    std::uint32_t _lastRowNumber = 0; // 1-based number of the row read last
    std::int64_t _rowIndex = 0;       // 0-based index of the next row
    int _rowCount = 0;
    bool _ended = false;
};

} // namespace Kavro
