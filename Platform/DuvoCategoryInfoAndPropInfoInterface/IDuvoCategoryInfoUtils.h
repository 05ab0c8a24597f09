#pragma once
// Read access to the host's discipline and category data.
#include <map>
#include <string>
#include <vector>

#include "DuvoDataSetEnums.h"
#include "IDuvoCategoryInfo.h"
#include "IDuvoDisciplineInfo.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class IDuvoCategoryInfoUtils {
public:
    // Declaration order is the host's slot order; the destructor comes last.

    // Replaces the map's content with every discipline by key; false when there is none.
    virtual bool ReadDisciplineList(std::map<std::wstring, tesk::OwnerPtr<IDuvoDisciplineInfo>>& disciplines) const = 0;
    virtual bool FindDiscipline(MEPDisciplineId discipline, tesk::OwnerPtr<IDuvoDisciplineInfo>& info) const = 0;
    // Appends every category of the discipline, each parent before its children.
    virtual bool ReadCategoryList(MEPDisciplineId discipline,
                                  std::vector<tesk::OwnerPtr<IDuvoCategoryInfo>>& categories) const = 0;
    virtual bool HasCategory(const std::wstring& standardCode) const = 0;
    // Leaves the handle empty and answers false when no category has the code.
    virtual bool FindCategoryByCode(std::wstring standardCode, tesk::OwnerPtr<IDuvoCategoryInfo>& category) const = 0;
    // The file the data came from.
    virtual std::wstring GetDataFilePath() const = 0;
    virtual ~IDuvoCategoryInfoUtils() = default;

protected:
    IDuvoCategoryInfoUtils() = default;
    IDuvoCategoryInfoUtils(const IDuvoCategoryInfoUtils&) = default;
    IDuvoCategoryInfoUtils& operator=(const IDuvoCategoryInfoUtils&) = default;
};

}  // namespace duvo
