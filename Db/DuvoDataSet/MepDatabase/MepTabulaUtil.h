#pragma once
// The record store: one process-wide utility whose record operations each open
// their own connection to a settings record file, do their work and close it.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DataSetBalancingMethod.h"
#include "DataSetInsulationSerie.h"
#include "DataSetSizingMethod.h"
#include "DuvoDataSetEnums.h"
#include "DuvoDataSetForward.h"
#include "RecordList.h"
#include "Tabula.h"
#include "tesk/OwnerPtr.h"

namespace web::json {
class value;
}  // namespace web::json

namespace duvo {

// Converts the zero-terminated wide text into buffer in the ANSI code page, never
// more than size - 1 bytes plus the terminator; a text that does not fit is cut
// at a character boundary (with a debug warning). Bytes after the terminator are
// left as they were. Returns buffer.
char* WideToAnsi(const wchar_t* text, char* buffer, int size);

// The current local time (whole seconds) as "%Y/%m/%d %T"; the out-parameters
// receive the parts of the same moment.
std::wstring GetCurrentTimeText(int& year, int& month, int& day, int& hour, int& minute, int& second);

// The record store's time text for the given parts, "%Y/%m/%d %T" style.
std::wstring FormatRecordTimeText(int year, int month, int day, int hour, int minute, int second);

// The guard of one record session: it commits only when told. Close() commits
// and answers false when the commit failed or a session joined with this one
// was abandoned (then nothing of the shared transaction is stored); Abandon()
// rolls back; a session still open when the guard goes (an early return, an
// exception) is rolled back like a killed process's. Sessions of one thread on
// one file share one transaction: an abandon in any of them loses all their
// writes, and the outermost Close() answers false. Empty when no session could
// be opened.
class TabulaSession {
public:
    TabulaSession() = default;
    // Takes over a connection; the guard is live while it is open.
    explicit TabulaSession(tesk::OwnerPtr<CTabula> tb) : m_tb(std::move(tb)) {}
    TabulaSession(TabulaSession&&) noexcept = default;
    TabulaSession& operator=(TabulaSession&&) noexcept = default;
    TabulaSession(const TabulaSession&) = delete;
    TabulaSession& operator=(const TabulaSession&) = delete;
    ~TabulaSession() = default;  // the connection rolls back an open session

    explicit operator bool() const { return m_tb && m_tb->isOpen(); }
    CTabula* get() const { return m_tb.get(); }
    CTabula* operator->() const { return m_tb.get(); }

    // Commits; false when nothing was open or nothing could be stored.
    bool Close() { return m_tb && m_tb->closeDatabase(); }
    // Rolls back; false when nothing was open.
    bool Abandon() { return m_tb && m_tb->abandon(); }

private:
    tesk::OwnerPtr<CTabula> m_tb;
};

class MepTabulaUtil {
public:
    static MepTabulaUtil& Get();

    MepTabulaUtil(const MepTabulaUtil&) = delete;
    MepTabulaUtil& operator=(const MepTabulaUtil&) = delete;

    // The most items of one binary list or float array in a record.
    static constexpr int MaxRecordListItems = duvo::MaxRecordListItems;

    // --- sessions ---------------------------------------------------------
    // A new connection object, or null when none could be made.
    static tesk::OwnerPtr<CTabula> NewTabula();

    // Opens dataPath against ddtPath and takes the update or the read lock. On
    // failure the file is left closed. A session opened while the same thread
    // holds one on the same file joins it (the record library's rule): its
    // writes are committed when the outermost session closes.
    static bool OpenTabulaSession(std::wstring dataPath, std::wstring ddtPath, CTabula* tb, bool forUpdate,
                                  bool create);
    // The same on a new connection, held by its guard: empty when no connection
    // could be made (noConnection then tells so) or the open or lock failed.
    static TabulaSession OpenTabulaSession(std::wstring dataPath, std::wstring ddtPath, bool forUpdate, bool create,
                                           bool* noConnection = nullptr);
    // A guarded session opened without a lock (the header writers, a download):
    // still one transaction that commits only at Close().
    static TabulaSession OpenUnlockedSession(std::wstring dataPath, std::wstring ddtPath, bool create,
                                             bool* noConnection = nullptr);

