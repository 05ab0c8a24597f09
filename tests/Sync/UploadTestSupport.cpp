/*
 * Seeds a settings file with a small, predictable family of MEP settings, deletes them again,
 * starts the upload and reads back the change-status log. Writes, deletes and uploads all receive
 * the same data and definition paths, and the log path is derived from the data path, so these
 * calls meet on one pair of files. The signed-in user, environment, product version and
 * collaboration settings are shared by the whole process, which is why the constructor and
 * destructor touch them around each test. A usual test configures a host, writes settings, may
 * forget the log and write again, then uploads and compares the log.
 */
#include "UploadTestSupport.h"

#include <filesystem>
#include <fstream>

#include "../Cloud/CloudSettingSeeds.h"
#include "ChangeStatusLog.h"
#include "CollaborationProjectSettingForPS.h"
#include "DataSetFilePath.h"
#include "DuvoUserSessionUtils.h"
#include "DuvoVersionUtils.h"
#include "MepTabulaUtil.h"
#include "Tabula.h"
#include "tesk/FileUtility.h"
#include "tesk/StringUtil.h"

namespace duvo::test {

// The suffixes are spelled out again in WriteSettings and DeleteSettings, so a setting added here
// has to be added there too. With prefix "a-" the result runs from "a-st-p" to "a-g-p", in the
// order of the list.
std::vector<std::wstring> SettingIds(const std::wstring& prefix) {
    std::vector<std::wstring> ids;
    for (const wchar_t* id : {L"st-p", L"st-d", L"st-e", L"ms-p", L"ms-d", L"sm-p", L"m-p", L"g-p"})
        ids.push_back(prefix + id);
    return ids;
}

// m_dir is declared before m_dataPath in the class, so the temp folder exists when its file path
// is asked for; swapping the declarations would use an unconstructed folder.
UploadTest::UploadTest() : m_dataPath(m_dir.WFile("settings.zset")), m_ddtPath(duvo::DataSetFilePath::DUVODDTFilePath) {
    DuvoUserSessionUtils::SetSignedInUser(L"user-5d1c", L"tok-Qx81-secret");
    DuvoZalConfigUtil::SetCurrentEnv(L"");
    DuvoVersionUtils::SetProductVersion(L"2.4.0");
    // The utility object is shared between tests, so ids collected by an earlier test in this
    // process are dropped before this one starts.
    MepTabulaUtil::Get().m_recoverSystemTypeRecordIds.clear();
}

// The body runs before the members are destroyed, so the temp folder is still there while the
// shared state is reset.
UploadTest::~UploadTest() {
    CollaborationProjectSettingForPS::Unconfigure();
    MepTabulaUtil::Get().m_recoverSystemTypeRecordIds.clear();
}

void UploadTest::Configure(const std::wstring& host, const std::wstring& projectId) {
    CollaborationProjectSettingForPS::Configure({host, 30, projectId, L"ds-1"});
}

std::wstring UploadTest::StatusPath() const {
    return LocalChangeStatusPath(m_dataPath);
}

// ASSERT_TRUE needs a void function and returns from this helper alone; the calling test runs on
// after a failure unless it checks for one.
void UploadTest::WriteSystemType(const std::wstring& id, const std::wstring& name) const {
    // The time is one more than the one WriteSettings uses, so rewriting an id from that family
    // gives it a later time.
    auto systemType = SystemType(id, name, MEPObjectType_Pipe, MEPDiscipline_Plumbing, 1700000000001);
    ASSERT_TRUE(MepTabulaUtil::WriteSystemType(m_dataPath, m_ddtPath, systemType.get()));
}

// Prefix "a-" and suffix "-v2" give the id "a-st-p" the name "a-st-p-v2". Calling again with the
// same prefix and another suffix therefore changes names while the ids stay put, which is how a
// test makes edits rather than additions.
void UploadTest::WriteSettings(const std::wstring& prefix, const std::wstring& nameSuffix) const {
    const auto name = [&](const wchar_t* id) { return prefix + id + nameSuffix; };
    const std::int64_t time = 1700000000000;
    auto plumbing = SystemType(prefix + L"st-p", name(L"st-p"), MEPObjectType_Pipe, MEPDiscipline_Plumbing, time);
    auto duct = SystemType(prefix + L"st-d", name(L"st-d"), MEPObjectType_Duct, MEPDiscipline_HVAC, time);
    auto electrical =
        SystemType(prefix + L"st-e", name(L"st-e"), MEPObjectType_ElectricalSystemType, MEPDiscipline_Electrical, time);
    // The loop borrows raw pointers; the owners above stay alive until the function returns.
    for (const auto* systemType : {plumbing.get(), duct.get(), electrical.get()})
        ASSERT_TRUE(MepTabulaUtil::WriteSystemType(m_dataPath, m_ddtPath, systemType));
    auto pipeSerie = Serie(prefix + L"ms-p", name(L"ms-p"), MEPObjectType_Pipe, MEPDiscipline_Plumbing, time);
    auto ductSerie = Serie(prefix + L"ms-d", name(L"ms-d"), MEPObjectType_Duct, MEPDiscipline_HVAC, time);
    for (const auto* serie : {pipeSerie.get(), ductSerie.get()})
        ASSERT_TRUE(MepTabulaUtil::WriteMEPMaterialSerie(m_dataPath, m_ddtPath, serie));
    auto module = SizeModule(prefix + L"sm-p", name(L"sm-p"), MEPObjectType_Pipe, MEPDiscipline_Plumbing, time);
    ASSERT_TRUE(MepTabulaUtil::WriteSizeModule(m_dataPath, m_ddtPath, module.get()));
    auto material = Material(prefix + L"m-p", name(L"m-p"), MEPObjectType_Pipe, MEPDiscipline_Plumbing, time);
    ASSERT_TRUE(MepTabulaUtil::WriteMaterial(m_dataPath, m_ddtPath, material.get()));
    auto group = SerieGroup(prefix + L"g-p", name(L"g-p"), MEPObjectType_Pipe, MEPDiscipline_Plumbing, time);
    ASSERT_TRUE(MepTabulaUtil::WriteMEPMaterialSerieGroup(m_dataPath, m_ddtPath, group.get()));
}

// The objects repeat the ids, object types and disciplines of WriteSettings but have empty names
// and no explicit time. Keep the three in step with that method when either changes.
void UploadTest::DeleteSettings(const std::wstring& prefix) const {
    auto plumbing = SystemType(prefix + L"st-p", L"", MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    auto duct = SystemType(prefix + L"st-d", L"", MEPObjectType_Duct, MEPDiscipline_HVAC);
    auto electrical = SystemType(prefix + L"st-e", L"", MEPObjectType_ElectricalSystemType, MEPDiscipline_Electrical);
    ASSERT_TRUE(
        MepTabulaUtil::DeleteSystemTypeList(m_dataPath, m_ddtPath, {plumbing.get(), duct.get(), electrical.get()}));
    auto pipeSerie = Serie(prefix + L"ms-p", L"", MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    auto ductSerie = Serie(prefix + L"ms-d", L"", MEPObjectType_Duct, MEPDiscipline_HVAC);
    ASSERT_TRUE(MepTabulaUtil::DeleteMEPMaterialSerieList(m_dataPath, m_ddtPath, {pipeSerie.get(), ductSerie.get()}));
    auto module = SizeModule(prefix + L"sm-p", L"", MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    ASSERT_TRUE(MepTabulaUtil::DeleteSizeModuleList(m_dataPath, m_ddtPath, {module.get()}));
    auto material = Material(prefix + L"m-p", L"", MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    ASSERT_TRUE(MepTabulaUtil::DeleteMaterialList(m_dataPath, m_ddtPath, {material.get()}));
    auto group = SerieGroup(prefix + L"g-p", L"", MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    ASSERT_TRUE(MepTabulaUtil::DeleteMEPMaterialSerieGroupList(m_dataPath, m_ddtPath, {group.get()}));
}

// Removing a log that does not exist is no error, so this may be called before anything was
// written; other file system failures throw.
void UploadTest::ForgetLog() const {
    std::filesystem::remove(tesk::ToFsPath(StatusPath()));
}

LogEntries UploadTest::Log() const {
    LogEntries entries;
    CTabula log;
    // The log is opened without creating it, and a failed open gives an empty map instead of a
    // test failure.
    if (!log.openDatabase(m_ddtPath, StatusPath(), false)) return entries;
    // Entries are gathered class by class, so a record of a class outside this list does not
    // appear in the result.
    for (const char* classCode : {"SYS", "SMS", "PSI", "MTS", "MSG"}) {
        for (bool more = log.fetchFirstMember(classCode); more; more = log.fetchNextMember()) {
            std::wstring id;
            // Declared inside the loop, so a value from the previous record cannot carry over.
            short status = 0;
            log.getObjId(id);
            log.getShort(ChangeStatusRecord::StatusField, status);
            // The class code is part of the key, so the same id in two classes gives two entries.
            entries[{classCode, id}] = status;
        }
    }
    log.closeDatabase();
    return entries;
}

// A missing file gives an empty string, the same as an empty file, because the error_code overload
// reports the failure without throwing.
std::string UploadTest::FileBytes(const std::wstring& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(tesk::ToFsPath(path), error);
    if (error) return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::ifstream(tesk::ToFsPath(path), std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
    return bytes;
}

bool UploadTest::Upload(bool stampTime, tesk::IProgressReporter* reporter) const {
    return MepTabulaUtil::Get().SendModifiedDataToCloud(stampTime, reporter, m_dataPath, m_ddtPath, L"");
}

// Differs from a plain Upload() in the last argument alone: no time stamping and no progress
// reporter here either.
bool UploadTest::UploadByTable() const {
    return MepTabulaUtil::Get().SendModifiedDataToCloud(false, nullptr, m_dataPath, m_ddtPath, L"", true);
}

// Accepts both list shapes: {"T": [{"ID": "x"}, "y"]} gives {"T": ["x", "y"]}. A table with an
// empty array gets no entry, since the map is touched only when a row is added. An object row
// without "ID" throws.
std::map<std::string, std::vector<std::string>> IdsByTable(const web::json::value& list) {
    std::map<std::string, std::vector<std::string>> ids;
    for (const auto& [table, rows] : list.as_object()) {
        for (const web::json::value& row : rows.as_array())
            ids[table].push_back(row.is_string() ? row.as_string() : row.at("ID").as_string());
    }
    return ids;
}

}  // namespace duvo::test
