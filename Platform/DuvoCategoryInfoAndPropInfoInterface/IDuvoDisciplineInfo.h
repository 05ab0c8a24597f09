#pragma once
// One discipline (HVAC, plumbing, electrical) with the categories at its top.
#include <map>
#include <string>

#include "DuvoDataSetEnums.h"

namespace duvo {

class IDuvoCategoryInfo;

class IDuvoDisciplineInfo {
public:
    virtual MEPDisciplineId GetDisciplineId() const = 0;
    // The key of the discipline list ("HVAC", "Plumbing", "Electrical").
    virtual std::wstring GetKey() const = 0;
    virtual std::wstring GetName() const = 0;
    // Top categories by standard code; the pointers live as long as this object.
    virtual std::map<std::wstring, const IDuvoCategoryInfo*> GetTopCategories() const = 0;
    virtual ~IDuvoDisciplineInfo() = default;

protected:
    IDuvoDisciplineInfo() = default;
    IDuvoDisciplineInfo(const IDuvoDisciplineInfo&) = default;
    IDuvoDisciplineInfo& operator=(const IDuvoDisciplineInfo&) = default;
};

}  // namespace duvo