    static std::wstring ToWString(const CWsz& text);
    static char* WideToAnsi(const wchar_t* text, char* buffer, int size);

    // --- file header ------------------------------------------------------
    // The stored cloud version (0 when the header has none), or -1 when the file,
    // its header or a readable version is missing. hasLocalChanges tells whether
    // the change-status log holds any record (a log that cannot be read counts).
    static int GetLocalVersion(std::wstring dataPath, std::wstring ddtPath, bool& hasLocalChanges);
    static bool SetLocalVersion(std::wstring dataPath, std::wstring ddtPath, int version);
    // "%Y/%m/%d %T", or empty when the file, the header or the time is missing.
    static std::wstring GetLastUpdateTimePoint(std::wstring dataPath, std::wstring ddtPath);
    // Stamps the current local time; the stored text, or empty when nothing was stored.
    static std::wstring SetLastUpdateTimePoint(std::wstring dataPath, std::wstring ddtPath);

    // --- change-status log ------------------------------------------------
    // Notes a local creation (1), edit (2) or removal (3) of one setting in the
    // log beside dataPath. False when the log cannot be opened, the status is
    // not 1-3, or a record operation on the log fails.
    static bool WriteLocalChangeStatus(std::wstring dataPath, std::wstring ddtPath, const std::string& classCode,
                                       std::wstring objectId, int status, int mepType, int disciplineId);

    // --- material records -------------------------------------------------
    // Creates or updates the "MTS" record of the material and notes the change in
    // the log. An empty id is stored (and noted) under a fresh id; the object keeps
    // its own. False on a null material, a session that cannot be opened, or a
    // record that cannot be positioned or saved.
    static bool WriteMaterial(std::wstring dataPath, std::wstring ddtPath, const IProjectSettingMaterial* material);
    // Stores the material's name, type and discipline in the caller's session,
    // without create time or log note (a size module's material). False for a null
    // argument, an empty id or a record that cannot be positioned. The session is
    // left on the "MTS" record.
    static bool write_materialserie_att(CTabula* tb, const IProjectSettingMaterial* material);
    // The same, under recordId instead of the material's own id.
    static bool write_materialserie_att(CTabula* tb, const IProjectSettingMaterial* material,
                                        const std::wstring& recordId);
    // Fills target from the current "MTS" record; false when the record has no name
    // (the id is set all the same) or an argument is null/empty.
    static bool read_materialserie_att(CTabula* tb, tesk::OwnerPtr<IProjectSettingMaterial>& target);
    // Shorter names of the two codecs above.
    static bool write_material_att(CTabula* tb, const IProjectSettingMaterial* material) {
        return write_materialserie_att(tb, material);
    }
    static bool read_material_att(CTabula* tb, tesk::OwnerPtr<IProjectSettingMaterial>& target) {
        return read_materialserie_att(tb, target);
    }
    // True when the record of the id exists; out takes the material when it could be read.
    static bool ReadMaterial(std::wstring dataPath, std::wstring ddtPath, std::wstring id,
                             tesk::OwnerPtr<IProjectSettingMaterial>& out);
    // Appends the materials of one type and discipline; true when out is not empty afterwards.
    static bool ReadMaterialList(std::wstring dataPath, std::wstring ddtPath, DuvoProjectSettingMEPObjectType type,
                                 MEPDisciplineId discipline, std::vector<tesk::OwnerPtr<IProjectSettingMaterial>>& out);
    // Removes the records of the given materials (null entries skipped with a
    // warning) and notes each removal. False on a session that cannot be opened,
    // a removal that failed or a failed commit.
    static bool DeleteMaterialList(std::wstring dataPath, std::wstring ddtPath,
                                   std::vector<const IProjectSettingMaterial*> materials);

