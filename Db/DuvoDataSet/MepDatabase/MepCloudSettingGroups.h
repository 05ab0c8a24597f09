#pragma once
// Private to the cloud client's sources: a list of changed settings of one kind
// split into the cloud tables (or configuration-tree groups) it is sent to, in
// the order they are sent, and the encoder of each kind.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "MepCloudSettingTable.h"
#include "MepProjectSettingHttpEncoders.h"

namespace duvo {

template <typename Setting>
struct CloudKindTraits;

template <>
struct CloudKindTraits<IProjectSettingSystemType> {
    static constexpr CloudSettingKind kind = CloudSettingKind::SystemType;
    static constexpr const wchar_t* function =
        L"duvo::DuvoProjectSettingHttpUtility::SendCreatedOrEditedSystemTypeList";
    static constexpr const wchar_t* nullEntry = L"systemType为空";
};

template <>
struct CloudKindTraits<IProjectSettingMEPMaterialSerie> {
    static constexpr CloudSettingKind kind = CloudSettingKind::MEPMaterialSerie;
    static constexpr const wchar_t* function =
        L"duvo::DuvoProjectSettingHttpUtility::SendCreatedOrEditedMEPMaterialSerieList";
    static constexpr const wchar_t* nullEntry = L"serie为空";
};

template <>
struct CloudKindTraits<IProjectSettingMaterial> {
    static constexpr CloudSettingKind kind = CloudSettingKind::Material;
    static constexpr const wchar_t* function = L"duvo::DuvoProjectSettingHttpUtility::SendCreatedOrEditedMateriaList";
    static constexpr const wchar_t* nullEntry = L"material为空";
};

template <>
struct CloudKindTraits<IProjectSettingMEPMaterialSerieGroup> {
    static constexpr CloudSettingKind kind = CloudSettingKind::MEPMaterialSerieGroup;
    static constexpr const wchar_t* function =
        L"duvo::DuvoProjectSettingHttpUtility::SendCreatedOrEditedMaterieSerieGroupList";
    static constexpr const wchar_t* nullEntry = L"serie为空";
};

template <>
struct CloudKindTraits<IProjectSettingSizeModule> {
    static constexpr CloudSettingKind kind = CloudSettingKind::SizeModule;
    static constexpr const wchar_t* function = L"duvo::DuvoProjectSettingHttpUtility::SendCreatedOrEditedSizeModelList";
    static constexpr const wchar_t* nullEntry = L"pSizeModule为空";
};

// The settings of one kind that go to one table or group, in list order.
template <typename Setting>
struct CloudTableGroup {
    CloudTablePair pair;
    std::vector<tesk::OwnerPtr<Setting>> members;
};

template <typename Setting>
struct CloudTableSplit {
    std::vector<CloudTableGroup<Setting>> groups;  // the kind's send order, empty groups left out
    bool hadNullEntry = false;
};

// Null entries and settings the cloud holds no table for are left out, each
// after a debug warning.
template <typename Setting>
CloudTableSplit<Setting> SplitByCloudTable(std::vector<tesk::OwnerPtr<Setting>> list) {
    using Traits = CloudKindTraits<Setting>;
    CloudTableSplit<Setting> split;
    std::vector<CloudTableGroup<Setting>> groups;
    for (CloudTablePair& pair : GetCloudSendOrder(Traits::kind)) groups.push_back({std::move(pair), {}});
    for (tesk::OwnerPtr<Setting>& entry : list) {
        if (!entry) {
            TESK_DEBUG_WARN(Traits::function, Traits::nullEntry, kCloudWarnAuthor, L"2020-12-24");
            split.hadNullEntry = true;
            continue;
        }
        const CloudTablePair pair = GetCloudTablePair(Traits::kind, entry->GetMEPType(), entry->GetDisciplineId());
        auto group = std::find_if(groups.begin(), groups.end(), [&pair](const CloudTableGroup<Setting>& candidate) {
            return candidate.pair == pair;
        });
        if (!pair.IsSent() || group == groups.end()) {
            TESK_DEBUG_WARN(Traits::function, L"云端不保存此类配置，已跳过: " + entry->GetId(), kCloudWarnAuthor,
                            L"2020-12-24");
            continue;
        }
        group->members.push_back(std::move(entry));
    }
    for (CloudTableGroup<Setting>& group : groups)
        if (!group.members.empty()) split.groups.push_back(std::move(group));
    return split;
}

// The encoder's answer {"rows": [...]} for one group.
inline web::json::value EncodeCloudGroup(CloudTableGroup<IProjectSettingSystemType> group, bool wrapEdited,
                                         bool isCreated) {
    return GetCreatedOrEditedSystemTypeListJasonValue(wrapEdited, isCreated, std::move(group.members));
}
inline web::json::value EncodeCloudGroup(CloudTableGroup<IProjectSettingMEPMaterialSerie> group, bool wrapEdited,
                                         bool isCreated) {
    return GetCreatedOrEditedMEPMaterialListJasonValue(wrapEdited, isCreated, std::move(group.members));
}
inline web::json::value EncodeCloudGroup(CloudTableGroup<IProjectSettingMaterial> group, bool wrapEdited,
                                         bool isCreated) {
    return GetCreatedOrEditedMateriaListJasonValue(wrapEdited, isCreated, group.pair.group, std::move(group.members));
}
inline web::json::value EncodeCloudGroup(CloudTableGroup<IProjectSettingMEPMaterialSerieGroup> group, bool wrapEdited,
                                         bool isCreated) {
    return GetCreatedOrEditedMaterieSerieGroupJasonValue(wrapEdited, isCreated, group.pair.group,
                                                         std::move(group.members));
}
inline web::json::value EncodeCloudGroup(CloudTableGroup<IProjectSettingSizeModule> group, bool wrapEdited,
                                         bool isCreated) {
    // Every member of a size-module group has the one MEP type that chose the group.
    const int kind = group.members.empty() ? 0 : group.members.front()->GetMEPType();
    return GetCreatedOrEditedSizeModelListJasonValue(wrapEdited, isCreated, group.pair.group, kind,
                                                     std::move(group.members));
}

}  // namespace duvo
