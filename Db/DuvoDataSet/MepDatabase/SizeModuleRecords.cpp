// Size module records ("PSI"): the fields depend on the module's MEP type; pipe,
// conduit, duct and cable sizes are packed binary item lists, cable-tray sizes a
// float array. Pipe and duct modules refer to their material ("MTS") by id.
#include <cstdint>
#include <utility>
#include <vector>

#include "ChangeStatusLog.h"
#include "IDuvoDataSetFactory.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "MepTabulaUtil.h"
#include "RecordItemLayouts.h"
#include "RecordKindHelpers.h"
#include "RecordList.h"
#include "tesk/UniIdentity.h"

namespace duvo {
namespace {

// Records are stored and searched under these class names, so changing one would leave existing
// records unfound.
constexpr const char* kSizeModuleClass = "PSI";
constexpr const char* kMaterialClass = "MTS";
constexpr const char* kSystemTypeClass = "SYS";
constexpr const char* kMEPMaterialSerieClass = "SMS";

// A failed delete of a size module is not warned.
constexpr LoggedDeleteKind kDeleteSizeModules{kSizeModuleClass, L"MepTabulaUtil::DeleteSizeModuleList", L"size为空",
                                              nullptr};

namespace Field {
// The writer, the readers and the filters share these ids. MepType, Discipline and Name are also
// used on "SYS" and "SMS" records by IsTheSizeModuleReferred, so they cannot be changed for size
// modules alone.
constexpr short MepType = 1104;
constexpr short DuctShape = 1107;
constexpr short CableTrayShape = 1108;
constexpr short PressureGrade = 1115;
constexpr short CableMaterial = 1116;
constexpr short EnvironmentTemperature = 1117;
constexpr short Discipline = 1181;
constexpr short Roughness = 1400;
constexpr short CreateTime = 1401;
constexpr short MaterialId = 1504;
constexpr short SerieSizeModuleId = 1506;  // on "SMS" records
constexpr short CableSpecTypeName = 1507;
constexpr short Name = 1601;
constexpr short CableSpecTypeIds = 1610;  // on "SYS" records
}  // namespace Field

// Enumerations are kept as their low 16 bits.
template <class Enum>
short toRecordShort(Enum value) {
    // Values up to 32767 come back unchanged through readEnum. A larger one would not: 40000 is
    // stored as -25536 and read back as that.
    return static_cast<short>(static_cast<std::int32_t>(value));
}

// An absent field returns false and leaves value alone, so callers skip the setter and the module
// keeps what it had. The number is not checked against the enumerators.
template <class Enum>
bool readEnum(const CTabula* tb, short fieldId, Enum& value) {
    short stored = 0;
    if (!tb->getShort(fieldId, stored)) return false;
    value = static_cast<Enum>(static_cast<std::int32_t>(stored));
    return true;
}

// Gives an empty pointer when there is no factory, so callers test the result before use.
tesk::OwnerPtr<IProjectSettingSizeModule> newSizeModule() {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    return factory ? factory->CreateSizeModule() : tesk::OwnerPtr<IProjectSettingSizeModule>();
}

tesk::OwnerPtr<IProjectSettingMaterial> newMaterial() {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    return factory ? factory->CreateMaterial() : tesk::OwnerPtr<IProjectSettingMaterial>();
}

// Trays keep their sizes in the duct size list, but just Size is stored; a thickness set on a tray
// does not survive a write and read. An empty list removes the field.
void writeCableTraySizes(CTabula* tb, const std::vector<ProjectSettingDuctSize>& sizes) {
    std::vector<float> values;
    values.reserve(sizes.size());
    for (const ProjectSettingDuctSize& s : sizes) values.push_back(s.Size);
    WriteRecordFloatList(tb, kCableTraySizesField, values);
}

// Layout describes the packed item and Value is its decoded form. An absent field counts as read
// with no items; false means that the field had a length but no bytes. The items are added in
// stored order, and nothing here clears the target first.
template <class Layout, class Value, class Add>
bool readItems(const CTabula* tb, Add add) {
    std::vector<Value> values;
    const bool read = ReadRecordItems<Layout>(tb, values) != RecordListRead::NoBuffer;
    for (const Value& value : values) add(value);
    return read;
}

// Serves pipes and conduits alike, since both are written with PipeSizeRecordItem.
bool readPipeSizes(const CTabula* tb, IProjectSettingSizeModule& target) {
    return readItems<PipeSizeRecordItem, ProjectSettingPipeSize>(
        tb, [&target](const ProjectSettingPipeSize& size) { target.AddPipeSize(size); });
}

bool readDuctSizes(const CTabula* tb, IProjectSettingSizeModule& target) {
    return readItems<DuctSizeRecordItem, ProjectSettingDuctSize>(
        tb, [&target](const ProjectSettingDuctSize& size) { target.AddDuctSize(size); });
}

bool readCableSpecs(const CTabula* tb, IProjectSettingSizeModule& target) {
    return readItems<CableSpecRecordItem, ProjectSettingCableSpec>(
        tb, [&target](const ProjectSettingCableSpec& spec) { target.AddCableSpecification(spec); });
}

void readCableTraySizes(const CTabula* tb, IProjectSettingSizeModule& target) {
    std::vector<float> values;
    ReadRecordFloatList(tb, kCableTraySizesField, values);
    for (float value : values) {
        // The thickness keeps the default of the struct because the array holds sizes alone.
        ProjectSettingDuctSize size;
        size.Size = value;
        target.AddDuctSize(size);
    }
}

// Asked on writing only. ReadSizeModuleRecord follows a material id on a record of any type.
bool storesMaterial(DuvoProjectSettingMEPObjectType type) {
    return type == MEPObjectType_Pipe || type == MEPObjectType_Duct;
}

}  // namespace

// Finds or creates the record of the module's id, fills it, saves it and then logs the change.
// True means that both the save and the close succeeded.
bool MepTabulaUtil::WriteSizeModule(std::wstring dataPath, std::wstring ddtPath,
                                    const IProjectSettingSizeModule* sizeModule) {
    static constexpr const wchar_t* kFunction = L"MepTabulaUtil::WriteSizeModule";
    if (!sizeModule) {
        WarnRecordStore(kFunction, L"newSize为空");
        return false;
    }
    TabulaSession tb = OpenRecordSession(kFunction, dataPath, ddtPath, true, true);
    if (!tb) return false;

    std::wstring id = sizeModule->GetId();
    // The module is const, so a fresh id ends up in the record and the change log but not in the
    // caller's module.
    if (id.empty()) id = tesk::NewIdText();

    bool created = false;
    bool saved = false;
    // This has to come first, because write_sizemodule_att writes into whatever record is current.
    // It also tells whether the change is logged as created or edited.
    if (PositionRecord(tb.get(), kSizeModuleClass, id, created)) {
        // The result can be ignored: it is false just for a null argument, and both are known to
        // be set here.
        write_sizemodule_att(tb.get(), sizeModule);
        saved = tb->saveRec();
        // Logged after the save, so the log never names a change that was not stored.
        if (saved) {
            WriteLocalChangeStatus(dataPath, ddtPath, kSizeModuleClass, id,
                                   created ? LocalChangeStatus_Created : LocalChangeStatus_Edited,
                                   sizeModule->GetMEPType(), sizeModule->GetDisciplineId());
        }
    }
    // Closed before the result is formed, so a failed save still closes the session and a failed
    // close still reaches the caller.
    const bool closed = tb.Close();
    return saved && closed;
}

// Fills the current record of tb, which the caller must have positioned and must save afterwards.
// With a material it also saves the module's record midway, writes the material's record and then
// returns to the module's.
bool MepTabulaUtil::write_sizemodule_att(CTabula* tb, const IProjectSettingSizeModule* sizeModule) {
    static constexpr const wchar_t* kFunction = L"MepTabulaUtil::write_sizemodule_att";
    if (!tb) {
        WarnRecordStore(kFunction, L"tb为空");
        return false;
    }
    if (!sizeModule) {
        WarnRecordStore(kFunction, L"sizeModule为空");
        return false;
    }
    // The way back after the material: the record's own id, which differs from
    // the module's when the writer had to give an empty id a fresh one.
    std::wstring recordId;
    if (!tb->getObjId(recordId)) recordId = sizeModule->GetId();

    const DuvoProjectSettingMEPObjectType type = sizeModule->GetMEPType();
    tb->setShort(Field::MepType, toRecordShort(type));
    tb->setWsz(Field::Name, sizeModule->GetName(), -1);
    // Kept as a double, which is exact for whole numbers up to 2 to the power 53.
    tb->setDouble(Field::CreateTime, static_cast<double>(sizeModule->GetCreateTime()));

    // Each case writes just the fields of its own kind. ReadSizeModuleRecord switches on the type
    // in the same way, so a field added to a case here needs its counterpart there.
    switch (type) {
        case MEPObjectType_Pipe:
            tb->setDouble(Field::Roughness, sizeModule->GetRoughness());
            // Pipes are the one kind whose discipline comes from the module; the other cases store
            // a fixed one. ReadSizeModuleList filters on this field, so a record with another
            // value would not be listed.
            tb->setShort(Field::Discipline, toRecordShort(sizeModule->GetDisciplineId()));
            WriteRecordItems<PipeSizeRecordItem>(tb, sizeModule->GetPipeSizeList());
            break;
        case MEPObjectType_Duct:
            tb->setShort(Field::Discipline, toRecordShort(MEPDiscipline_HVAC));
            tb->setShort(Field::PressureGrade, toRecordShort(sizeModule->GetPressureGrade()));
            tb->setShort(Field::DuctShape, toRecordShort(sizeModule->GetDuctShape()));
            WriteRecordItems<DuctSizeRecordItem>(tb, sizeModule->GetDuctSizeList());
            break;
        case MEPObjectType_CableTray:
            tb->setShort(Field::Discipline, toRecordShort(MEPDiscipline_Electrical));
            tb->setShort(Field::CableTrayShape, toRecordShort(sizeModule->GetCableTrayShape()));
            writeCableTraySizes(tb, sizeModule->GetDuctSizeList());
            break;
        case MEPObjectType_Conduit:
            tb->setShort(Field::Discipline, toRecordShort(MEPDiscipline_Electrical));
            // Same item layout as a pipe, so the stored type alone tells a conduit's list from a
            // pipe's.
            WriteRecordItems<PipeSizeRecordItem>(tb, sizeModule->GetPipeSizeList());
            break;
        case MEPObjectType_Cable:
            tb->setShort(Field::Discipline, toRecordShort(MEPDiscipline_Electrical));
            tb->setWsz(Field::CableSpecTypeName, sizeModule->GetCableSpecTypeName(), -1);
            tb->setShort(Field::EnvironmentTemperature, toRecordShort(sizeModule->GetCableEnvironmentTemperature()));
            tb->setShort(Field::CableMaterial, toRecordShort(sizeModule->GetCableMaterial()));
            WriteRecordItems<CableSpecRecordItem>(tb, sizeModule->GetCableSpecificationList());
            break;
        default:
            break;
    }

    const IProjectSettingMaterial* material = storesMaterial(type) ? sizeModule->GetMaterial() : nullptr;
    if (!material) {
        // Otherwise a material taken away would come back on the next read.
        tb->removeAttribute(Field::MaterialId);
        return true;
    }
    // A material without id is kept under the record the module already refers
    // to (so rewrites do not pile up copies), else under a fresh id.
    std::wstring materialId = material->GetId();
    // The getWsz call fills materialId as it tests it. A material with its own id skips the
    // lookup; an empty id with "M7" already in the field becomes "M7"; with no field or an empty
    // one it gets a fresh id. The lookup must run before the field is overwritten below.
    if (materialId.empty() && (!tb->getWsz(Field::MaterialId, materialId, -1) || materialId.empty())) {
        materialId = tesk::NewIdText();
    }
    tb->setWsz(Field::MaterialId, materialId, -1);
    // The next call moves tb to the material's record, so the module's fields have to be stored
    // before it.
    tb->saveRec();
    write_materialserie_att(tb, material, materialId);
    // The caller saves once more after this returns, and that save must meet the module's record
    // and not the material's.
    tb->fetchEqualRec(kSizeModuleClass, recordId);
    return true;
}

// Returns to the module's record after the material, which the list scans depend on.
bool MepTabulaUtil::read_sizemodule_att(CTabula* tb, tesk::OwnerPtr<IProjectSettingSizeModule>& target) {
    return ReadSizeModuleRecord(tb, target, true);
}

// Reads what identifies a module without its size lists or material, and does not move tb. Absent
// fields leave the module's values as they were. The result says only whether the record had an
// id; tb must not be null.
bool ReadSizeModuleIdentity(const CTabula* tb, IProjectSettingSizeModule& sizeModule) {
    std::wstring recordId;
    const bool hasId = tb->getObjId(recordId);
    if (hasId) sizeModule.SetId(recordId);
    std::wstring name;
    if (tb->getWsz(Field::Name, name, -1)) sizeModule.SetName(name);
    MEPDisciplineId discipline = MEPDiscipline_None;
    if (readEnum(tb, Field::Discipline, discipline)) sizeModule.SetDisciplineId(discipline);
    // After the discipline: the type derives the discipline of every kind but pipes.
    DuvoProjectSettingMEPObjectType type = MEPObjectType_None;
    if (readEnum(tb, Field::MepType, type)) sizeModule.SetMEPType(type);
    // Asks the module and not the local type, so a type preset by the caller still counts when the
    // record has no type field.
    if (sizeModule.GetMEPType() == MEPObjectType_Cable) {
        std::wstring specTypeName;
        if (tb->getWsz(Field::CableSpecTypeName, specTypeName, -1)) sizeModule.SetCableSpecTypeName(specTypeName);
    }
    return hasId;
}

// Fills an existing module from the current record, then follows its material id. False means a
// null argument, a size list without bytes or no material object to fill; the module may be partly
// filled by then. With comeBack false, tb stays on the material's record if one was found.
bool ReadSizeModuleRecord(CTabula* tb, tesk::OwnerPtr<IProjectSettingSizeModule>& target, bool comeBack) {
    static constexpr const wchar_t* kFunction = L"MepTabulaUtil::read_sizemodule_att";
    if (!tb) {
        WarnRecordStore(kFunction, L"tb为空");
        return false;
    }
    if (!target) {
        WarnRecordStore(kFunction, L"retSizeModule为空");
        return false;
    }
    IProjectSettingSizeModule& sizeModule = *target;

    const bool hasId = ReadSizeModuleIdentity(tb, sizeModule);
    // Without an id in the record this is whatever id the module had before, which is why the way
    // back below also asks for hasId.
    const std::wstring recordId = sizeModule.GetId();
    std::int64_t createTime = 0;
    if (ReadRecordCreateTime(tb, Field::CreateTime, createTime)) sizeModule.SetCreateTime(createTime);

    bool listsRead = true;
    switch (sizeModule.GetMEPType()) {
        case MEPObjectType_Pipe: {
            double roughness = 0.0;
            if (tb->getDouble(Field::Roughness, roughness)) sizeModule.SetRoughness(roughness);
            listsRead = readPipeSizes(tb, sizeModule);
            break;
        }
        case MEPObjectType_Conduit:
            listsRead = readPipeSizes(tb, sizeModule);
            break;
        case MEPObjectType_Duct: {
            // The starting values of this and the other locals in the switch never reach the
            // module: a setter runs just when its field was read.
            SectionType shape = SectionType_Round;
            if (readEnum(tb, Field::DuctShape, shape)) sizeModule.SetDuctShape(shape);
            PressureGrade grade = PressureGrade_Medium;
            if (readEnum(tb, Field::PressureGrade, grade)) sizeModule.SetPressureGrade(grade);
            listsRead = readDuctSizes(tb, sizeModule);
            break;
        }
        case MEPObjectType_CableTray: {
            CableTrayShape shape = CableTrayShape_Trough;
            if (readEnum(tb, Field::CableTrayShape, shape)) sizeModule.SetCableTrayShape(shape);
            readCableTraySizes(tb, sizeModule);
            break;
        }
        case MEPObjectType_Cable: {
            EnvironmentTemperature temperature = EnvironmentTemperature_30;
            if (readEnum(tb, Field::EnvironmentTemperature, temperature)) {
                sizeModule.SetCableEnvironmentTemperature(temperature);
            }
            CableMaterial cableMaterial = CableMaterial_Copper;
            if (readEnum(tb, Field::CableMaterial, cableMaterial)) sizeModule.SetCableMaterial(cableMaterial);
            listsRead = readCableSpecs(tb, sizeModule);
            break;
        }
        default:
            break;
    }
    // Checked before the material is fetched, so tb is still on the module's record when this
    // returns.
    if (!listsRead) {
        WarnRecordStore(kFunction, L"pSize为空");
        return false;
    }

    std::wstring materialId;
    // A module without a material id, or with an id that has no record, is still a good read; it
    // just has no material.
    if (!tb->getWsz(Field::MaterialId, materialId, -1) || !tb->fetchEqualRec(kMaterialClass, materialId)) return true;
    bool read = true;
    tesk::OwnerPtr<IProjectSettingMaterial> material = newMaterial();
    if (!material) {
        WarnRecordStore(kFunction, L"pMaterial为空");
        // No early return here, because tb is on the material's record and still has to go back.
        read = false;
    } else if (MepTabulaUtil::read_material_att(tb, material)) {
        // The module takes over the material. If reading it fails, the module stays without one
        // and the result is still true.
        sizeModule.SetMaterial(std::move(material));
    }
    // Back on the module's record, so the caller's field reads and scan go on from it.
    if (hasId && comeBack) tb->fetchEqualRec(kSizeModuleClass, recordId);
    return read;
}

// Appends the modules of one type and discipline to out, which is not cleared. If out comes in
// empty, finding no module gives false, the same as a failure.
bool MepTabulaUtil::ReadSizeModuleList(std::wstring dataPath, std::wstring ddtPath,
                                       DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline,
                                       std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>>& out) {
    static constexpr const wchar_t* kFunction = L"MepTabulaUtil::ReadSizeModuleList";
    TabulaSession tb = OpenRecordSession(kFunction, dataPath, ddtPath, false, false);
    if (!tb) return false;

    // The filters compare the same 16-bit form that the writer stores.
    tb->setFilter(Field::MepType, "=", toRecordShort(type));
    tb->setFilter(Field::Discipline, "=", toRecordShort(discipline));
    bool complete = true;
    // fetchNextMember goes on from the current record, so this loop works only because
    // read_sizemodule_att returns from the material's record each time.
    for (bool found = tb->fetchFirstMember(kSizeModuleClass); found; found = tb->fetchNextMember()) {
        tesk::OwnerPtr<IProjectSettingSizeModule> sizeModule = newSizeModule();
        if (!sizeModule) {
            WarnRecordStore(kFunction, L"ptempSize为空");
            complete = false;
            break;
        }
        sizeModule->SetMEPType(type);
        sizeModule->SetDisciplineId(discipline);
        // A record that cannot be read is left out, and the scan goes on without marking the list
        // incomplete.
        if (read_sizemodule_att(tb.get(), sizeModule)) out.push_back(std::move(sizeModule));
    }
    tb.Close();
    return complete && !out.empty();
}

// Finds the module of one type that refers to the given material. Only the first match is read,
// and out is replaced only when that read succeeds.
bool MepTabulaUtil::ReadSizeModuleList(std::wstring dataPath, std::wstring ddtPath,
                                       DuvoProjectSettingMEPObjectType type, std::wstring materialId,
                                       tesk::OwnerPtr<IProjectSettingSizeModule>& out) {
    static constexpr const wchar_t* kFunction = L"MepTabulaUtil::ReadSizeModuleList";
    TabulaSession tb = OpenRecordSession(kFunction, dataPath, ddtPath, false, false);
    if (!tb) return false;

    // Pipe and duct records both hold a material id, so the type is needed to tell them apart.
    tb->setFilter(Field::MepType, "=", toRecordShort(type));
    tb->setFilter(Field::MaterialId, "=", materialId);
    tesk::OwnerPtr<IProjectSettingSizeModule> read;
    if (tb->fetchFirstMember(kSizeModuleClass)) {
        tesk::OwnerPtr<IProjectSettingSizeModule> sizeModule = newSizeModule();
        if (!sizeModule) {
            WarnRecordStore(kFunction, L"ptempSize为空");
            tb.Close();
            return false;
        }
        sizeModule->SetMEPType(type);
        if (read_sizemodule_att(tb.get(), sizeModule)) read = std::move(sizeModule);
    }
    tb.Close();

    // Only a module of this call counts: a caller's earlier module says nothing
    // about this material.
    if (!read) {
        WarnRecordStore(kFunction, L"retSizeModuleList为空");
        return false;
    }
    out = std::move(read);
    // A module without sizes is still handed over in out, but the result is false.
    return !out->GetPipeSizeList().empty() || !out->GetDuctSizeList().empty();
}

bool MepTabulaUtil::DeleteSizeModuleList(std::wstring dataPath, std::wstring ddtPath,
                                         std::vector<const IProjectSettingSizeModule*> modules) {
    return DeleteLoggedRecords(kDeleteSizeModules, dataPath, ddtPath, modules);
}

// Tells whether another record refers to the module and gives that record's name. Cables are
// looked up in system types, the other kinds in "SMS" records.
bool MepTabulaUtil::IsTheSizeModuleReferred(std::wstring dataPath, std::wstring ddtPath,
                                            const IProjectSettingSizeModule* sizeModule, std::wstring& name) {
    static constexpr const wchar_t* kFunction = L"MepTabulaUtil::IsTheSizeModuleReferred";
    // Cleared first, so each return without a reference leaves the name empty.
    name.clear();
    if (!sizeModule) {
        WarnRecordStore(kFunction, L"pSizeModule为空");
        return false;
    }
    TabulaSession tb = OpenRecordSession(kFunction, dataPath, ddtPath, true, false);
    if (!tb) return false;

    const DuvoProjectSettingMEPObjectType type = sizeModule->GetMEPType();
    const MEPDisciplineId discipline = sizeModule->GetDisciplineId();
    const std::wstring id = sizeModule->GetId();
    // Filters still set on tb would narrow the searches below and could hide a reference.
    tb->resetFilters();

    bool referred = false;
    if (type == MEPObjectType_Cable) {
        // Cable modules are the cable-spec types of electrical system types.
        tb->setFilter(Field::Discipline, "=", toRecordShort(discipline));
        tb->setFilter(Field::MepType, "=", toRecordShort(MEPObjectType_ElectricalSystemType));
        for (bool found = tb->fetchFirstMember(kSystemTypeClass); found; found = tb->fetchNextMember()) {
            CWszArray ids;
            // The ids sit in an array field, so each system type is opened and searched instead of
            // filtered by id. find gives an index, and 0 is a match.
            if (tb->getWszArray(Field::CableSpecTypeIds, ids, 100, -1) && ids.length() > 0 && ids.find(id) >= 0) {
                referred = true;
                break;
            }
        }
    } else {
        tb->setFilter(Field::MepType, "=", toRecordShort(type));
        tb->setFilter(Field::Discipline, "=", toRecordShort(discipline));
        // Here the reference is a single field, so the filter does the search and one fetched
        // record is proof enough.
        tb->setFilter(Field::SerieSizeModuleId, "=", id);
        referred = tb->fetchFirstMember(kMEPMaterialSerieClass);
    }
    // Read from the record the search stopped on, so it must come before the close.
    if (referred) tb->getWsz(Field::Name, name, -1);
    tb.Close();
    return referred;
}

}  // namespace duvo
