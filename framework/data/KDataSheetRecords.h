// The records of one sheet as T (a registered data info record class), produced while the
// caller walks them: each step reads rows until it has the next record (KDataSheetReader says
// how rows become records). Walk it once, while the workbook lives:
//     for (const std::shared_ptr<MyInfo>& info : KDataInfoManager::LoadExcelSheet<MyInfo>(book, "Sheet1"))
//     ...
#pragma once

#include <iterator>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/data/KDataInfo.h"
#include "framework/data/KDataSheetReader.h"

namespace Kavro {

template <class T>
class KDataSheetRecords {
    static_assert(std::is_base_of_v<KDataInfo, T>, "sheet records derive from KDataInfo");
    static_assert(std::is_default_constructible_v<T>, "sheet records are made empty, then filled");

public:
    KDataSheetRecords(const XlsxWorkbook& workBook, std::string_view sheetName)
        : _reader(workBook, sheetName, TypeRegistry::Find<T>()) {}

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::shared_ptr<T>;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::shared_ptr<T>*;
        using reference = const std::shared_ptr<T>&;

        iterator() = default;
        reference operator*() const { return owner_->_current; }
        pointer operator->() const { return &owner_->_current; }
        iterator& operator++() {
            owner_->Advance();
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(std::default_sentinel_t) const { return !owner_ || !owner_->_current; }

    private:
        friend class KDataSheetRecords;
        explicit iterator(KDataSheetRecords* owner) : owner_(owner) {}
        KDataSheetRecords* owner_ = nullptr;
    };

    // The first record is read here; begin() is meant to be called once.
    iterator begin() {
        if (!started_) {
            started_ = true;
            Advance();
        }
        return iterator(this);
    }
    std::default_sentinel_t end() const { return {}; }

    // Every record left, in order.
    std::vector<std::shared_ptr<T>> ToVector() {
        std::vector<std::shared_ptr<T>> out;
        for (const std::shared_ptr<T>& record : *this)
            out.push_back(record);
        return out;
    }

    const KDataSheetReader& Reader() const { return _reader; }

private:
    void Advance() {
        _current.reset();
        if (_reader.Ended()) return;
        auto record = std::make_shared<T>();
        if (_reader.ReadNext(static_cast<void*>(record.get()))) _current = std::move(record);
    }

    KDataSheetReader _reader;
    std::shared_ptr<T> _current;
    bool started_ = false;
};

} // namespace Kavro
