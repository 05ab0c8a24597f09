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

// id, name, MEP type, discipline and create time: what every kind shares.
template <typename Setting>
void SetShared(Setting& setting, std::wstring id, std::wstring name, DuvoProjectSettingMEPObjectType mepType,
               MEPDisciplineId discipline, std::int64_t createTime) {
    setting.SetId(id);
    setting.SetName(name);
    // A size module moves its discipline with its type: the discipline goes second.
    setting.SetMEPType(mepType);
    setting.SetDisciplineId(discipline);
    setting.SetCreateTime(createTime);
}

inline tesk::OwnerPtr<IProjectSettingMaterial> Material(std::wstring id, std::wstring name,
                                                        DuvoProjectSettingMEPObjectType mepType,
                                                        MEPDisciplineId discipline, std::int64_t createTime = 0) {
    auto material = ProjectSettingMaterial::Create();
    SetShared(*material, std::move(id), std::move(name), mepType, discipline, createTime);
    return material;
}

inline tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> SerieGroup(std::wstring id, std::wstring name,
                                                                       DuvoProjectSettingMEPObjectType mepType,
                                                                       MEPDisciplineId discipline,
                                                                       std::int64_t createTime = 0) {
    auto group = ProjectSettingMEPMaterialSerieGroup::Create();
    SetShared(*group, std::move(id), std::move(name), mepType, discipline, createTime);
    return group;
}

inline tesk::OwnerPtr<IProjectSettingSizeModule> SizeModule(std::wstring id, std::wstring name,
                                                            DuvoProjectSettingMEPObjectType mepType,
                                                            MEPDisciplineId discipline, std::int64_t createTime = 0) {
    auto module = ProjectSettingSizeModule::Create();
    SetShared(*module, std::move(id), std::move(name), mepType, discipline, createTime);
    return module;
}

inline tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> Serie(std::wstring id, std::wstring name,
                                                             DuvoProjectSettingMEPObjectType mepType,
                                                             MEPDisciplineId discipline, std::int64_t createTime = 0) {
    auto serie = ProjectSettingMEPMaterialSerie::Create();
    SetShared(*serie, std::move(id), std::move(name), mepType, discipline, createTime);
    return serie;
}

inline tesk::OwnerPtr<IProjectSettingSystemType> SystemType(std::wstring id, std::wstring name,
                                                            DuvoProjectSettingMEPObjectType mepType,
                                                            MEPDisciplineId discipline, std::int64_t createTime = 0) {
    auto systemType = ProjectSettingSystemType::Create();
    SetShared(*systemType, std::move(id), std::move(name), mepType, discipline, createTime);
    return systemType;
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
