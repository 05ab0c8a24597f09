#pragma once
// Settings of every kind the cloud holds, set up in one call each, and the JSON
// of a value as the service reads it off the wire.
#include <cpprest/json.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "DuvoProjectSettingComponent.h"
#include "DuvoProjectSettingMaterial.h"
#include "DuvoProjectSettingSizeModule.h"
#include "ProjectSettingConnectionSerie.h"
#include "ProjectSettingMEPMaterialSerie.h"
#include "ProjectSettingMEPMaterialSerieGroup.h"
#include "ProjectSettingSystemType.h"

namespace duvo::test {

// Parsed back from its text, as the service sees it.
inline web::json::value Wire(const web::json::value& value) {
    return web::json::value::parse(value.serialize());
}

inline web::json::value Json(const std::string& text) {
    return web::json::value::parse(text);
}

// A new setting with what every kind shares: id, name, MEP type, discipline and create time.
template <typename Concrete>
auto Seed(std::wstring id, std::wstring name, DuvoProjectSettingMEPObjectType mepType, MEPDisciplineId discipline,
          std::int64_t createTime) {
    auto setting = Concrete::Create();
    setting->SetId(id);
    setting->SetName(name);
    // A size module moves its discipline with its type: the discipline goes second.
    setting->SetMEPType(mepType);
    setting->SetDisciplineId(discipline);
    setting->SetCreateTime(createTime);
    return setting;
}

inline auto Material(std::wstring id, std::wstring name, DuvoProjectSettingMEPObjectType mepType,
                     MEPDisciplineId discipline, std::int64_t createTime = 0) {
    return Seed<ProjectSettingMaterial>(std::move(id), std::move(name), mepType, discipline, createTime);
}
inline auto SerieGroup(std::wstring id, std::wstring name, DuvoProjectSettingMEPObjectType mepType,
                       MEPDisciplineId discipline, std::int64_t createTime = 0) {
    return Seed<ProjectSettingMEPMaterialSerieGroup>(std::move(id), std::move(name), mepType, discipline, createTime);
}
inline auto SizeModule(std::wstring id, std::wstring name, DuvoProjectSettingMEPObjectType mepType,
                       MEPDisciplineId discipline, std::int64_t createTime = 0) {
    return Seed<ProjectSettingSizeModule>(std::move(id), std::move(name), mepType, discipline, createTime);
}
inline auto Serie(std::wstring id, std::wstring name, DuvoProjectSettingMEPObjectType mepType,
                  MEPDisciplineId discipline, std::int64_t createTime = 0) {
    return Seed<ProjectSettingMEPMaterialSerie>(std::move(id), std::move(name), mepType, discipline, createTime);
}
inline auto SystemType(std::wstring id, std::wstring name, DuvoProjectSettingMEPObjectType mepType,
                       MEPDisciplineId discipline, std::int64_t createTime = 0) {
    return Seed<ProjectSettingSystemType>(std::move(id), std::move(name), mepType, discipline, createTime);
}

inline tesk::OwnerPtr<IDuvoProjectSettingComponent> Component(std::wstring id, std::wstring categoryCode,
                                                              std::int32_t version, std::int64_t publicId) {
    auto* component = new DuvoProjectSettingComponent(std::move(id), std::move(categoryCode));
    component->SetVersion(version);
    component->SetPublicComponentId(publicId);
    return tesk::OwnerPtr<IDuvoProjectSettingComponent>(component);
}

// A list built from handles, which cannot go through an initializer list.
template <typename Setting, typename... More>
std::vector<tesk::OwnerPtr<Setting>> ListOf(tesk::OwnerPtr<Setting> first, More... more) {
    std::vector<tesk::OwnerPtr<Setting>> list;
    list.push_back(std::move(first));
    (list.push_back(std::move(more)), ...);
    return list;
}

}  // namespace duvo::test
