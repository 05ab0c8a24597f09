// System type records ("SYS"): one record per system type, referring to its MEP
// material series ("SMS") and cable size modules ("PSI") by id.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ChangeStatusLog.h"
#include "IDuvoDataSetFactory.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemType.h"
#include "MepTabulaUtil.h"
#include "RecordKindHelpers.h"
#include "tesk/UniIdentity.h"

namespace duvo {
namespace {

constexpr const char* kSystemTypeClass = "SYS";
// Serie and size module records sit in the same store as the system types, so following a
// reference moves the one open session off the "SYS" record being read.
constexpr const char* kSerieClass = "SMS";
constexpr const char* kSizeModuleClass = "PSI";

namespace SystemTypeField {
// These numbers address the fields inside stored records. Changing one makes the code look in a
// different field, so what existing files hold under the old number is no longer found.
constexpr short Name = 1601;
constexpr short Code = 1600;
constexpr short CreateTime = 1401;
constexpr short Description = 1501;
constexpr short Classification = 1106;
constexpr short Discipline = 1181;
constexpr short MepType = 1104;
constexpr short SerieIds = 1607;
constexpr short CableSpecTypeIds = 1610;
}  // namespace SystemTypeField

constexpr LoggedDeleteKind kDeleteSystemTypes{kSystemTypeClass, L"MepTabulaUtil::DeleteSystemTypeList",
                                              L"systemType为空", L"deleteRec失败"};

// The note carries what the file held, not what the caller's object says.
bool LoggedTypeOfRecord(CTabula* tb, const IProjectSettingSystemType&, const std::wstring& id, int& mepType,
                        int& discipline) {
    if (!tb->fetchEqualRec(kSystemTypeClass, id)) return false;
    // The two getShort results are ignored, so only a missing record makes this return false. Pipe
    // and plumbing are the starting values for a record that lacks one of the fields.
    short storedType = MEPObjectType_Pipe;
    short storedDiscipline = MEPDiscipline_Plumbing;
    tb->getShort(SystemTypeField::MepType, storedType);
    tb->getShort(SystemTypeField::Discipline, storedDiscipline);
    mepType = storedType;
    discipline = storedDiscipline;
    return true;
}

// Text arrays are asked for with these limits; the library hands back the whole array.
constexpr int kTextArrayItems = 100;
constexpr int kTextArrayLength = -1;

CWszArray ToWszArray(const std::vector<std::wstring>& texts) {
    CWszArray array;
    for (const std::wstring& text : texts) array.append(text);
    return array;
}

// A failed read and an empty array both give an empty vector, so a caller cannot tell an absent
// field from an empty list.
std::vector<std::wstring> ReadTextArray(const CTabula* tb, short fieldId) {
    CWszArray array;
    if (!tb->getWszArray(fieldId, array, kTextArrayItems, kTextArrayLength)) return {};
    return array.items();
}

// Folds only ASCII letters: ids are GUID texts, and other letters must stay as stored.
std::wstring AsciiCase(std::wstring text, bool upper) {
    // With upper set, "3fa-é" becomes "3FA-é": f and a lie in the a to z range and are shifted,
    // while the digit, the hyphen and é fall outside it and pass unchanged.
    for (wchar_t& c : text) {
        if (upper && c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
        if (!upper && c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

// Fills the record the session stands on and leaves saving to the caller. An edited record gets
// all its fields written again, not just the changed ones.
bool SetSystemTypeFields(CTabula* tb, const IProjectSettingSystemType& systemType,
                         const std::vector<std::wstring>& serieIds, const std::vector<std::wstring>& cableIds) {
    bool done = tb->setWsz(SystemTypeField::Name, systemType.GetName(), -1);
    // The setter stands to the left of && done here and below, so it runs even after an earlier
    // one has failed. With the operands swapped, the first failure would skip all later fields.
    done = tb->setWsz(SystemTypeField::Code, systemType.GetCode(), -1) && done;
    // A double holds whole numbers exactly up to 2^53; a larger time would be rounded.
    done = tb->setDouble(SystemTypeField::CreateTime, static_cast<double>(systemType.GetCreateTime())) && done;
    done = tb->setWsz(SystemTypeField::Description, systemType.GetDescription(), -1) && done;
    // Enumerations are stored as their low 16 bits.
    done = tb->setShort(SystemTypeField::Classification, static_cast<short>(systemType.GetClassification())) && done;
    done = tb->setShort(SystemTypeField::Discipline, static_cast<short>(systemType.GetDisciplineId())) && done;
    done = tb->setShort(SystemTypeField::MepType, static_cast<short>(systemType.GetMEPType())) && done;
    // An edited record may still hold serie ids from an earlier write. With none left the
    // attribute is taken away, so the old ids are not read back.
    if (serieIds.empty()) {
        done = tb->removeAttribute(SystemTypeField::SerieIds) && done;
    } else {
        done = tb->setWszArray(SystemTypeField::SerieIds, ToWszArray(serieIds), -1) && done;
    }
    // Unlike the other list fields, the cable-spec ids are written also when empty.
    done = tb->setWszArray(SystemTypeField::CableSpecTypeIds, ToWszArray(cableIds), -1) && done;
    return done;
}

// How far a system type's series and cable size modules are read: whole, or only
// as far as their ids and keys (for the cloud row, which carries nothing else of them).
enum class PartDepth { Whole, Identity };

// True when the session left the system type's record.
bool AttachSeries(CTabula* tb, const std::wstring& componentDbPath, const std::vector<std::wstring>& ids,
                  PartDepth depth, IProjectSettingSystemType& target) {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    bool moved = false;
    for (const std::wstring& id : ids) {
        // An id without a serie record is passed over without a warning and does not count as a
        // move.
        if (!tb->fetchEqualRec(kSerieClass, id)) continue;
        // Set before the serie object is created, because the fetch has already moved the session
        // even if the factory then gives nothing.
        moved = true;
        tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie = factory ? factory->CreateMEPMaterialSerie() : nullptr;
        if (!serie) {
            WarnRecordStore(L"MepTabulaUtil::read_system_type_att", L"pTemSerie为空");
            continue;
        }
        // The caller comes back to the system type's record after the last serie.
        const bool kept = depth == PartDepth::Identity ? ReadSerieIdentity(tb, *serie)
                                                       : ReadSerieRecord(tb, componentDbPath, serie, false);
        // A serie whose read fails is left out, so the target can end up with fewer series than
        // the record has ids.
        if (kept) target.AddSystemMaterialSerie(serie);
    }
    return moved;
}

// Reports nothing about having moved the session, because ReadSystemTypeRecord goes back to its
// record after this call in any case.
void AttachCableSpecTypes(CTabula* tb, const std::vector<std::wstring>& ids, PartDepth depth,
                          IProjectSettingSystemType& target) {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    for (const std::wstring& id : ids) {
        if (!tb->fetchEqualRec(kSizeModuleClass, id)) continue;
        tesk::OwnerPtr<IProjectSettingSizeModule> module = factory ? factory->CreateSizeModule() : nullptr;
        if (!module) {
            WarnRecordStore(L"MepTabulaUtil::read_system_type_att", L"ptempSize为空");
            continue;
        }
        // Set before the record is read, so a module kept after a read that stopped early has
        // already been given its type.
        module->SetMEPType(MEPObjectType_Cable);
        // Kept whatever the read answered: the module is keyed by its cable-spec
        // type name, and the first module of a name stays.
        if (depth == PartDepth::Identity) {
            ReadSizeModuleIdentity(tb, *module);
        } else {
            ReadSizeModuleRecord(tb, module, false);
        }
        target.AddCableSpecType(std::move(module));
    }
}

}  // namespace

// Creates or updates one record. The ids of the parts are gathered first, then the session is
// opened, the record positioned, filled and saved, and the change noted. Only references are
// stored here: the serie and size module records themselves are not written.
bool MepTabulaUtil::WriteSystemType(std::wstring dataPath, std::wstring ddtPath,
                                    const IProjectSettingSystemType* systemType) {
    constexpr const wchar_t* kFunction = L"MepTabulaUtil::WriteSystemType";
    if (!systemType) {
        WarnRecordStore(kFunction, L"newSystem为空");
        return false;
    }
    std::vector<std::wstring> serieIds;
    for (const IProjectSettingMEPMaterialSerie* serie : systemType->GetSystemMaterialSerieList()) {
        // A null serie is merely left out of the list, while a null cable module below refuses the
        // whole write.
        if (serie) serieIds.push_back(serie->GetId());
    }
    // Checked before the record is touched: a refused write must not leave a
    // half-filled record behind, which the library would store at close.
    std::vector<std::wstring> cableIds;
    // The map's name key is not stored. On reading, the target gets its modules through
    // AddCableSpecType, without a name from this record.
    for (const auto& [name, module] : systemType->GetCableSpecTypeList()) {
        if (!module) {
            WarnRecordStore(kFunction, L"it->second为空");
            return false;
        }
        cableIds.push_back(module->GetId());
    }

    TabulaSession tb = OpenRecordSession(kFunction, dataPath, ddtPath, true, true);
    if (!tb) return false;

    std::wstring id = systemType->GetId();
    // The new id stays within this function: the object is const, and the caller does not get the
    // id back.
    if (id.empty()) id = tesk::NewIdText();

    bool created = false;
    bool saved = false;
    // PositionRecord also tells through created whether the record is new, which later decides
    // between a Created and an Edited note.
    if (PositionRecord(tb.get(), kSystemTypeClass, id, created)) {
        const bool fieldsSet = SetSystemTypeFields(tb.get(), *systemType, serieIds, cableIds);
        saved = tb->saveRec() && fieldsSet;
        if (!saved) WarnRecordStore(kFunction, L"saveRec失败");
    } else {
        WarnRecordStore(kFunction, L"记录定位失败");
    }
    // Only a stored record is noted, so an upload never announces a change the
    // file does not hold.
    if (saved) {
        WriteLocalChangeStatus(dataPath, ddtPath, kSystemTypeClass, id,
                               created ? LocalChangeStatus_Created : LocalChangeStatus_Edited, systemType->GetMEPType(),
                               systemType->GetDisciplineId());
    }
    // Close reports whether the session's work was committed, so a successful saveRec alone is not
    // enough for a true result.
    const bool committed = tb.Close();
    return saved && committed;
}

namespace {

// Fills target from the "SYS" record the session already stands on, then follows its references.
// The plain fields must be read first, since AttachSeries and AttachCableSpecTypes leave the
// record. Before a true result, a session that was moved is sent back by fetching the key again.
bool ReadSystemTypeRecord(CTabula* tb, const std::wstring& componentDbPath, PartDepth depth,
                          tesk::OwnerPtr<IProjectSettingSystemType>& target) {
    constexpr const wchar_t* kFunction = L"MepTabulaUtil::read_system_type_att";
    if (!tb) {
        WarnRecordStore(kFunction, L"tb为空");
        return false;
    }
    if (!target) {
        WarnRecordStore(kFunction, L"retSystemType为空");
        return false;
    }
    // Kept for the way back: once the references have been followed, the record is found again by
    // this key.
    std::wstring key;
    if (tb->getObjId(key)) target->SetId(key);

    std::wstring text;
    // The name is the one field a record must have. Without it the read stops before any reference
    // is followed, and the target has received at most its id.
    if (!tb->getWsz(SystemTypeField::Name, text, 1)) return false;
    target->SetName(text);
    if (tb->getWsz(SystemTypeField::Description, text, -1)) target->SetDescription(text);
    if (tb->getWsz(SystemTypeField::Code, text, -1)) target->SetCode(text);
    std::int64_t time = 0;
    if (ReadRecordCreateTime(tb, SystemTypeField::CreateTime, time)) target->SetCreateTime(time);
    // One variable serves three reads and is used only after a successful one, so a leftover value
    // never reaches the target. An absent field keeps what the target had before, such as the
    // discipline and type preset by ReadSystemTypeList.
    short value = 0;
    if (tb->getShort(SystemTypeField::Classification, value)) {
        target->SetClassification(static_cast<MEPSystemClassification>(value));
    }
    if (tb->getShort(SystemTypeField::Discipline, value)) target->SetDisciplineId(static_cast<MEPDisciplineId>(value));
    if (tb->getShort(SystemTypeField::MepType, value)) {
        target->SetMEPType(static_cast<DuvoProjectSettingMEPObjectType>(value));
    }

    // Both lists are taken before any reference moves the session off this record.
    const std::vector<std::wstring> serieIds = ReadTextArray(tb, SystemTypeField::SerieIds);
    CWszArray cableArray;
    const bool hasCableField =
        tb->getWszArray(SystemTypeField::CableSpecTypeIds, cableArray, kTextArrayItems, kTextArrayLength);

    // Back on this record once, after the last reference followed.
    const bool seriesMoved = !serieIds.empty() && AttachSeries(tb, componentDbPath, serieIds, depth, *target);
    // With no cable modules to follow, this function has not touched the filters, so fetching the
    // record again is enough, and even that is needed only if a serie was really fetched.
    if (!hasCableField || cableArray.isEmpty()) {
        if (seriesMoved) tb->fetchEqualRec(kSystemTypeClass, key);
        return true;
    }
    AttachCableSpecTypes(tb, cableArray.items(), depth, *target);
    // Leaves the filters of a "SYS" scan of this record's discipline and type, so
    // the caller's next fetchNextMember goes on after this record.
    tb->resetFilters();
    // The values come from the target, which has the stored ones or, where a field was absent,
    // those the caller preset. For a scan by ReadSystemTypeList they therefore equal the filters
    // the scan began with.
    tb->setFilter(SystemTypeField::Discipline, "=", static_cast<short>(target->GetDisciplineId()));
    tb->setFilter(SystemTypeField::MepType, "=", static_cast<short>(target->GetMEPType()));
    tb->fetchEqualRec(kSystemTypeClass, key);
    return true;
}

}  // namespace

// Reads series and size modules whole. The session belongs to the caller, who must have placed it
// on a "SYS" record; it is not closed here.
bool MepTabulaUtil::read_system_type_att(CTabula* tb, std::wstring componentDbPath,
                                         tesk::OwnerPtr<IProjectSettingSystemType>& target) {
    return ReadSystemTypeRecord(tb, componentDbPath, PartDepth::Whole, target);
}

// Takes the same path, but AttachSeries and AttachCableSpecTypes then call the identity readers
// instead of the record readers. The component database path has no effect at this depth, as only
// ReadSerieRecord is given it.
bool MepTabulaUtil::ReadSystemTypeForCloudRow(CTabula* tb, const std::wstring& componentDbPath,
                                              tesk::OwnerPtr<IProjectSettingSystemType>& target) {
    return ReadSystemTypeRecord(tb, componentDbPath, PartDepth::Identity, target);
}

bool MepTabulaUtil::ReadSystemType(std::wstring dataPath, std::wstring ddtPath, std::wstring componentDbPath,
                                   std::wstring id, tesk::OwnerPtr<IProjectSettingSystemType>& out) {
    constexpr const wchar_t* kFunction = L"MepTabulaUtil::ReadSystemType";
    TabulaSession tb = OpenRecordSession(kFunction, dataPath, ddtPath, false, false);
    if (!tb) return false;

    // Cleared only once the session is open, so a failed open leaves the caller's object as it
    // was. After this point an unknown id, a failed creation and a record without a name all leave
    // it empty, and the result says just that.
    out.reset();
    if (tb->fetchEqualRec(kSystemTypeClass, id)) {
        IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
        tesk::OwnerPtr<IProjectSettingSystemType> systemType = factory ? factory->CreateSystemType() : nullptr;
        if (!systemType) {
            WarnRecordStore(kFunction, L"pTempSystemType为空");
            tb.Close();
            return false;
        }
        if (read_system_type_att(tb.get(), componentDbPath, systemType)) out = std::move(systemType);
    }
    tb.Close();
    return static_cast<bool>(out);
}

// Appends to the vector without clearing it, and the result looks at the whole vector. A caller
// who wants to know whether this scan found something must pass an empty one.
bool MepTabulaUtil::ReadSystemTypeList(std::wstring dataPath, std::wstring ddtPath, std::wstring componentDbPath,
                                       MEPDisciplineId discipline, DuvoProjectSettingMEPObjectType type,
                                       std::vector<tesk::OwnerPtr<IProjectSettingSystemType>>& out) {
    constexpr const wchar_t* kFunction = L"MepTabulaUtil::ReadSystemTypeList";
    TabulaSession tb = OpenRecordSession(kFunction, dataPath, ddtPath, false, false);
    if (!tb) return false;

    tb->setFilter(SystemTypeField::Discipline, "=", static_cast<short>(discipline));
    tb->setFilter(SystemTypeField::MepType, "=", static_cast<short>(type));
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    bool factoryFailed = false;
    // The loop relies on read_system_type_att to bring the session back to the current record. If
    // it stayed on a serie or a size module, fetchNextMember would go on from there.
    for (bool more = tb->fetchFirstMember(kSystemTypeClass); more; more = tb->fetchNextMember()) {
        tesk::OwnerPtr<IProjectSettingSystemType> systemType = factory ? factory->CreateSystemType() : nullptr;
        if (!systemType) {
            WarnRecordStore(kFunction, L"ptempSystem为空");
            // The scan stops at once and the result is false, but system types read before this
            // one stay in the vector.
            factoryFailed = true;
            break;
        }
        // Preset from the filters, because read_system_type_att builds its restored filters from
        // the target. Without these values a record lacking one of the fields could change the
        // conditions of the running scan.
        systemType->SetDisciplineId(discipline);
        systemType->SetMEPType(type);
        // A record without a name is no system type to show.
        if (read_system_type_att(tb.get(), componentDbPath, systemType)) out.push_back(std::move(systemType));
    }
    tb.Close();
    return !factoryFailed && !out.empty();
}

// The two vectors are read in parallel: disciplines {A, B} with types {X, Y} give one map for A
// with X and one for B with Y, not four combinations.
bool MepTabulaUtil::ReadSystemTypeNameIds(std::wstring dataPath, std::wstring ddtPath,
                                          std::vector<MEPDisciplineId> disciplines,
                                          std::vector<DuvoProjectSettingMEPObjectType> types,
                                          std::vector<std::map<std::wstring, std::wstring>>& out) {
    constexpr const wchar_t* kFunction = L"MepTabulaUtil::ReadSystemTypeNameIds";
    if (disciplines.size() != types.size()) {
        WarnRecordStore(kFunction, L"discipTypes.size()和objTypes.size()不相等");
        return false;
    }
    TabulaSession tb = OpenRecordSession(kFunction, dataPath, ddtPath, false, false);
    if (!tb) return false;

    for (std::size_t i = 0; i < disciplines.size(); ++i) {
        std::map<std::wstring, std::wstring> nameIds;
        // Drops the filters of the previous pair, so they cannot narrow this scan.
        tb->resetFilters();
        tb->setFilter(SystemTypeField::Discipline, "=", static_cast<short>(disciplines[i]));
        tb->setFilter(SystemTypeField::MepType, "=", static_cast<short>(types[i]));
        for (bool more = tb->fetchFirstMember(kSystemTypeClass); more; more = tb->fetchNextMember()) {
            std::wstring id;
            std::wstring name;
            if (!tb->getObjId(id) || !tb->getWsz(SystemTypeField::Name, name, 1)) continue;
            // The first record of a name wins: if two records are both named "Supply", emplace
            // ignores the second and its id does not appear.
            nameIds.emplace(std::move(name), std::move(id));
        }
        // A pair without matches still adds an empty map, so with an out that started empty, index
        // i of the result belongs to index i of the inputs.
        out.push_back(std::move(nameIds));
    }
    tb.Close();
    // Finding nothing is a success here, unlike in ReadSystemTypeList.
    return true;
}

bool MepTabulaUtil::ReadMEPSerieRecordGuidListOfSystemType(std::wstring dataPath, std::wstring ddtPath,
                                                           std::vector<std::wstring> ids,
                                                           std::map<std::wstring, std::vector<std::wstring>>& out) {
    constexpr const wchar_t* kFunction = L"MepTabulaUtil::ReadMEPSerieRecordGuidListOfSystemType";
    // Emptied before any check, so each early return leaves no results of an earlier call behind.
    out.clear();
    if (ids.empty()) return false;
    TabulaSession tb = OpenRecordSession(kFunction, dataPath, ddtPath, false, false);
    if (!tb) return false;

    for (const std::wstring& id : ids) {
        // A repeated id is skipped once it has an entry. An id whose record refers to nothing gets
        // no entry and is simply looked up again.
        if (id.empty() || out.count(id) > 0) continue;
        // The id as given first, so one stored in mixed case is found too.
        const bool found = tb->fetchEqualRec(kSystemTypeClass, id) ||
                           tb->fetchEqualRec(kSystemTypeClass, AsciiCase(id, true)) ||
                           tb->fetchEqualRec(kSystemTypeClass, AsciiCase(id, false));
        if (!found) continue;
        std::vector<std::wstring> referenced;
        // Both kinds of reference go into one list, serie ids first and cable size module ids
        // after them; the list does not say which is which.
        for (short field : {SystemTypeField::SerieIds, SystemTypeField::CableSpecTypeIds}) {
            // The returned vector lives until the loop ends, so its texts can be moved out instead
            // of copied.
            for (std::wstring& text : ReadTextArray(tb.get(), field)) {
                if (!text.empty()) referenced.push_back(std::move(text));
            }
        }
        // Keyed by the id as the caller wrote it, even when the record was found in another case,
        // so the caller can look up its own text.
        if (!referenced.empty()) out.emplace(id, std::move(referenced));
    }
    tb.Close();
    return !out.empty();
}

// A session that cannot be opened also gives false, so false alone does not prove that the record
// is absent.
bool MepTabulaUtil::DoesSystemTypeRecordExist(std::wstring dataPath, std::wstring ddtPath, std::wstring id) {
    TabulaSession tb = OpenRecordSession(L"MepTabulaUtil::DoesSystemTypeRecordExist", dataPath, ddtPath, false, false);
    if (!tb) return false;
    const bool exists = tb->existRec(kSystemTypeClass, id);
    tb.Close();
    return exists;
}

bool MepTabulaUtil::DeleteSystemTypeList(std::wstring dataPath, std::wstring ddtPath,
                                         std::vector<const IProjectSettingSystemType*> systemTypes) {
    // The shared routine does the deleting. It gets the record class and messages from
    // kDeleteSystemTypes, and LoggedTypeOfRecord to read type and discipline for the note.
    return DeleteLoggedRecords(kDeleteSystemTypes, dataPath, ddtPath, systemTypes, LoggedTypeOfRecord);
}

}  // namespace duvo
