#pragma once
// One category of the host's building-services category tree.
#include <map>
#include <string>

#include "DuvoDataSetEnums.h"

namespace duvo {

class IDuvoCategoryInfo {
public:
    // Declaration order is the host's slot order; the destructor comes last so the
    // operations keep their numbers.
    virtual MEPDisciplineId GetDisciplineId() const = 0;
    // Empty for a category at the top of its discipline.
    virtual std::wstring GetParentStandardCode() const = 0;
    // Children by standard code. The pointers live as long as the object that handed
    // out this category.
    virtual std::map<std::wstring, const IDuvoCategoryInfo*> GetChildCategories() const = 0;
    // The code components and fitting records carry; the lookup by code finds it again.
    virtual std::wstring GetStandardCode() const = 0;
    virtual std::wstring GetEnglishName() const = 0;
    // The name the host's dialogs show.
    virtual std::wstring GetName() const = 0;
    virtual ~IDuvoCategoryInfo() = default;

protected:
    IDuvoCategoryInfo() = default;
    IDuvoCategoryInfo(const IDuvoCategoryInfo&) = default;
    IDuvoCategoryInfo& operator=(const IDuvoCategoryInfo&) = default;
};

}  // namespace duvo