    // --- size module records ----------------------------------------------
    // Creates or updates the "PSI" record of the module (with its material for
    // pipes and ducts) and notes the change in the log. An empty id is stored (and
    // noted) under a fresh id; the object keeps its own. False on a null module, a
    // session that cannot be opened, or a record that cannot be positioned or saved.
    static bool WriteSizeModule(std::wstring dataPath, std::wstring ddtPath,
                                const IProjectSettingSizeModule* sizeModule);
    // Sets the fields of the module's kind on the current "PSI" record; a pipe or
    // duct material is stored too and the session comes back to the module's
    // record. False only for a null argument.
    static bool write_sizemodule_att(CTabula* tb, const IProjectSettingSizeModule* sizeModule);
    // Fills target from the current "PSI" record and follows its material; the
    // session is back on the module's record afterwards.
    static bool read_sizemodule_att(CTabula* tb, tesk::OwnerPtr<IProjectSettingSizeModule>& target);
    // Appends the modules of one type and discipline; true when out is not empty afterwards.
    static bool ReadSizeModuleList(std::wstring dataPath, std::wstring ddtPath, DuvoProjectSettingMEPObjectType type,
                                   MEPDisciplineId discipline,
                                   std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>>& out);
    // The first module of the type whose material is materialId. out takes it only
    // when one was read; true when that module has pipe or duct sizes.
    static bool ReadSizeModuleList(std::wstring dataPath, std::wstring ddtPath, DuvoProjectSettingMEPObjectType type,
                                   std::wstring materialId, tesk::OwnerPtr<IProjectSettingSizeModule>& out);
    // Removes the records of the given modules (null entries skipped with a
    // warning) and notes each removal. False on a session that cannot be opened,
    // a removal that failed or a failed commit.
    static bool DeleteSizeModuleList(std::wstring dataPath, std::wstring ddtPath,
                                     std::vector<const IProjectSettingSizeModule*> modules);
    // True when a stored setting refers to the module: an electrical system type
    // for cable modules, an MEP material serie otherwise; name gets the first one's name.
    static bool IsTheSizeModuleReferred(std::wstring dataPath, std::wstring ddtPath,
                                        const IProjectSettingSizeModule* sizeModule, std::wstring& name);

    // --- MEP material serie and serie group records -------------------------
    // Upserts the "SMS" record with its connection serie ("COS") and group
    // ("MSG") records, and notes the serie in the change-status log.
    static bool WriteMEPMaterialSerie(std::wstring dataPath, std::wstring ddtPath,
                                      const IProjectSettingMEPMaterialSerie* serie);
    static bool WriteMEPMaterialSerieGroup(std::wstring dataPath, std::wstring ddtPath,
                                           const IProjectSettingMEPMaterialSerieGroup* group);
    // Fill the caller's object from the current "SMS" / "MSG" record. The serie
    // reader follows its references and comes back to the record it started on.
    static bool read_mep_materialserie_att(CTabula* tb, std::wstring componentDbPath,
                                           tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>& serie);
    static bool read_serie_group_att(CTabula* tb, tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>& group);
    // The result is emptied first; true when it holds the serie afterwards.
    static bool ReadMEPMaterialSerie(std::wstring dataPath, std::wstring ddtPath, std::wstring componentDbPath,
                                     std::wstring serieId, tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>& serie);
    // Append the series / groups of one object type and discipline.
    static bool ReadMEPMaterialSerieList(std::wstring dataPath, std::wstring ddtPath, std::wstring componentDbPath,
                                         DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline,
                                         std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>>& series);
    static bool ReadMEPMaterialSerieGroupList(
        std::wstring dataPath, std::wstring ddtPath, DuvoProjectSettingMEPObjectType type, MEPDisciplineId discipline,
        std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>>& groups);
    static bool DeleteMEPMaterialSerieList(std::wstring dataPath, std::wstring ddtPath,
                                           std::vector<const IProjectSettingMEPMaterialSerie*> series);
    static bool DeleteMEPMaterialSerieGroupList(std::wstring dataPath, std::wstring ddtPath,
                                                std::vector<const IProjectSettingMEPMaterialSerieGroup*> groups);
    // True when a system type of the serie's discipline and object type lists the
    // serie; referrerName gets that system type's name.
    static bool IsTheMEPMaterialSeireReferred(std::wstring dataPath, std::wstring ddtPath,
                                              const IProjectSettingMEPMaterialSerie* serie, std::wstring& referrerName);

