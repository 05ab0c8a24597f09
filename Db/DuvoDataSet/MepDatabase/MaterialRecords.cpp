// Material records ("MTS"): one record per material, keyed by its id.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ChangeStatusLog.h"
#include "IDuvoDataSetFactory.h"
#include "IProjectSettingMaterial.h"
#include "MepTabulaUtil.h"
#include "RecordKindHelpers.h"
#include "tesk/UniIdentity.h"

namespace duvo {
namespace {

// Stores, reads, lists and deletes material records in a keyed record file. The methods that take
// paths open a session and close it again, while the two _att pairs of reader and writer work on a
// session the caller has open and leave closing it to the caller. Both writers position the
// session on the record and fill it through SetMaterialFields, and both path readers share
// read_materialserie_att. WriteMaterial notes its change in the local change log after the save;
// write_materialserie_att makes no such entry itself.
constexpr const char* kMaterialClass = "MTS";

namespace MaterialField {
// Writers, reader and list filters share these numbers, so changing one cuts off the values in
// existing records.
constexpr short Name = 1601;
constexpr short MepType = 1104;
constexpr short Discipline = 1181;
constexpr short CreateTime = 1401;
}  // namespace MaterialField

// The last text is given here, so a failed delete of a material is warned, unlike one of a serie
// or group.
constexpr LoggedDeleteKind kDeleteMaterials{kMaterialClass, L"MepTabulaUtil::DeleteMaterialList", L"material为空",
                                            L"deleteRec失败"};

// Name, type and discipline; the create time only for a material's own record.
bool SetMaterialFields(CTabula* tb, const IProjectSettingMaterial& material, bool withCreateTime) {
    const std::wstring name = material.GetName();
    bool done = tb->setWsz(MaterialField::Name, name, -1);
    // Enumerations are stored as their low 16 bits.
    done = tb->setShort(MaterialField::MepType, static_cast<short>(material.GetMEPType())) && done;
    done = tb->setShort(MaterialField::Discipline, static_cast<short>(material.GetDisciplineId())) && done;
    if (withCreateTime) {
        done = tb->setDouble(MaterialField::CreateTime, static_cast<double>(material.GetCreateTime())) && done;
    }
    return done;
}

}  // namespace

bool MepTabulaUtil::WriteMaterial(std::wstring dataPath, std::wstring ddtPath,
                                  const IProjectSettingMaterial* material) {
    constexpr const wchar_t* kFunction = L"MepTabulaUtil::WriteMaterial";
    if (!material) {
        WarnRecordStore(kFunction, L"newMaterial为空");
        return false;
    }
    TabulaSession tb = OpenRecordSession(kFunction, dataPath, ddtPath, true, true);
    if (!tb) return false;

    std::wstring id = material->GetId();
    // The fresh id lives only in the record and its log entry; the caller's material stays without
    // id, so writing it again makes another record.
    if (id.empty()) id = tesk::NewIdText();

    bool created = false;
    bool saved = false;
    if (PositionRecord(tb.get(), kMaterialClass, id, created)) {
        const bool fieldsSet = SetMaterialFields(tb.get(), *material, true);
        // The save runs even if a field could not be set, but saved is true only when both worked.
        saved = tb->saveRec() && fieldsSet;
        if (!saved) WarnRecordStore(kFunction, L"saveRec失败");
    } else {
        WarnRecordStore(kFunction, L"记录定位失败");
    }
    // The log is noted only for a record that really was stored, so an upload
    // never announces a change the file does not hold.
    if (saved) {
        WriteLocalChangeStatus(dataPath, ddtPath, kMaterialClass, id,
                               created ? LocalChangeStatus_Created : LocalChangeStatus_Edited, material->GetMEPType(),
                               material->GetDisciplineId());
    }
    // Closed before the result is formed, so that a failed save cannot skip the close.
    const bool committed = tb.Close();
    return saved && committed;
}

bool MepTabulaUtil::write_materialserie_att(CTabula* tb, const IProjectSettingMaterial* material) {
    // A null material is passed on with an empty id. The other overload tests the pointer before
    // the id, so the warning names the null material and not the missing id.
    return write_materialserie_att(tb, material, material ? material->GetId() : std::wstring());
}

// Lets the caller choose the record id, so a material without an id of its own can be stored too.
// On success the session is left on the material's record, away from where the caller had it.
bool MepTabulaUtil::write_materialserie_att(CTabula* tb, const IProjectSettingMaterial* material,
                                            const std::wstring& recordId) {
    constexpr const wchar_t* kFunction = L"MepTabulaUtil::write_materialserie_att";
    if (!tb) {
        WarnRecordStore(kFunction, L"tb为空");
        return false;
    }
    if (!material) {
        WarnRecordStore(kFunction, L"pMaterial为空");
        return false;
    }
    // Never a record under an empty object id: no setting has that id.
    if (recordId.empty()) {
        WarnRecordStore(kFunction, L"pMaterial的ID为空");
        return false;
    }
    bool created = false;
    if (!PositionRecord(tb, kMaterialClass, recordId, created)) {
        WarnRecordStore(kFunction, L"记录定位失败");
        return false;
    }
    SetMaterialFields(tb, *material, false);
    tb->saveRec();
    return true;
}

// Only the name is mandatory. Type, discipline and create time that the record lacks keep the
// values target already has, which ReadMaterialList uses for its presets. On a missing name target
// may already carry the record's id.
bool MepTabulaUtil::read_materialserie_att(CTabula* tb, tesk::OwnerPtr<IProjectSettingMaterial>& target) {
    constexpr const wchar_t* kFunction = L"MepTabulaUtil::read_materialserie_att";
    if (!tb) {
        WarnRecordStore(kFunction, L"tb为空");
        return false;
    }
    if (!target) {
        WarnRecordStore(kFunction, L"retMaterial为空");
        return false;
    }
    std::wstring id;
    if (tb->getObjId(id)) target->SetId(id);

    std::wstring name;
    if (!tb->getWsz(MaterialField::Name, name, 1)) return false;
    target->SetName(name);

    short value = 0;
    if (tb->getShort(MaterialField::MepType, value)) {
        target->SetMEPType(static_cast<DuvoProjectSettingMEPObjectType>(value));
    }
    if (tb->getShort(MaterialField::Discipline, value)) {
        target->SetDisciplineId(static_cast<MEPDisciplineId>(value));
    }
    std::int64_t time = 0;
    if (ReadRecordCreateTime(tb, MaterialField::CreateTime, time)) target->SetCreateTime(time);
    return true;
}

// An unknown id returns false without a warning and leaves out untouched.
bool MepTabulaUtil::ReadMaterial(std::wstring dataPath, std::wstring ddtPath, std::wstring id,
                                 tesk::OwnerPtr<IProjectSettingMaterial>& out) {
    constexpr const wchar_t* kFunction = L"MepTabulaUtil::ReadMaterial";
    TabulaSession tb = OpenRecordSession(kFunction, dataPath, ddtPath, false, false);
    if (!tb) return false;
    if (!tb->fetchEqualRec(kMaterialClass, id)) {
        tb.Close();
        return false;
    }
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    // Without a factory the pointer is null as well, so one check covers both failures.
    tesk::OwnerPtr<IProjectSettingMaterial> material = factory ? factory->CreateMaterial() : nullptr;
    if (!material) {
        WarnRecordStore(kFunction, L"ptempMaterial为空");
        tb.Close();
        return false;
    }
    // Handed over only after a complete read, so out never receives a half-filled material.
    if (read_materialserie_att(tb.get(), material)) out = std::move(material);
    tb.Close();
    return true;
}

// Appends to out without clearing it. Unlike the serie list, finding nothing is not a success:
// with out empty at the start and no match the result is false.
bool MepTabulaUtil::ReadMaterialList(std::wstring dataPath, std::wstring ddtPath, DuvoProjectSettingMEPObjectType type,
                                     MEPDisciplineId discipline,
                                     std::vector<tesk::OwnerPtr<IProjectSettingMaterial>>& out) {
    constexpr const wchar_t* kFunction = L"MepTabulaUtil::ReadMaterialList";
    TabulaSession tb = OpenRecordSession(kFunction, dataPath, ddtPath, false, false);
    if (!tb) return false;

    tb->resetFilters();
    // The same cast as in SetMaterialFields, so the filter compares with the value in its stored
    // form.
    tb->setFilter(MaterialField::MepType, "=", static_cast<short>(type));
    tb->setFilter(MaterialField::Discipline, "=", static_cast<short>(discipline));
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    bool factoryFailed = false;
    for (bool more = tb->fetchFirstMember(kMaterialClass); more; more = tb->fetchNextMember()) {
        tesk::OwnerPtr<IProjectSettingMaterial> material = factory ? factory->CreateMaterial() : nullptr;
        if (!material) {
            WarnRecordStore(kFunction, L"ptempMaterial为空");
            // Leaves the loop by a flag instead of a return, so that the close below serves this
            // path too. Materials read before it stay in out.
            factoryFailed = true;
            break;
        }
        material->SetMEPType(type);
        material->SetDisciplineId(discipline);
        // A record without a name is no material to show.
        if (read_materialserie_att(tb.get(), material)) out.push_back(std::move(material));
    }
    tb.Close();
    return !factoryFailed && !out.empty();
}

bool MepTabulaUtil::DeleteMaterialList(std::wstring dataPath, std::wstring ddtPath,
                                       std::vector<const IProjectSettingMaterial*> materials) {
    return DeleteLoggedRecords(kDeleteMaterials, dataPath, ddtPath, materials);
}

}  // namespace duvo
