// The base record of the framework's data and network records: a 64-bit id, a copy of the
// whole record, and reading and writing itself with a binary reader or writer.
#pragma once

#include <cstdint>
#include <memory>

namespace Kavro {

class BinaryReader;
class BinaryWriter;

class KNetData {
public:
    KNetData() = default;
    KNetData(const KNetData&) = default;
    KNetData& operator=(const KNetData&) = default;
    virtual ~KNetData() = default;

    // 0 until someone gives the record an id.
    std::int64_t Guid = 0;

    // A field-by-field copy of the most derived record; fields that hold shared records
    // share them with the copy. Every derived record overrides it.
    virtual std::shared_ptr<KNetData> Clone() const;

    // The base has nothing of its own to read or write; derived records that keep a binary
    // form of their own override these.
    virtual void Read(BinaryReader& reader);
    virtual void Write(BinaryWriter& writer) const;
};

} // namespace Kavro
