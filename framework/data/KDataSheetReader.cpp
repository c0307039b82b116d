// The sheet reader of data info records (see KDataSheetReader.h): column marks to fields, one
// row at a time, with a log line for each cell that does not convert.
#include "framework/data/KDataSheetReader.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

#include "framework/data/KDataColumns.h"
#include "framework/data/KDataInfo.h"
#include "framework/data/KDataTable.h"
#include "framework/util/KLogger.h"

namespace Kavro {

namespace {

// Runs from the class itself up to its root; the constructor needs this order to let nearer marks
// win.
std::vector<const TypeInfo*> ClassChain(const TypeInfo* type) {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = type; t; t = t->Base())
        chain.push_back(t);
    return chain;
}

} // namespace

KDataSheetReader::KDataSheetReader(const XlsxWorkbook& workBook, std::string_view sheetName,
                                   const TypeInfo* type)
    : _type(type), _dataInfoType(TypeRegistry::Find<KDataInfo>()) {
    if (!_type) throw std::logic_error("LoadExcelSheet: the record class is not registered");
    if (!_dataInfoType || !_type->IsSubclassOf(_dataInfoType))
        throw std::logic_error("LoadExcelSheet: " + _type->FullName() + " is not a data info record");
    if (_type->IsAbstract())
        throw std::logic_error("LoadExcelSheet: " + _type->FullName() + " cannot be created");

    // The nearest class with a table mark decides which rows are skipped; column marks of a
    // class win over its bases' marks for the same field.
    std::vector<KDataColumn> marks;
    for (const TypeInfo* t : ClassChain(_type)) {
        // A nearer mark with an empty SkipRows still hides the list of a base.
        if (const KDataTable* table = t->GetAttribute<KDataTable>(); table && !_hasTable) {
            _hasTable = true;
            _skipRows = table->SkipRows;
        }
        if (const KDataColumns* columns = t->GetAttribute<KDataColumns>())
            for (const KDataColumn& mark : columns->Columns)
                if (std::none_of(marks.begin(), marks.end(),
                                 [&](const KDataColumn& m) { return m.Field == mark.Field; }))
                    marks.push_back(mark);
    }
    std::vector<KStoredField> fields = KStoredFields(_type);
    for (const KDataColumn& mark : marks) {
        if (mark.Column < 0)
            throw std::logic_error("LoadExcelSheet: " + _type->FullName() + " marks field '" + mark.Field +
                                   "' with the negative column " + std::to_string(mark.Column));
        if (std::none_of(fields.begin(), fields.end(),
                         [&](const KStoredField& f) { return f.field->name == mark.Field; }))
            throw std::logic_error("LoadExcelSheet: " + _type->FullName() + " has no field '" + mark.Field +
                                   "' for its column mark");
    }
    // In field order; of two fields of the same name (a base's and a derived class's), the
    // derived class's one, which comes last.
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
        auto mark = std::find_if(marks.begin(), marks.end(),
                                 [&](const KDataColumn& m) { return m.Field == it->field->name; });
        if (mark == marks.end()) continue;
        // Inserting at the front undoes the reverse walk. Erasing the mark then leaves none for a
        // base's field of the same name, which is passed over.
        _fields.insert(_fields.begin(), MarkedField{*it, mark->Column});
        marks.erase(mark);
    }

    _sheet = &workBook.Sheet(sheetName);
}

bool KDataSheetReader::ReadNext(void* record) {
    if (_ended) return false;
    // info and record are the same object: the upcast finds its KDataInfo part, so record must
    // point to a complete object of class _type.
    auto* info = static_cast<KDataInfo*>(_type->Upcast(record, _dataInfoType));
    const std::vector<XlsxRow>& rows = _sheet->Rows();
    for (;;) {
        if (_nextFileRow >= rows.size()) {
            End();
            return false;
        }
        const XlsxRow& fileRow = rows[_nextFileRow];
        std::optional<XlsxRow> emptyRow;
        const XlsxRow* row = &fileRow;
        // Fills gaps one row per pass without moving _nextFileRow. With file rows 1, 2 and 5,
        // after row 2 the test 5 > 3 gives an empty row 3, 5 > 4 an empty row 4, then 5 > 5 fails
        // and row 5 itself is read at index 4.
        if (fileRow.RowNumber() > _lastRowNumber + 1) {
            emptyRow.emplace(_lastRowNumber + 1, std::vector<XlsxRow::Cell>{});
            row = &*emptyRow;
        } else {
            ++_nextFileRow;
        }
        _lastRowNumber = std::max(_lastRowNumber, row->RowNumber());

        std::int64_t index = _rowIndex++;
        // A skipped row still counts in _rowIndex but leaves the record untouched, so a record is
        // filled from one row only.
        if (_hasTable && std::find(_skipRows.begin(), _skipRows.end(), index) != _skipRows.end()) continue;

        FillFields(*row, record, *info);
        if (!info->IsValid()) {
            End();
            return false;
        }
        ++_rowCount;
        return true;
    }
}

void KDataSheetReader::FillFields(const XlsxRow& row, void* record, const KDataInfo& info) {
    for (const MarkedField& marked : _fields) {
        const FieldInfo& field = *marked.field.field;
        std::size_t column = static_cast<std::size_t>(marked.column);
        if (column >= row.CellCount()) {
            KLogger::ColorWrite(eLogColor::BLUE, "[Exception]Load [{0}]-{1}", _sheet->Name(),
                                field.name + ": row " + std::to_string(row.RowNumber()) +
                                    " has no cell in column " + XlsxRow::ColumnLetters(column));
            continue;
        }
        try {
            info.AutoConvert(*field.type, row.CellText(column), marked.field.In(_type, record));
        } catch (const std::exception& e) {
            KLogger::ColorWrite(eLogColor::BLUE, "[Exception]Load [{0}]-{1}", _sheet->Name(),
                                field.name + " (cell " + XlsxRow::ColumnLetters(column) +
                                    std::to_string(row.RowNumber()) + "): " + e.what());
        }
    }
}

void KDataSheetReader::End() {
    if (_ended) return;
    _ended = true;
    KLogger::ColorWrite(eLogColor::BLUE, "[Excel]Load [{0}]-{1}Rows", _sheet->Name(), _rowCount);
}

} // namespace Kavro
