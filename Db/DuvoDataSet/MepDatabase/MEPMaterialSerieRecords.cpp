// MEP material serie records ("SMS") with the connection serie and group records
// they refer to, and serie group records ("MSG").
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ChangeStatusLog.h"
#include "IDuvoDataSetFactory.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingSizeModule.h"
#include "MepTabulaUtil.h"
#include "RecordKindHelpers.h"
#include "tesk/UniIdentity.h"

namespace duvo {
namespace {

// Keeps MEP material series in a keyed record file: a serie's record holds its plain fields and
// refers by id to a size module, a connection serie and a group. Writing settles the part ids into
// the serie's record, saves it, and only then stores the connection serie and group records.
// Reading gathers the references first, because a single session stands on one record at a time
// and following a reference moves it. List readers scan by type and discipline and count on being
// back on the scanned record before the next step. The referral check goes the other way and
// searches system type records for a serie's id.
constexpr char kSerieClass[] = "SMS";
constexpr char kGroupClass[] = "MSG";
constexpr char kConnectionSerieClass[] = "COS";
constexpr char kSizeModuleClass[] = "PSI";
constexpr char kSystemTypeClass[] = "SYS";

// Name, type and discipline have the same field numbers in serie, group and system type records,
// so the same constants serve all three. Changing a number leaves the values of existing records
// unread.
constexpr short kNameField = 1601;
constexpr short kMinSizeField = 1300;
constexpr short kMaxSizeField = 1301;
constexpr short kMepTypeField = 1104;
constexpr short kDisciplineField = 1181;
constexpr short kCreateTimeField = 1401;
constexpr short kJunctionTypeField = 1110;
constexpr short kSizeModuleRefField = 1506;
constexpr short kConnectionSerieRefField = 1609;
constexpr short kGroupRefField = 1520;
constexpr short kSystemTypeSeriesField = 1607;

// A failed delete of a serie or group is not warned.
constexpr LoggedDeleteKind kDeleteSeries{kSerieClass, L"MepTabulaUtil::DeleteMEPMaterialSerieList", L"serie为空",
                                         nullptr};
constexpr LoggedDeleteKind kDeleteGroups{kGroupClass, L"MepTabulaUtil::DeleteMEPMaterialSerieGroupList",
                                         L"groupList[i]为空", nullptr};

// The id a record is stored under: a setting without id gets a fresh one for its
// record only, so nothing is ever stored under an empty object id.
std::wstring record_id_of(const std::wstring& id) {
    return id.empty() ? tesk::NewIdText() : id;
}

// The id of a part record: the part's own, else the one the serie's record
// already refers to (so rewriting a serie does not pile up copies), else fresh.
std::wstring part_record_id_of(const CTabula* tb, short referenceField, const std::wstring& id) {
    // The session must stand on the serie's record, since the old reference is read from there.
    // With a part without id and an old reference "G1" the result is "G1"; with no old reference
    // it is a fresh id; a part that has id "G2" gives "G2" whatever was there before.
    if (!id.empty()) return id;
    std::wstring referred;
    if (tb->getWsz(referenceField, referred, -1) && !referred.empty()) return referred;
    return tesk::NewIdText();
}

// Refers the serie's record to its part's record, whose id part_record_id_of
// settles into recordId; without a part (partId empty) the reference is removed.
bool set_part_reference(CTabula* tb, short referenceField, const std::optional<std::wstring>& partId,
                        std::wstring& recordId) {
    // No value and an empty text differ: no value means there is no part and drops the reference,
    // while an empty text means a part without id, which still gets a record id and a reference.
    // When the reference is dropped, recordId is left as it was.
    if (!partId) return tb->removeAttribute(referenceField);
    recordId = part_record_id_of(tb, referenceField, *partId);
    return tb->setWsz(referenceField, recordId, -1);
}

// Fetches a part record of the serie by the reference text; false when the
// record does not exist.
bool fetch_part(CTabula* tb, const char* classCode, bool hasReference, const std::wstring& id) {
    // A hit makes the part the session's current record, so whatever is still needed from the
    // serie's record has to be read before this call.
    return hasReference && tb->fetchEqualRec(classCode, id);
}

IDuvoDataSetFactory* factory() {
    return IDuvoDataSetFactory::Get();
}

// Stores the serie's connection serie as the "COS" record partId.
bool write_serie_connection_serie(CTabula* tb, const std::wstring& partId,
                                  const IProjectSettingConnectionSerie* connectionSerie) {
    // From here on the session stands on the part's record, so the serie's record has to be saved
    // beforehand.
    if (!PositionRecord(tb, kConnectionSerieClass, partId)) return false;
    // Saved also when a fitting had to be left out: the rest is kept.
    const bool written = MepTabulaUtil::write_connection_serie_att(tb, connectionSerie);
    // saveRec() stands left of && so that a failed write cannot skip the save.
    return tb->saveRec() && written;
}

// Stores the serie's group as the "MSG" record partId: its name, and the serie's
// type and discipline.
bool write_serie_group(CTabula* tb, const std::wstring& partId, const IProjectSettingMEPMaterialSerie* serie,
                       const IProjectSettingMEPMaterialSerieGroup* group) {
    if (!PositionRecord(tb, kGroupClass, partId)) return false;
    bool written = tb->setWsz(kNameField, group->GetName(), -1);
    // Type and discipline come from the serie, not from the group, so a list of groups filtered
    // like the serie finds this one too. No create time is set here; read_serie_group_att treats
    // that field as optional.
    written = tb->setShort(kMepTypeField, static_cast<short>(serie->GetMEPType())) && written;
    written = tb->setShort(kDisciplineField, static_cast<short>(serie->GetDisciplineId())) && written;
    return tb->saveRec() && written;
}

// Goes back to the record a reader started on and reports the failure.
bool fail_back_to(CTabula* tb, const std::wstring& serieId, const wchar_t* message) {
    WarnRecordStore(L"MepTabulaUtil::read_mep_materialserie_att", message);
    // The return to the serie's record happens whatever comeBack says, so a caller in the middle
    // of a scan is not left on a part's record.
    tb->fetchEqualRec(kSerieClass, serieId);
    return false;
}

}  // namespace

// Returns true only when every field, reference and part was set, the serie's record was saved and
// the session closed. A false result does not mean the file is unchanged: the save is tried even
// after a setter has failed, and a part can fail after the serie's record is stored.
bool MepTabulaUtil::WriteMEPMaterialSerie(std::wstring dataPath, std::wstring ddtPath,
                                          const IProjectSettingMEPMaterialSerie* serie) {
    if (!serie) {
        WarnRecordStore(L"MepTabulaUtil::WriteMEPMaterialSerie", L"newSerie为空");
        return false;
    }
    const IProjectSettingConnectionSerie* connectionSerie = serie->GetConnectionSerie();
    // Checked before anything is set: the file has no rollback. The warning is
    // the fitting codec's, which would refuse the same serie.
    if (connectionSerie && !CanStoreConnectionSerie(connectionSerie, L"MepTabulaUtil::write_connection_serie_att")) {
        return false;
    }
    TabulaSession tb = OpenRecordSession(L"MepTabulaUtil::WriteMEPMaterialSerie", dataPath, ddtPath, true, true);
    if (!tb) return false;

    // Kept for the change log, which needs the id the record is really stored under. For a serie
    // without id that is the fresh one, and GetId() would still return an empty text, as the serie
    // itself is not changed.
    const std::wstring id = record_id_of(serie->GetId());
    bool created = false;
    if (!PositionRecord(tb.get(), kSerieClass, id, created)) {
        tb.Close();
        return false;
    }

    bool written = tb->setWsz(kNameField, serie->GetName(), -1);
    // Each setter stands left of && so that it runs even when an earlier one failed. If the name
    // fails, written turns false and stays false, but the sizes and the rest are still set and
    // saved.
    written = tb->setFloat(kMinSizeField, static_cast<float>(serie->GetMinSize())) && written;
    written = tb->setFloat(kMaxSizeField, static_cast<float>(serie->GetMaxSize())) && written;
    written = tb->setShort(kMepTypeField, static_cast<short>(serie->GetMEPType())) && written;
    written = tb->setShort(kDisciplineField, static_cast<short>(serie->GetDisciplineId())) && written;
    // The time is stored as a double, which holds whole numbers exactly up to 2^53
    // (9007199254740992). The readers convert it back through CreateTimeFromDouble.
    written = tb->setDouble(kCreateTimeField, static_cast<double>(serie->GetCreateTime())) && written;
    written = tb->setShort(kJunctionTypeField, static_cast<short>(serie->GetJunctionType())) && written;
    // A part the serie no longer holds (or one without id, whose record the size
    // module writer keeps elsewhere) must not stay referred to.
    const IProjectSettingSizeModule* sizeModule = serie->GetSizeModule();
    // Only the reference is stored here, not the size module's record. The reader therefore gets a
    // module back only if a record with that id exists.
    if (sizeModule && !sizeModule->GetId().empty()) {
        written = tb->setWsz(kSizeModuleRefField, sizeModule->GetId(), -1) && written;
    } else {
        written = tb->removeAttribute(kSizeModuleRefField) && written;
    }
    // The part records' ids are settled first, so that the serie's record is
    // stored once, with its references, before the parts are written.
    std::wstring connectionSerieId;
    written = set_part_reference(tb.get(), kConnectionSerieRefField,
                                 connectionSerie ? std::optional(connectionSerie->GetId()) : std::nullopt,
                                 connectionSerieId) &&
              written;
    const IProjectSettingMEPMaterialSerieGroup* group = serie->GetSerieGroup();
    std::wstring groupId;
    written =
        set_part_reference(tb.get(), kGroupRefField, group ? std::optional(group->GetId()) : std::nullopt, groupId) &&
        written;
    // The last point at which the serie's record is current: the part writers below move the
    // session away. A new serie field has to be set above this line.
    const bool saved = tb->saveRec();

    // Parts are written only after the serie's record is stored, so a failed save does not leave
    // new part records that no serie refers to.
    if (saved && connectionSerie) {
        written = write_serie_connection_serie(tb.get(), connectionSerieId, connectionSerie) && written;
    }
    if (saved && group) written = write_serie_group(tb.get(), groupId, serie, group) && written;

    // Depends on saved alone: once the serie's record is stored the change is noted, even if a
    // field or a part failed and the method returns false. No separate entry is made here for the
    // parts.
    if (saved) {
        WriteLocalChangeStatus(dataPath, ddtPath, kSerieClass, id,
                               created ? LocalChangeStatus_Created : LocalChangeStatus_Edited, serie->GetMEPType(),
                               serie->GetDisciplineId());
    }
    // Closed in a statement of its own, because inside the && chain of the return an earlier false
    // would skip the call.
    const bool closed = tb.Close();
    return written && saved && closed;
}

// Stores a group in its own right, with its own type, discipline and create time.
// write_serie_group writes the same class of record but takes type and discipline from the serie,
// so for one id the later of the two writes decides those fields.
bool MepTabulaUtil::WriteMEPMaterialSerieGroup(std::wstring dataPath, std::wstring ddtPath,
                                               const IProjectSettingMEPMaterialSerieGroup* group) {
    if (!group) {
        WarnRecordStore(L"MepTabulaUtil::WriteMEPMaterialSerieGroup", L"newGroup为空");
        return false;
    }
    TabulaSession tb = OpenRecordSession(L"MepTabulaUtil::WriteMEPMaterialSerieGroup", dataPath, ddtPath, true, true);
    if (!tb) return false;

    // A group without id gets a fresh one on each call, so writing the same such group twice makes
    // two records.
    const std::wstring id = record_id_of(group->GetId());
    bool created = false;
    if (!PositionRecord(tb.get(), kGroupClass, id, created)) {
        tb.Close();
        return false;
    }
    bool written = tb->setWsz(kNameField, group->GetName(), -1);
    written = tb->setShort(kMepTypeField, static_cast<short>(group->GetMEPType())) && written;
    written = tb->setShort(kDisciplineField, static_cast<short>(group->GetDisciplineId())) && written;
    written = tb->setDouble(kCreateTimeField, static_cast<double>(group->GetCreateTime())) && written;
    const bool saved = tb->saveRec();
    if (saved) {
        WriteLocalChangeStatus(dataPath, ddtPath, kGroupClass, id,
                               created ? LocalChangeStatus_Created : LocalChangeStatus_Edited, group->GetMEPType(),
                               group->GetDisciplineId());
    }
    const bool closed = tb.Close();
    return written && saved && closed;
}

// Entry for callers that scan: it asks ReadSerieRecord to come back, so the session stands on the
// serie's record again afterwards.
bool MepTabulaUtil::read_mep_materialserie_att(CTabula* tb, std::wstring componentDbPath,
                                               tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>& serie) {
    return ReadSerieRecord(tb, componentDbPath, serie, true);
}

// Reads from the current record without moving the session. The name is mandatory and its absence
// gives false, but by then the serie already has the record's id, so a caller should drop the
// object on failure.
bool ReadSerieIdentity(CTabula* tb, IProjectSettingMEPMaterialSerie& serie) {
    std::wstring id;
    tb->getObjId(id);
    serie.SetId(id);
    std::wstring name;
    if (!tb->getWsz(kNameField, name, -1)) return false;
    serie.SetName(name);
    return true;
}

// Expects the session on a serie's record. It fails on a null argument, a missing name or a part
// object that cannot be created; a part whose record is missing or unreadable is just left out and
// the serie still counts as read. With comeBack false the session may end on the record of the
// last part found, which suits only callers that don't continue a scan.
bool ReadSerieRecord(CTabula* tb, const std::wstring& componentDbPath,
                     tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>& serie, bool comeBack) {
    if (!tb) {
        WarnRecordStore(L"MepTabulaUtil::read_mep_materialserie_att", L"tb为空");
        return false;
    }
    if (!serie) {
        WarnRecordStore(L"MepTabulaUtil::read_mep_materialserie_att", L"retMatSerie为空");
        return false;
    }
    if (!ReadSerieIdentity(tb, *serie)) return false;
    // Taken before any reference is followed, because it is the key for getting back to this
    // record.
    const std::wstring id = serie->GetId();

    float size = 0.0f;
    // From here on each field is optional: one missing in the record leaves the value the serie
    // already has. ReadMEPMaterialSerieList relies on this when it presets type and discipline.
    if (tb->getFloat(kMinSizeField, size)) serie->SetMinSize(size);
    if (tb->getFloat(kMaxSizeField, size)) serie->SetMaxSize(size);
    short mepType = 0;
    if (tb->getShort(kMepTypeField, mepType)) serie->SetMEPType(static_cast<DuvoProjectSettingMEPObjectType>(mepType));
    short discipline = 0;
    const bool hasDiscipline = tb->getShort(kDisciplineField, discipline);
    if (hasDiscipline) serie->SetDisciplineId(static_cast<MEPDisciplineId>(discipline));
    double createTime = 0.0;
    std::int64_t stored = 0;
    // Both steps must succeed: a stored number that CreateTimeFromDouble refuses leaves the create
    // time untouched.
    if (tb->getDouble(kCreateTimeField, createTime) && CreateTimeFromDouble(createTime, stored))
        serie->SetCreateTime(stored);
    short junction = 0;
    if (tb->getShort(kJunctionTypeField, junction))
        serie->SetJunctionType(static_cast<PreferredJunctionType>(junction));

    // All references first: following one moves the session off this record.
    std::wstring sizeModuleId, connectionSerieId, groupId;
    const bool hasSizeModule = tb->getWsz(kSizeModuleRefField, sizeModuleId, -1);
    const bool hasConnectionSerie = tb->getWsz(kConnectionSerieRefField, connectionSerieId, -1);
    const bool hasGroup = tb->getWsz(kGroupRefField, groupId, -1);

    // A failed fetch leaves the session where it was.
    bool moved = false;
    // Parts are fetched by class and id, so each fetch works from whatever record the previous
    // part left the session on.
    if (fetch_part(tb, kSizeModuleClass, hasSizeModule, sizeModuleId)) {
        moved = true;
        tesk::OwnerPtr<IProjectSettingSizeModule> module =
            factory() ? factory()->CreateSizeModule() : tesk::OwnerPtr<IProjectSettingSizeModule>();
        if (!module) return fail_back_to(tb, id, L"ptempSize为空");
        // The module gets the serie's type before its own record is read. If the serie's record
        // holds no type this is 0, the start value of mepType.
        module->SetMEPType(static_cast<DuvoProjectSettingMEPObjectType>(mepType));
        if (ReadSizeModuleRecord(tb, module, false)) serie->SetSizeModule(module);
    }
    if (fetch_part(tb, kConnectionSerieClass, hasConnectionSerie, connectionSerieId)) {
        moved = true;
        tesk::OwnerPtr<IProjectSettingConnectionSerie> connectionSerie =
            factory() ? factory()->CreateConnectionSerie() : tesk::OwnerPtr<IProjectSettingConnectionSerie>();
        if (!connectionSerie) return fail_back_to(tb, id, L"ptempConnSerie为空");
        // A connection serie that cannot be read is dropped without failing the serie. The session
        // has moved all the same, which is why moved is set before the read.
        if (MepTabulaUtil::read_connection_serie_att(tb, componentDbPath, connectionSerie)) {
            serie->SetConnectionSerie(connectionSerie);
        }
    }
    if (fetch_part(tb, kGroupClass, hasGroup, groupId)) {
        moved = true;
        tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> group =
            factory() ? factory()->CreateMEPMaterialSerieGroup()
                      : tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>();
        if (!group) return fail_back_to(tb, id, L"pGroup为空");
        // The reference text is the key the record was just fetched by, so it serves as the id
        // without asking the record.
        group->SetId(groupId);
        std::wstring groupName;
        // The name is optional here, unlike in read_serie_group_att: a group without a stored name
        // stays attached to its serie.
        if (tb->getWsz(kNameField, groupName, -1)) group->SetName(groupName);
        short value = 0;
        if (tb->getShort(kMepTypeField, value)) group->SetMEPType(static_cast<DuvoProjectSettingMEPObjectType>(value));
        if (tb->getShort(kDisciplineField, value)) group->SetDisciplineId(static_cast<MEPDisciplineId>(value));
        serie->SetSerieGroup(std::move(group));
    }
    // Back on this record, so a member scan goes on where it was.
    if (moved && comeBack) tb->fetchEqualRec(kSerieClass, id);
    return true;
}

// Reads a group from the current record and follows no references, so the session does not move
// and a scan can go on directly. Without a name it returns false, with the id already set on the
// group.
bool MepTabulaUtil::read_serie_group_att(CTabula* tb, tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>& group) {
    if (!tb) {
        WarnRecordStore(L"MepTabulaUtil::read_serie_group_att", L"tb为空");
        return false;
    }
    if (!group) {
        WarnRecordStore(L"MepTabulaUtil::read_serie_group_att", L"retMatSerie为空");
        return false;
    }
    std::wstring id;
    tb->getObjId(id);
    group->SetId(id);
    std::wstring name;
    if (!tb->getWsz(kNameField, name, -1)) return false;
    group->SetName(name);
    short value = 0;
    if (tb->getShort(kMepTypeField, value)) group->SetMEPType(static_cast<DuvoProjectSettingMEPObjectType>(value));
    if (tb->getShort(kDisciplineField, value)) group->SetDisciplineId(static_cast<MEPDisciplineId>(value));
    double createTime = 0.0;
    std::int64_t stored = 0;
    if (tb->getDouble(kCreateTimeField, createTime) && CreateTimeFromDouble(createTime, stored))
        group->SetCreateTime(stored);
    return true;
}

// serie is emptied first and filled only from a complete read, so it is empty after any failure,
// and the result just tells whether it holds something. An unknown id gives false without a
// warning here.
bool MepTabulaUtil::ReadMEPMaterialSerie(std::wstring dataPath, std::wstring ddtPath, std::wstring componentDbPath,
                                         std::wstring serieId, tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>& serie) {
    serie.reset();
    TabulaSession tb = OpenRecordSession(L"MepTabulaUtil::ReadMEPMaterialSerie", dataPath, ddtPath, false, false);
    if (!tb) return false;
    if (tb->fetchEqualRec(kSerieClass, serieId)) {
        tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> read =
            factory() ? factory()->CreateMEPMaterialSerie() : tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>();
        if (!read) {
            WarnRecordStore(L"MepTabulaUtil::ReadMEPMaterialSerie", L"pTemSerie为空");
            tb.Close();
            return false;
        }
        // Read into a local first, so that a half-filled serie never reaches the caller.
        if (read_mep_materialserie_att(tb.get(), componentDbPath, read)) serie = std::move(read);
    }
    tb.Close();
    return static_cast<bool>(serie);
}

// Appends to series without clearing it. No match is still a success; false means that the session
// did not open or a serie object could not be created, and in the second case the series read so
// far stay in the list.
bool MepTabulaUtil::ReadMEPMaterialSerieList(std::wstring dataPath, std::wstring ddtPath, std::wstring componentDbPath,
                                             DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline,
                                             std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>>& series) {
    TabulaSession tb = OpenRecordSession(L"MepTabulaUtil::ReadMEPMaterialSerieList", dataPath, ddtPath, false, false);
    if (!tb) return false;
    tb->setFilter(kMepTypeField, "=", type);
    tb->setFilter(kDisciplineField, "=", discipline);
    // fetchNextMember() goes on from the current record, so the reader in the loop has to return
    // to the serie's record after visiting its parts.
    for (bool more = tb->fetchFirstMember(kSerieClass); more; more = tb->fetchNextMember()) {
        tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie =
            factory() ? factory()->CreateMEPMaterialSerie() : tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>();
        if (!serie) {
            WarnRecordStore(L"MepTabulaUtil::ReadMEPMaterialSerieList", L"pTemSerie为空");
            tb.Close();
            return false;
        }
        // Preset with the filter values; the reader overwrites them only with what the record
        // holds.
        serie->SetMEPType(type);
        serie->SetDisciplineId(discipline);
        // A record that fails to read, for instance one without a name, is skipped and the scan
        // goes on.
        if (read_mep_materialserie_att(tb.get(), componentDbPath, serie)) series.push_back(std::move(serie));
    }
    tb.Close();
    return true;
}

// Works like the serie list: appends, and counts no match as success. Type and discipline are not
// preset, because the filters match on these very fields and read_serie_group_att reads them from
// the record.
bool MepTabulaUtil::ReadMEPMaterialSerieGroupList(
    std::wstring dataPath, std::wstring ddtPath, DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline,
    std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>>& groups) {
    TabulaSession tb =
        OpenRecordSession(L"MepTabulaUtil::ReadMEPMaterialSerieGroupList", dataPath, ddtPath, false, false);
    if (!tb) return false;
    tb->setFilter(kMepTypeField, "=", type);
    tb->setFilter(kDisciplineField, "=", discipline);
    for (bool more = tb->fetchFirstMember(kGroupClass); more; more = tb->fetchNextMember()) {
        tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> group =
            factory() ? factory()->CreateMEPMaterialSerieGroup()
                      : tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>();
        if (!group) {
            WarnRecordStore(L"MepTabulaUtil::ReadMEPMaterialSerieGroupList", L"pGroup为空");
            tb.Close();
            return false;
        }
        if (read_serie_group_att(tb.get(), group)) groups.push_back(std::move(group));
    }
    tb.Close();
    return true;
}

bool MepTabulaUtil::DeleteMEPMaterialSerieList(std::wstring dataPath, std::wstring ddtPath,
                                               std::vector<const IProjectSettingMEPMaterialSerie*> series) {
    return DeleteLoggedRecords(kDeleteSeries, dataPath, ddtPath, series);
}

bool MepTabulaUtil::DeleteMEPMaterialSerieGroupList(std::wstring dataPath, std::wstring ddtPath,
                                                    std::vector<const IProjectSettingMEPMaterialSerieGroup*> groups) {
    return DeleteLoggedRecords(kDeleteGroups, dataPath, ddtPath, groups);
}

// Looks through the system types of the serie's type and discipline and stops at the first one
// that lists the serie's id, so referrerName names one referrer even if there are more. False also
// covers a null serie and a session that did not open, so it does not by itself prove that the
// serie is unreferred.
bool MepTabulaUtil::IsTheMEPMaterialSeireReferred(std::wstring dataPath, std::wstring ddtPath,
                                                  const IProjectSettingMEPMaterialSerie* serie,
                                                  std::wstring& referrerName) {
    referrerName.clear();
    if (!serie) {
        WarnRecordStore(L"MepTabulaUtil::IsTheMEPMaterialSeireReferred", L"pSerie为空");
        return false;
    }
    const DuvoProjectSettingMEPObjectType type = serie->GetMEPType();
    // Other types are answered with false before the file is opened.
    if (type != MEPObjectType_Pipe && type != MEPObjectType_Duct) return false;
    TabulaSession tb =
        OpenRecordSession(L"MepTabulaUtil::IsTheMEPMaterialSeireReferred", dataPath, ddtPath, true, false);
    if (!tb) return false;
    // Filters left from earlier use would narrow the scan and could hide a referrer.
    tb->resetFilters();
    tb->setFilter(kDisciplineField, "=", serie->GetDisciplineId());
    tb->setFilter(kMepTypeField, "=", type);
    const std::wstring serieId = serie->GetId();
    for (bool more = tb->fetchFirstMember(kSystemTypeClass); more; more = tb->fetchNextMember()) {
        std::wstring systemTypeId;
        if (!tb->getObjId(systemTypeId)) continue;
        CWszArray serieIds;
        if (!tb->getWszArray(kSystemTypeSeriesField, serieIds, 100, -1)) continue;
        // find() gives a negative value when the id is not in the list; index 0 is a hit.
        if (serieIds.isEmpty() || serieIds.find(serieId) < 0) continue;
        // The result of this read is not part of the answer: a system type without a name still
        // counts as a referrer, so callers must go by the return value and not by whether
        // referrerName is empty.
        tb->getWsz(kNameField, referrerName, -1);
        tb.Close();
        return true;
    }
    tb.Close();
    return false;
}

}  // namespace duvo