    // --- connection serie records -------------------------------------------
    // Sets the fields of the current "COS" record (the caller saves it). A serie
    // with a fitting without component is refused before anything is set. A
    // fitting whose category code or component id does not fit its item field is
    // left out with a warning naming it; the rest is set and the answer is false.
    static bool write_connection_serie_att(CTabula* tb, const IProjectSettingConnectionSerie* serie);
    // Whether every fitting has a component. Warns under the caller's name.
    static bool CanStoreConnectionSerie(const IProjectSettingConnectionSerie* serie, const wchar_t* function);
    // Fills the caller's object from the current "COS" record; the fittings'
    // components are looked up in the component database by their category.
    static bool read_connection_serie_att(CTabula* tb, std::wstring componentDbPath,
                                          tesk::OwnerPtr<IProjectSettingConnectionSerie>& serie);
    // The series of the object type for each connector type (keys only), by id;
    // true when the result is not empty.
    static bool ReadConectionSerieList(std::wstring dataPath, std::wstring ddtPath, std::wstring componentDbPath,
                                       DuvoProjectSettingMEPObjectType type,
                                       std::map<MEPConnectorType, std::wstring> connectorTypes,
                                       std::map<std::wstring, tesk::OwnerPtr<IProjectSettingConnectionSerie>>& series);
    // Appends the series of one connector type; true when the vector is not empty.
    static bool ReadConectionSerieList(std::wstring dataPath, std::wstring ddtPath, std::wstring componentDbPath,
                                       MEPConnectorType connectorType,
                                       std::vector<tesk::OwnerPtr<IProjectSettingConnectionSerie>>& series);
    // Renames fitting component ids (old to new) in every connection serie and
    // stamps the file header after a completed scan. A new id too long for the
    // item is not applied (with a warning) and makes the answer false.
    static bool ReplaceFittingComponentId(std::wstring dataPath, std::wstring ddtPath,
                                          std::map<std::wstring, std::wstring> oldToNewIds);

    // --- system type records ------------------------------------------------
    // Creates or updates the "SYS" record with the ids of its series (1607) and
    // cable-spec size modules (1610) and notes the change in the log. An empty id
    // is stored (and noted) under a fresh id; the object keeps its own. False on a
    // null system type, a cable-spec entry without module, a session that cannot
    // be opened, or a record that cannot be positioned or saved.
    static bool WriteSystemType(std::wstring dataPath, std::wstring ddtPath,
                                const IProjectSettingSystemType* systemType);
    // Fills target from the current "SYS" record, attaching the series and cable
    // size modules it refers to (missing ones skipped). The session is back on the
    // system type's record afterwards, so a caller's "SYS" scan goes on from it.
    // False when the record has no name (the id is set all the same).
    static bool read_system_type_att(CTabula* tb, std::wstring componentDbPath,
                                     tesk::OwnerPtr<IProjectSettingSystemType>& target);
    // out is emptied first; true when it holds the system type of the id afterwards.
    static bool ReadSystemType(std::wstring dataPath, std::wstring ddtPath, std::wstring componentDbPath,
                               std::wstring id, tesk::OwnerPtr<IProjectSettingSystemType>& out);
    // Appends the system types of one discipline and type (discipline first);
    // true when out is not empty afterwards.
    static bool ReadSystemTypeList(std::wstring dataPath, std::wstring ddtPath, std::wstring componentDbPath,
                                   MEPDisciplineId discipline, DuvoProjectSettingMEPObjectType type,
                                   std::vector<tesk::OwnerPtr<IProjectSettingSystemType>>& out);
    // Appends one map name -> id per (discipline, type) pair; the first id of a name wins.
    static bool ReadSystemTypeNameIds(std::wstring dataPath, std::wstring ddtPath,
                                      std::vector<MEPDisciplineId> disciplines,
                                      std::vector<DuvoProjectSettingMEPObjectType> types,
                                      std::vector<std::map<std::wstring, std::wstring>>& out);
    // For each given system-type id: the serie ids, then the cable size module
    // ids it refers to. out is emptied first; true when it is not empty afterwards.
    static bool ReadMEPSerieRecordGuidListOfSystemType(std::wstring dataPath, std::wstring ddtPath,
                                                       std::vector<std::wstring> ids,
                                                       std::map<std::wstring, std::vector<std::wstring>>& out);
    static bool DoesSystemTypeRecordExist(std::wstring dataPath, std::wstring ddtPath, std::wstring id);
    // Removes the records of the given system types (null entries skipped with a
    // warning) and notes each removal with the type and discipline of the record.
    // The referenced serie and size module records stay. False on a session that
    // cannot be opened or a removal that could not be stored.
    static bool DeleteSystemTypeList(std::wstring dataPath, std::wstring ddtPath,
                                     std::vector<const IProjectSettingSystemType*> systemTypes);

