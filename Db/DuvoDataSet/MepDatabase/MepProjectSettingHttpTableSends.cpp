// Per-table forms of the row builders: each cloud table's rows in a request of its own.
#include "MepCloudSettingGroups.h"
#include "MepProjectSettingHttpUtility.h"

namespace duvo {
namespace {

// Settings of mixed tables are split by cloud table, and each group is encoded and sent as a
// request of its own. The public methods differ only in setting type and all forward here. A null
// entry stops the run before the first request. After that the groups go out one by one and the
// first failure ends the loop, so false does not mean that nothing reached the cloud.
template <typename Setting>
bool SendTableGroups(const DuvoProjectSettingHttpUtility& client, const std::wstring& projectId,
                     std::vector<tesk::OwnerPtr<Setting>> settings, bool wrapEdited, bool isCreated) {
    CloudTableSplit<Setting> split = SplitByCloudTable(std::move(settings));
    // Half a list must not reach the cloud.
    if (split.hadNullEntry) return false;
    for (CloudTableGroup<Setting>& group : split.groups) {
        // Copied before the group is moved into the encoder, because the name is still needed for
        // the send.
        const std::wstring table = group.pair.table;
        const web::json::value rows = EncodeCloudGroup(std::move(group), wrapEdited, isCreated);
        const std::wstring host = client.GetProjectSettingAPIHost();
        // isCreated picks the endpoint here and is also passed to the encoder, so the row form and
        // the endpoint always follow the same flag; wrapEdited reaches the encoder alone.
        const bool sent = isCreated ? client.SendCreatedEvent(host, projectId, table, rows)
                                    : client.SendEditedEvent(host, projectId, table, rows);
        // With three groups and a failure on the second, the first stays sent and the third is not
        // tried.
        if (!sent) return false;
    }
    // Also reached when the split yields no groups: true, with no request made.
    return true;
}

}  // namespace

bool DuvoProjectSettingHttpUtility::SendCreatedOrEditedSystemTypeList(
    const std::wstring& projectId, std::vector<tesk::OwnerPtr<IProjectSettingSystemType>> systemTypes, bool wrapEdited,
    bool isCreated) const {
    return SendTableGroups(*this, projectId, std::move(systemTypes), wrapEdited, isCreated);
}

bool DuvoProjectSettingHttpUtility::SendCreatedOrEditedMEPMaterialSerieList(
    const std::wstring& projectId, std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>> series, bool wrapEdited,
    bool isCreated) const {
    return SendTableGroups(*this, projectId, std::move(series), wrapEdited, isCreated);
}

bool DuvoProjectSettingHttpUtility::SendCreatedOrEditedSizeModelList(
    const std::wstring& projectId, std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>> modules, bool wrapEdited,
    bool isCreated) const {
    return SendTableGroups(*this, projectId, std::move(modules), wrapEdited, isCreated);
}

bool DuvoProjectSettingHttpUtility::SendCreatedOrEditedMateriaList(
    const std::wstring& projectId, std::vector<tesk::OwnerPtr<IProjectSettingMaterial>> materials, bool wrapEdited,
    bool isCreated) const {
    return SendTableGroups(*this, projectId, std::move(materials), wrapEdited, isCreated);
}

bool DuvoProjectSettingHttpUtility::SendCreatedOrEditedMaterieSerieGroupList(
    const std::wstring& projectId, std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>> groups,
    bool wrapEdited, bool isCreated) const {
    // The vector's element type selects the template instance, and with it the split and encoding
    // used.
    return SendTableGroups(*this, projectId, std::move(groups), wrapEdited, isCreated);
}

}  // namespace duvo
