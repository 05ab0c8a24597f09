// Circuit template records ("CRT"): one record per template, referring to its
// system type ("SYS"), wire type ("PSI") and conduit type ("SMS") by id. They are
// never noted in the change-status log; every write and deletion goes to the
// cloud at once.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "CircuitTemplateFields.h"
#include "CollaborationProjectSettingForPS.h"
#include "DuvoProjectSettingCircuitTemplate.h"
#include "IDuvoProjectSettingCircuitTemplate.h"
#include "MepProjectSettingHttpUtility.h"
#include "MepTabulaUtil.h"
#include "RecordKindHelpers.h"
#include "tesk/NotificationUtils.h"
#include "tesk/UniIdentity.h"

namespace duvo {
namespace {

constexpr const char* kSystemTypeClass = "SYS";
constexpr const char* kSizeModuleClass = "PSI";
constexpr const char* kSerieClass = "SMS";

// The name of a referenced system type, size module or serie.
constexpr short kReferencedName = 1601;

constexpr RecordDeleteKind kDeleteCircuitTemplates{kCircuitTemplateClass, L"MepTabulaUtil::DeleteCircuitTemplateList",
                                                   L"circuitTemplateList[i]为空", L"deleteRec失败"};

// These texts report the cloud transfer only. A failure in the local file shows in the debug
// warnings and the return value.
constexpr wchar_t kWriteSent[] = L"修改回路模板成功！";
constexpr wchar_t kWriteNotSent[] = L"修改回路模板失败！";
constexpr wchar_t kDeleteSent[] = L"删除回路模板成功！";
constexpr wchar_t kDeleteNotSent[] = L"删除回路模板失败！";

// Enumerations and ints are stored as their low 16 bits.
short Low16(int value) {
    // Values outside -32768 to 32767 do not survive the storage: 40000 is read back as -25536.
    return static_cast<short>(value);
}

bool SetCircuitTemplateFields(CTabula* tb, const IDuvoProjectSettingCircuitTemplate& circuitTemplate) {
    namespace F = CircuitTemplateField;
    bool done = tb->setShort(F::SystemClassification, Low16(circuitTemplate.GetSystemClassification()));
    // The setter stands left of && here and below so that it runs even after an earlier one has
    // failed. With done first, one failure would leave all later fields unwritten.
    done = tb->setWsz(F::SystemTypeId, circuitTemplate.GetSystemTypeId(), -1) && done;
    for (int i = 0; i < 3; ++i)
        done = tb->setWsz(F::SwitchComponentId[i], circuitTemplate.GetSwitchComponentId(i), -1) && done;
    for (int i = 0; i < 3; ++i)
        done = tb->setWsz(F::SwitchComponentTypeName[i], circuitTemplate.GetSwitchComponentTypeName(i), -1) && done;
    done = tb->setShort(F::Phase, Low16(circuitTemplate.GetPhase())) && done;
    done = tb->setWsz(F::FireProtectionMaterial, circuitTemplate.GetFireProtectionMaterial(), -1) && done;
    done = tb->setWsz(F::WireTypeId, circuitTemplate.GetWireTypeId(), -1) && done;
    done = tb->setWsz(F::WireSpec, circuitTemplate.GetWireSpec(), -1) && done;
    done = tb->setWsz(F::WireCount, circuitTemplate.GetWireCount(), -1) && done;
    done = tb->setWsz(F::ConduitTypeId, circuitTemplate.GetConduitTypeId(), -1) && done;
    done = tb->setShort(F::ConduitSizeDn, circuitTemplate.GetConduitSizeDn()) && done;
    done = tb->setShort(F::IsApply, Low16(circuitTemplate.GetIsApply())) && done;
    done = tb->setWsz(F::LayingMode, circuitTemplate.GetLayingMode(), -1) && done;
    return done;
}

// A copy of every value of the template, under another id.
tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate> CopyUnderId(const IDuvoProjectSettingCircuitTemplate& source,
                                                               std::wstring id) {
    tesk::OwnerPtr<DuvoProjectSettingCircuitTemplate> copy = DuvoProjectSettingCircuitTemplate::Create();
    // Each value is carried over by hand, so one added to the template must be added here too, or
    // templates written without an id would lose it.
    copy->SetId(id);
    copy->SetIsApply(source.GetIsApply());
    std::wstring text = source.GetSystemTypeId();
    copy->SetSystemTypeId(text);
    text = source.GetSystemTypeName();
    // This name, like the wire type name, the conduit type name and the switch component type ids,
    // is not among the fields SetCircuitTemplateFields stores. It is copied all the same because
    // the copy also stands in for the original in the upload.
    copy->SetSystemTypeName(text);
    copy->SetSystemClassification(source.GetSystemClassification());
    for (int i = 0; i < 3; ++i) {
        copy->SetSwitchComponentTypeId(i, source.GetSwitchComponentTypeId(i));
        copy->SetSwitchComponentId(i, source.GetSwitchComponentId(i));
        copy->SetSwitchComponentTypeName(i, source.GetSwitchComponentTypeName(i));
    }
    copy->SetPhase(source.GetPhase());
    text = source.GetFireProtectionMaterial();
    copy->SetFireProtectionnMaterial(text);
    text = source.GetWireTypeId();
    copy->SetWireTypeId(text);
    text = source.GetWireTypeName();
    copy->SetWireTypeName(text);
    text = source.GetWireSpec();
    copy->SetWireSpec(text);
    copy->SetWireCount(source.GetWireCount());
    text = source.GetConduitTypeId();
    copy->SetConduitTypeId(text);
    text = source.GetConduitTypeName();
    copy->SetConduitTypeName(text);
    std::int16_t sizeDn = source.GetConduitSizeDn();
    copy->SetConduitSizeDn(sizeDn);
    text = source.GetLayingMode();
    copy->SetLayingMode(text);
    return copy;
}

// The name field of the referenced record, when it exists and has one; the
// session then goes back to the template's record, so a caller's scan goes on.
bool ReadReferencedName(CTabula* tb, const char* classCode, const std::wstring& id, const std::wstring& ownId,
                        std::wstring& name) {
    const bool found = tb->fetchEqualRec(classCode, id) && tb->getWsz(kReferencedName, name, 1);
    // Done whether or not the name was found, since the look-up may have moved the session.
    // Otherwise the fields read_circuit_template_att reads next could come from the referenced
    // record.
    tb->fetchEqualRec(kCircuitTemplateClass, ownId);
    return found;
}

// The working project of the collaboration settings; false when there are none.
bool WorkingProjectId(const wchar_t* function, std::wstring& projectId) {
    CollaborationProjectSettingForPS* settings = CollaborationProjectSettingForPS::Instance();
    if (!settings) {
        WarnRecordStore(function, L"pProjectSetting为空");
        return false;
    }
    // An empty id still counts as success: the callers then skip the upload and return the local
    // result, whereas false makes them fail.
    projectId = settings->GetWorkingProjectId();
    return true;
}

// Tells the user whether the cloud took the change; answers the same.
bool NotifyCloudOutcome(bool sent, const wchar_t* success, const wchar_t* failure) {
    tesk::NotificationUtils::PostNotification(sent ? 0 : 2, sent ? success : failure, {});
    return sent;
}

}  // namespace

// Stores all templates in one session, commits them by closing it, and only then sends the new and
// the edited ones to the cloud as two lists. True means that each non-null template was stored and
// that the cloud took whatever was sent. Null entries are skipped with a warning and do not turn
// the result false.
bool MepTabulaUtil::WriteCircuitTemplateList(std::wstring dataPath, std::wstring ddtPath,
                                             std::vector<const IDuvoProjectSettingCircuitTemplate*> templates) {
    constexpr const wchar_t* kFunction = L"MepTabulaUtil::WriteCircuitTemplateList";
    TabulaSession tb = OpenRecordSession(kFunction, dataPath, ddtPath, true, true);
    if (!tb) return false;

    // Templates given without an id are stored and sent as copies under a fresh one.
    std::vector<tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate>> copies;
    // Both lists hold plain pointers to the caller's templates or into copies, so copies must
    // outlive the sending below. Growth of copies moves its handles, not the objects they point
    // to.
    std::vector<const IDuvoProjectSettingCircuitTemplate*> created;
    std::vector<const IDuvoProjectSettingCircuitTemplate*> edited;
    bool allStored = true;
    for (const IDuvoProjectSettingCircuitTemplate* circuitTemplate : templates) {
        if (!circuitTemplate) {
            WarnRecordStore(kFunction, L"circuitTemplate为空");
            continue;
        }
        const IDuvoProjectSettingCircuitTemplate* stored = circuitTemplate;
        // The caller's object keeps its empty id and is not told the new one, so writing the same
        // object twice stores two records.
        if (circuitTemplate->GetId().empty()) {
            copies.push_back(CopyUnderId(*circuitTemplate, tesk::NewIdText()));
            stored = copies.back().get();
        }
        bool isNew = false;
        // The session has to stand on the template's own record before any field is set. The isNew
        // answer later decides whether the template is sent as created or as edited.
        if (!PositionRecord(tb.get(), kCircuitTemplateClass, stored->GetId(), isNew)) {
            WarnRecordStore(kFunction, L"记录定位失败");
            allStored = false;
            continue;
        }
        const bool fieldsSet = SetCircuitTemplateFields(tb.get(), *stored);
        // saveRec stands left of the || so that it is called even when a field could not be set.
        // Either failure keeps the template out of both upload lists, while the loop goes on with
        // the others.
        if (!tb->saveRec() || !fieldsSet) {
            WarnRecordStore(kFunction, L"saveRec失败");
            allStored = false;
            continue;
        }
        (isNew ? created : edited).push_back(stored);
    }
    // A failed commit stored nothing, so nothing may reach the cloud.
    if (!tb.Close()) {
        WarnRecordStore(kFunction, L"closeDatabase失败");
        return false;
    }

    std::wstring projectId;
    // The records are committed by now, so a false result from here on does not mean that nothing
    // was stored.
    if (!WorkingProjectId(kFunction, projectId)) return false;
    // Without a project or a stored template there is nothing to send: the user gets no
    // notification and the result speaks for the local file alone.
    if (projectId.empty() || (created.empty() && edited.empty())) return allStored;

    const DuvoProjectSettingHttpUtility* client = DuvoProjectSettingHttpUtility::GetInstance();
    bool sent = true;
    if (!created.empty()) sent = client->SendCreatedCircuitTemplateList(projectId, created) && sent;
    // The call stands left of && so that the edited templates go out even when sending the created
    // ones failed. One notification then covers both.
    if (!edited.empty()) sent = client->SendEditedCircuitTemplateList(projectId, edited) && sent;
    // The user is told about the upload even when a template was not stored. If one of three fails
    // locally and the other two are sent, the success text appears and the caller still gets
    // false.
    return NotifyCloudOutcome(sent, kWriteSent, kWriteNotSent) && allStored;
}

// Appends to out without clearing it, and the result only tells whether out holds anything at the
// end. A file without templates therefore gives false just as a failed opening does, and a vector
// that already had entries gives true once the file is open.
bool MepTabulaUtil::ReadCircuitTemplateList(std::wstring dataPath, std::wstring ddtPath,
                                            std::vector<tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate>>& out) {
    constexpr const wchar_t* kFunction = L"MepTabulaUtil::ReadCircuitTemplateList";
    TabulaSession tb = OpenRecordSession(kFunction, dataPath, ddtPath, false, false);
    if (!tb) return false;

    tb->resetFilters();
    // The scan steps on from the session's current record, so the body must leave the session on
    // the template it was given.
    for (bool more = tb->fetchFirstMember(kCircuitTemplateClass); more; more = tb->fetchNextMember()) {
        tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate> circuitTemplate =
            IDuvoProjectSettingCircuitTemplate::Create();
        if (!circuitTemplate) {
            WarnRecordStore(kFunction, L"pTempTemplate为空");
            continue;
        }
        // With a session and a target at hand the read does not fail, so a record that lacks some
        // fields still yields a template.
        if (read_circuit_template_att(tb.get(), circuitTemplate)) out.push_back(std::move(circuitTemplate));
    }
    // The scan wrote nothing, so the outcome of closing has no bearing on the result.
    tb.Close();
    return !out.empty();
}

// Fills target from the record the session stands on. Each setter is called only when its field
// could be read, so a missing field leaves the target's value as it was and the result is still
// true; false is returned only for a null session or an empty target.
bool MepTabulaUtil::read_circuit_template_att(CTabula* tb, tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate>& target) {
    constexpr const wchar_t* kFunction = L"MepTabulaUtil::read_circuit_template_att";
    namespace F = CircuitTemplateField;
    if (!tb) {
        WarnRecordStore(kFunction, L"tb为空");
        return false;
    }
    if (!target) {
        WarnRecordStore(kFunction, L"retTemplate为空");
        return false;
    }
    std::wstring ownId;
    const bool hasOwnId = tb->getObjId(ownId);
    if (hasOwnId) target->SetId(ownId);

    short value = 0;
    std::wstring text;
    // A name is looked up only when the session can come back to this record.
    const auto referencedName = [&](const char* classCode, const std::wstring& id, std::wstring& name) {
        return hasOwnId && ReadReferencedName(tb, classCode, id, ownId, name);
    };

    if (tb->getShort(F::SystemClassification, value))
        target->SetSystemClassification(static_cast<MEPSystemClassification>(value));
    if (tb->getWsz(F::SystemTypeId, text, 1)) {
        target->SetSystemTypeId(text);
        std::wstring name;
        // The template's record holds only the id; the name comes from the referenced record, so a
        // renamed system type shows its new name at the next read. When that record is gone, the
        // id is kept and the name is not set. The wire and conduit types below work the same way.
        if (referencedName(kSystemTypeClass, text, name)) target->SetSystemTypeName(name);
    }
    for (int i = 0; i < 3; ++i)
        if (tb->getWsz(F::SwitchComponentId[i], text, 1)) target->SetSwitchComponentId(i, text);
    // Unlike the three referenced names, these are stored in the template's own record and need no
    // look-up.
    for (int i = 0; i < 3; ++i)
        if (tb->getWsz(F::SwitchComponentTypeName[i], text, 1)) target->SetSwitchComponentTypeName(i, text);
    if (tb->getShort(F::IsApply, value)) target->SetIsApply(value);
    if (tb->getShort(F::Phase, value)) target->SetPhase(static_cast<Phase>(value));
    if (tb->getWsz(F::FireProtectionMaterial, text, -1)) target->SetFireProtectionnMaterial(text);
    if (tb->getWsz(F::WireTypeId, text, 1)) {
        target->SetWireTypeId(text);
        std::wstring name;
        if (referencedName(kSizeModuleClass, text, name)) target->SetWireTypeName(name);
    }
    if (tb->getWsz(F::WireSpec, text, 1)) target->SetWireSpec(text);
    if (tb->getWsz(F::LayingMode, text, -1)) target->SetLayingMode(text);
    if (tb->getWsz(F::WireCount, text, -1)) target->SetWireCount(text);
    if (tb->getWsz(F::ConduitTypeId, text, 1)) {
        target->SetConduitTypeId(text);
        std::wstring name;
        if (referencedName(kSerieClass, text, name)) target->SetConduitTypeName(name);
    }
    // Read after the conduit type look-up, so it relies on ReadReferencedName having put the
    // session back on the template's record.
    if (tb->getShort(F::ConduitSizeDn, value)) {
        std::int16_t sizeDn = value;
        target->SetConduitSizeDn(sizeDn);
    }
    return true;
}

// Deletes the records in one session, commits by closing it, and then tells the cloud which ids
// are gone. As with writing, the local file comes first and is not rolled back when the sending
// fails.
bool MepTabulaUtil::DeleteCircuitTemplateList(std::wstring dataPath, std::wstring ddtPath,
                                              std::vector<const IDuvoProjectSettingCircuitTemplate*> templates) {
    const wchar_t* const kFunction = kDeleteCircuitTemplates.function;
    // A deletion never makes a settings file that was not there.
    TabulaSession tb = OpenRecordSession(kFunction, dataPath, ddtPath, true, false);
    if (!tb) return false;

    // Filled by the second callback below. Only the ids passed to it are sent, so a template that
    // was not reported as deleted is not removed from the cloud either.
    std::vector<std::wstring> removedIds;
    const bool allDeleted = DeleteRecordsInSession(
        tb.get(), kDeleteCircuitTemplates, templates,
        [](CTabula*, const IDuvoProjectSettingCircuitTemplate&, const std::wstring&) { return true; },
        [&removedIds](const IDuvoProjectSettingCircuitTemplate&, const std::wstring& id) { removedIds.push_back(id); });
    // A failed commit removed nothing, so the cloud must keep the templates.
    if (!tb.Close()) {
        WarnRecordStore(kFunction, L"closeDatabase失败");
        return false;
    }

    std::wstring projectId;
    if (!WorkingProjectId(kFunction, projectId)) return false;
    // When no id was collected, nothing is sent or shown to the user, and the result is that of
    // the local deletion.
    if (projectId.empty() || removedIds.empty()) return allDeleted;

    const DuvoProjectSettingHttpUtility* client = DuvoProjectSettingHttpUtility::GetInstance();
    const bool sent = client->SendRemovedDataList(projectId, removedIds, client->GetCircuitTemplateTableName());
    // False can also mean that only the cloud refused: the local records are already gone then,
    // and calling again with the same templates would not find them.
    return NotifyCloudOutcome(sent, kDeleteSent, kDeleteNotSent) && allDeleted;
}

}  // namespace duvo