    // --- circuit template records -------------------------------------------
    // Never noted in the change-status log: every write and deletion goes to the
    // cloud at once when the project takes part in collaboration, and a failed
    // send is notified to the user.
    //
    // Creates or updates the "CRT" records, then sends the created and the edited
    // templates. A template with an empty id is stored, and sent, under a fresh
    // id; the caller's template keeps its own. Null entries are warned and skipped;
    // only stored templates are sent. False on a session that cannot be opened, a
    // record that cannot be stored, no collaboration settings or a failed send.
    static bool WriteCircuitTemplateList(std::wstring dataPath, std::wstring ddtPath,
                                         std::vector<const IDuvoProjectSettingCircuitTemplate*> templates);
    // Appends every stored template with the names of its system type, wire type
    // and conduit type; true when out is not empty afterwards.
    static bool ReadCircuitTemplateList(std::wstring dataPath, std::wstring ddtPath,
                                        std::vector<tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate>>& out);
    // Removes the records of the given templates, then sends the removed ids. The
    // file is never created; null entries are warned and skipped. False on a
    // session that cannot be opened, a removal or commit that failed, no
    // collaboration settings or a failed send.
    static bool DeleteCircuitTemplateList(std::wstring dataPath, std::wstring ddtPath,
                                          std::vector<const IDuvoProjectSettingCircuitTemplate*> templates);
    // Fills target from the current "CRT" record and looks up the referenced
    // names; the session is back on the template's record afterwards.
    static bool read_circuit_template_att(CTabula* tb, tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate>& target);

    // --- insulation, sizing and balancing method records -------------------
    // Local settings: never noted in the change-status log, never sent to the cloud.
    // The adds create or update the value's record (an empty id is stored under a
    // fresh one that the value does not learn); false when the file cannot be
    // opened or the record cannot be positioned, written or committed.
    static bool addInsulationSerie(std::wstring dataPath, std::wstring ddtPath, const DataSetInsulationSerie& serie);
    static bool addSizingMethod(std::wstring dataPath, std::wstring ddtPath, const DataSetSizingMethod& method);
    static bool addBalancingMethod(std::wstring dataPath, std::wstring ddtPath, const DataSetBalancingMethod& method);
    // The list is cleared, then filled with the matching records; true when it is
    // not empty. A file that cannot be opened leaves it untouched.
    static bool readInsulationSerieList(std::wstring dataPath, std::wstring ddtPath, MEPDisciplineId discipline,
                                        DuvoInsulationSerieType type, std::vector<DataSetInsulationSerie>& series);
    static bool readSizingMethodList(std::wstring dataPath, std::wstring ddtPath, DuvoSizingMethodType type,
                                     std::vector<DataSetSizingMethod>& methods);
    static bool readBalancingMethodList(std::wstring dataPath, std::wstring ddtPath, MEPDisciplineId discipline,
                                        std::vector<DataSetBalancingMethod>& methods);
    // Removes the records of the given ids; ids without a record are skipped.
    static bool deleteInsulationSerieList(std::wstring dataPath, std::wstring ddtPath,
                                          const std::vector<DataSetInsulationSerie>& series);
    static bool deleteSizingMethodList(std::wstring dataPath, std::wstring ddtPath,
                                       const std::vector<DataSetSizingMethod>& methods);
    static bool deleteBalancingMethodList(std::wstring dataPath, std::wstring ddtPath,
                                          const std::vector<DataSetBalancingMethod>& methods);
    // Codecs of the current record; the caller positions and saves it.
    static bool read_insulation_serie_att(CTabula* tb, tesk::OwnerPtr<DataSetInsulationSerie>& serie);
    static bool read_sizingmethod_att(CTabula* tb, tesk::OwnerPtr<DataSetSizingMethod>& method);
    static bool read_balancingmethod_att(CTabula* tb, tesk::OwnerPtr<DataSetBalancingMethod>& method);
    static bool write_insulation_serie_att(CTabula* tb, const DataSetInsulationSerie& serie);
    static bool write_sizingmethod_att(CTabula* tb, const DataSetSizingMethod& method);
    static bool write_balancingmethod_att(CTabula* tb, const DataSetBalancingMethod& method);

