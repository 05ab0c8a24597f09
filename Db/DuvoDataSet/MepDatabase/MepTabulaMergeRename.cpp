// Renaming of local objects whose names clash with cloud objects after a merge.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "MepTabulaMerge.h"
#include "MepTabulaUtil.h"
#include "RecordFieldIds.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

constexpr wchar_t kFunction[] = L"MepTabulaUtil::FindAndRenameDuplicatedItems";
constexpr wchar_t kAuthor[] = L"duvo";
constexpr wchar_t kDate[] = L"2021-04-14";

void Warn(const std::wstring& message) {
    TESK_DEBUG_WARN(kFunction, message, kAuthor, kDate);
}

// The name of the record of the id; false (with the warnings due) when there
// is no record or it has no name.
bool ReadName(CTabula* tb, const char* classCode, const std::wstring& id, bool warnMissing, const wchar_t* missingText,
              std::wstring& name) {
    if (!tb->fetchEqualRec(classCode, id)) {
        if (warnMissing) Warn(missingText + id);
        return false;
    }
    CWsz text;
    if (!tb->getWsz(RecordFieldId::Name, text, 1)) {
        Warn(L"此条目没有name字段: " + id);
        return false;
    }
    name = MepTabulaUtil::ToWString(text);
    return true;
}

// How many records of the class, type and discipline carry each name, read in
// one scan, so that finding a free numbered name costs no scan of its own.
std::unordered_map<std::wstring, int> NamesInUse(CTabula* tb, const char* classCode, int mepType, int discipline) {
    std::unordered_map<std::wstring, int> names;
    tb->resetFilters();
    tb->setFilter(RecordFieldId::MepType, "=", static_cast<short>(mepType));
    tb->setFilter(RecordFieldId::Discipline, "=", static_cast<short>(discipline));
    for (bool more = tb->fetchFirstMember(classCode); more; more = tb->fetchNextMember()) {
        CWsz id;
        std::wstring name;
        if (tb->getObjId(id) && tb->getWsz(RecordFieldId::Name, name, -1)) ++names[name];
    }
    return names;
}

}  // namespace

bool MepTabulaUtil::FindAndRenameDuplicatedItems(const std::vector<std::wstring>& cloudCreatedIds,
                                                 const std::vector<std::wstring>& cloudEditedIds,
                                                 const std::vector<std::wstring>& localCreatedIds,
                                                 const std::vector<std::wstring>& localEditedIds, CTabula* tb,
                                                 const char* tpdClassId, int mepType, int discipline,
                                                 bool bWarnMissingItem) {
    if (!tb) {
        Warn(L"tb 为空");
        return false;
    }
    if (!tpdClassId) {
        Warn(L"tpdClassId 为空");
        return false;
    }
    SettingIdList cloudIds = cloudCreatedIds;
    cloudIds.insert(cloudIds.end(), cloudEditedIds.begin(), cloudEditedIds.end());
    SettingIdList localIds = localCreatedIds;
    localIds.insert(localIds.end(), localEditedIds.begin(), localEditedIds.end());
    if (cloudIds.empty() || localIds.empty()) return true;

    std::map<std::wstring, std::wstring> cloudNames;  // name -> first cloud id with it
    for (const std::wstring& id : cloudIds) {
        std::wstring name;
        if (!ReadName(tb, tpdClassId, id, bWarnMissingItem, L"云端下载的此条目没找到: ", name)) continue;
        if (!cloudNames.emplace(name, id).second) Warn(L"云端下载的存在重名的条目: " + id + name);
    }

    const std::set<std::wstring> cloudIdSet(cloudIds.begin(), cloudIds.end());
    std::map<std::wstring, std::wstring> localNames;  // name -> first local id with it
    std::map<std::wstring, std::wstring> renames;     // id -> name, renamed in id order
    for (const std::wstring& id : localIds) {
        // The cloud's own row of the same object is no clash.
        if (cloudIdSet.count(id)) continue;
        std::wstring name;
        if (!ReadName(tb, tpdClassId, id, bWarnMissingItem, L"本地修改的此条目没找到: ", name)) continue;
        if (!localNames.emplace(name, id).second) Warn(L"本地修改的存在重名的条目: " + id + name);
        // Every local object sharing a cloud name is renamed, or its upload would be refused.
        if (cloudNames.count(name)) renames.emplace(id, name);
    }

    bool allRenamed = true;
    std::unordered_map<std::wstring, int> inUse;
    if (!renames.empty()) inUse = NamesInUse(tb, tpdClassId, mepType, discipline);
    for (const auto& [id, name] : renames) {
        std::wstring numbered;
        for (int n = 1;; ++n) {
            numbered = name + tesk::StringUtil::FormatWString(L"(%d)", n);
            const auto taken = inUse.find(numbered);
            if (taken == inUse.end() || taken->second == 0) break;
        }
        if (!tb->fetchEqualRec(tpdClassId, id)) continue;
        // What the record carried before, as the scan counted it.
        std::wstring before;
        short type = 0;
        short recordDiscipline = 0;
        const bool counted = tb->getWsz(RecordFieldId::Name, before, -1) &&
                             tb->getShort(RecordFieldId::MepType, type) && type == mepType &&
                             tb->getShort(RecordFieldId::Discipline, recordDiscipline) &&
                             recordDiscipline == discipline;
        const bool renamed = tb->setWsz(RecordFieldId::Name, numbered, -1) && tb->saveRec();
        allRenamed = renamed && allRenamed;
        if (!renamed || !counted) continue;
        --inUse[before];
        ++inUse[numbered];
    }
    return allRenamed;
}

}  // namespace duvo
