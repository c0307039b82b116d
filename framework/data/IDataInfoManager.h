// What KUtil::LoadExcelDataInfos needs of a data table manager: emptying its tables, and
// storing and loading them as a binary data file.
#pragma once

#include <string>

namespace Kavro {

class IDataInfoManager {
public:
    virtual ~IDataInfoManager() = default;

    virtual void Clear() = 0;
    virtual void WriteAllBinaryDataInfos(const std::string& filename) = 0;
    virtual void ReadAllBinaryDataInfos(const std::string& filename) = 0;
};

} // namespace Kavro