    // --- cloud synchronisation --------------------------------------------
    // The project's cloud settings version (1 or more); -1 when the cloud holds no
    // settings for it yet, -2 on any other failure. Failures are notified to the user.
    static int GetCloudVersion(std::wstring projectId);

    // Uploads the change-status log beside dataPath: as one patch, or with perTable
    // table by table in requests of their own (then without time stamp or progress).
    bool SendModifiedDataToCloud(bool writeTimePoint, tesk::IProgressReporter* reporter, std::wstring dataPath,
                                 std::wstring ddtPath, std::wstring componentDbPath, bool perTable);
    // The patch upload. True when there was nothing to send or the cloud took the
    // patch; the log then forgets exactly what was sent (an entry changed locally
    // meanwhile stays), re-created system types are reported to the work unit,
    // and with writeTimePoint the header gets the current time. The local version
    // is left as it was. False, with the log untouched, when a setting cannot be
    // read or written into the patch, or the cloud refused it.
    bool SendModifiedDataToCloud(bool writeTimePoint, tesk::IProgressReporter* reporter, std::wstring dataPath,
                                 std::wstring ddtPath, std::wstring componentDbPath);
    // Brings the settings file up to the cloud's version: full change data for
    // a file without a version, else the changes since its version. All or
    // nothing: any failure leaves the file, its header and its log as they
    // were, tells the user and answers false. A file already at the cloud
    // version answers false after the success notice. The time is stamped into
    // the header when writeTimePoint is set; with recoverInfo, removed system
    // types the model uses are re-created and noted as local creations.
    static bool SyncDataFromCloud(bool writeTimePoint, tesk::IProgressReporter* reporter, std::wstring dataPath,
                                  std::wstring ddtPath, std::wstring combinedProductDbPath,
                                  std::wstring binaryFileFolder, RecoverDataInfo* recoverInfo);
    // The full download's wipe: every "SYS", "COS", "MTS", "PSI", "SMS", "MSG" and
    // "CRT" record of the caller's session except the spared (class, id) pairs;
    // insulation series, sizing and balancing methods and the header stay.
    // False for a null connection or a record that could not be deleted.
    static bool ResetTabula(CTabula* tb);
    static bool ResetTabula(CTabula* tb, const std::set<std::pair<std::string, std::wstring>>& spared);
    // Every record of one class (but the spared ones).
    static void ResetTabulaCategory(CTabula* tb, const char* classCode);
    static bool ResetTabulaCategory(CTabula* tb, const char* classCode,
                                    const std::set<std::pair<std::string, std::wstring>>& spared);

