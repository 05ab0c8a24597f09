/*
 * Turns plain test rows into component objects and saves them in one call to DuvoComponentSqlUtil,
 * whose result it returns.
 */
#include "ComponentDbFixture.h"

#include "DuvoComponentSqlUtil.h"
#include "tesk/StringUtil.h"

namespace duvo::test {

bool WriteComponentDb(const std::filesystem::path& file, const std::vector<ComponentRow>& rows) {
    std::vector<DuvoProjectSettingComponent> components;
    components.reserve(rows.size());
    for (const ComponentRow& row : rows) {
        DuvoProjectSettingComponent& c = components.emplace_back(row.id, row.categoryCode);
        c.SetVersion(row.version);
        c.SetPublicComponentId(row.publicId);
        c.SetName(row.name);
        c.SetTypeId(row.typeId);
        for (const auto& property : row.properties) c.SetProperty(property.first, property.second);
    }
    // Pointers are taken once the vector is complete, as growth could move its elements. They own
    // nothing, so components must outlive the save.
    std::vector<const DuvoProjectSettingComponent*> pointers;
    for (const auto& c : components) pointers.push_back(&c);
    return DuvoComponentSqlUtil::SaveComponentList(tesk::StringUtil::FromUtf8(file.string()), pointers);
}

}  // namespace duvo::test