    // --- merge of cloud and local changes (on temporary copies) ------------
    // Merges the cloud's changes since localVersion into copies of the settings
    // file and its change-status log, the cloud winning every conflict, and puts
    // both copies back only when every table, group and step succeeded and
    // neither original changed meanwhile; combined products and binary files are
    // written only after that. On false the originals are as they were.
    // localChangesRemain: whether the log still holds entries; false (with
    // false) also when there was nothing local to merge.
    static bool MergeCloudAndLocalDataset(std::wstring projectId, tesk::IProgressReporter* reporter, int cloudVersion,
                                          int localVersion, std::wstring dataPath, std::wstring ddtPath,
                                          std::wstring combinedProductDbPath, std::wstring binaryFileFolder,
                                          bool& localChangesRemain);
    // The ids the cloud created (only in "add"), removed (only in "del") and
    // edited (in both) in one table, in row order; the lists are emptied first.
    static bool GetCloudChangedIdList(const web::json::value& addObject, const web::json::value& delObject,
                                      std::wstring tableName, std::vector<std::wstring>& createdIds,
                                      std::vector<std::wstring>& removedIds, std::vector<std::wstring>& editedIds);
    // The same for "ConfigTree", split by each node's group; false when the
    // table lists no id at all.
    static bool GetCloudConfigTreeChangedIdList(const web::json::value& addObject, const web::json::value& delObject,
                                                std::map<std::wstring, std::vector<std::wstring>>& createdIds,
                                                std::map<std::wstring, std::vector<std::wstring>>& removedIds,
                                                std::map<std::wstring, std::vector<std::wstring>>& editedIds);
    // Appends the ids of the log entries of one class, MEP type and discipline
    // by status. False for a null log or discipline 0, or a scan that failed.
    static bool GetLocalChangedIdList(CTabula* tb_statusTabula, int mepType, int discipline, const char* tpdClassId,
                                      std::vector<std::wstring>& createdIds, std::vector<std::wstring>& editedIds,
                                      std::vector<std::wstring>& removedIds);
    // One system-type or MEP material serie table / one ConfigTree group: drops
    // the log entries of local changes the cloud overrides, applies the cloud's
    // rows and renames clashing local objects. False when anything failed.
    static bool MergeOneTableData(const web::json::value& addObject, const web::json::value& delObject, CTabula* tb,
                                  CTabula* tb_statusTabula, const char* tpdClassId, std::wstring tableName, int mepType,
                                  int discipline);
    static bool MergePipeSizeTable(const web::json::value& addObject, const web::json::value& delObject, CTabula* tb,
                                   CTabula* tb_statusTabula, std::wstring groupName, int discipline,
                                   const std::map<std::wstring, std::vector<std::wstring>>& createdIds,
                                   const std::map<std::wstring, std::vector<std::wstring>>& removedIds,
                                   const std::map<std::wstring, std::vector<std::wstring>>& editedIds);
    static bool MergeSizeTable(const web::json::value& addObject, const web::json::value& delObject, CTabula* tb,
                               CTabula* tb_statusTabula, std::wstring groupName, int mepType, int discipline,
                               const char* tpdClassId,
                               const std::map<std::wstring, std::vector<std::wstring>>& createdIds,
                               const std::map<std::wstring, std::vector<std::wstring>>& removedIds,
                               const std::map<std::wstring, std::vector<std::wstring>>& editedIds);
    // Gives each local object (created or edited) whose name equals that of a
    // cloud object (created or edited) the first free name "name(n)" among the
    // records of the class, type and discipline. False when a rename could not
    // be stored.
    static bool FindAndRenameDuplicatedItems(const std::vector<std::wstring>& cloudCreatedIds,
                                             const std::vector<std::wstring>& cloudEditedIds,
                                             const std::vector<std::wstring>& localCreatedIds,
                                             const std::vector<std::wstring>& localEditedIds, CTabula* tb,
                                             const char* tpdClassId, int mepType, int discipline,
                                             bool bWarnMissingItem);

    // Ids of the system types that a download re-created, for the next upload.
    std::vector<std::wstring> m_recoverSystemTypeRecordIds;

private:
    MepTabulaUtil() = default;
    ~MepTabulaUtil() = default;
};

}  // namespace duvo
