/*
 * Plays two hosts, A and B, against one local cloud service and checks what each of them ends up
 * with. The constructor gives each side its own folder and dataset; the service is not started by
 * the fixture, so a test calls StartService before anything that reaches the cloud. A round is one
 * comparison whose result goes straight into RunStep, which downloads, uploads, merges or does
 * nothing. The checks draw on the datasets, on the change log file beside the settings, and on the
 * service's own answer over HTTP. One set of collaboration settings serves both sides, so they act
 * as the same user.
 */
#include "EndToEndFixture.h"

#include <cpprest/http_client.h>

#include <algorithm>
#include <filesystem>

#include "AddinSession.h"
#include "CloudCommands.h"
#include "CollaborationProjectSettingForPS.h"
#include "ComponentDbFixture.h"
#include "DataSetFilePath.h"
#include "DuvoVersionUtils.h"
#include "ISystemTypeData.h"
#include "ProjectSample.h"
#include "SettingsView.h"
#include "Tabula.h"
#include "tesk/FileUtility.h"
#include "tesk/IProgressReporter.h"
#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

namespace fs = std::filesystem;

// The same user and token go into the collaboration options and into the headers of the fixture's
// own request in ChangeDataSince.
constexpr wchar_t kUser[] = L"user-e2e";
constexpr wchar_t kToken[] = L"tok-e2e-secret";

// The host's progress bar; the rounds do not look at it.
class Progress : public tesk::IProgressReporter {
public:
    void ReportProgress(double) override {}
};

std::string Narrow(const std::wstring& text) {
    return tesk::StringUtil::ToUtf8(text);
}

}  // namespace

// The sides are built from m_dir, so the header must keep declaring m_dir before m_a and m_b:
// members are initialised in the order of declaration.
EndToEndTest::EndToEndTest() : m_a(MakeSide("a")), m_b(MakeSide("b")) {}

EndToEndTest::~EndToEndTest() {
    // The datasets go before the service and the collaboration settings.
    m_a.dataset = {};
    m_b.dataset = {};
    // Also right for a test that never started a service or has stopped it: the call returns at
    // once when there is none.
    StopService();
    CollaborationProjectSettingForPS::Unconfigure();
}

void EndToEndTest::SetUpTestSuite() {
    // Loaded once, as the application loads it, and kept mapped: the REST library
    // the cloud requests start keeps its threads until the process ends.
    static host::AddinSession addin(false, true);
    // GoogleTest runs this before it constructs the first fixture, so the factory is there when
    // the constructor calls MakeSide.
    ASSERT_NE(addin.Factory(), nullptr) << addin.Error();
}

// Dereferences without a check, so the add-in must be loaded; MakeSide tests the pointer itself
// before it gets here.
IDuvoDataSetFactory& EndToEndTest::Factory() {
    return *IDuvoDataSetFactory::Get();
}

// The constructor cannot use fatal assertions, so a side left without a dataset is reported here,
// and the test body is then skipped.
void EndToEndTest::SetUp() {
    ASSERT_TRUE(m_a.dataset && m_b.dataset) << "the add-in gave no dataset";
}

// The side's own files go into a folder of its name, but components.db lies in the test directory
// and is shared: every call writes the same rows to it.
HostSide EndToEndTest::MakeSide(const std::string& name) const {
    fs::create_directories(m_dir.File(name));
    std::vector<ComponentRow> rows;
    for (const auto& [id, code] : SampleFittingComponents()) {
        ComponentRow& row = rows.emplace_back();
        row.id = id;
        row.categoryCode = code;
    }
    // EXPECT, not ASSERT: a fatal assertion cannot be used in a function that returns a value.
    EXPECT_TRUE(WriteComponentDb(m_dir.File("components.db"), rows));
    HostSide side;
    side.name = name;
    // Without a factory the side goes back with its name and no dataset, and SetUp fails the test.
    if (!IDuvoDataSetFactory::Get()) return side;
    side.settingsPath = m_dir.WFile(name + "/settings.zset");
    side.combinedProductDbPath = m_dir.WFile(name + "/combined.db");
    Reopen(side);
    return side;
}

void EndToEndTest::Reopen(HostSide& side) const {
    // The old dataset is let go first; otherwise the new one would be created while the old one
    // still had the same files. No file is deleted, so the new dataset meets what the old one
    // left.
    side.dataset = {};
    side.dataset = Factory().CreateDataset(side.settingsPath, m_dir.WFile("components.db"), side.combinedProductDbPath,
                                           m_dir.WFile(side.name + "/files"));
}

void EndToEndTest::StartService(std::vector<std::string> arguments) {
    // The state path goes in front, so the caller's first argument becomes the third.
    arguments.insert(arguments.begin(), {"--state", m_dir.File("cloud-state.db").string()});
    m_service.emplace(std::string(DUVO_BINARY_DIR) + "/bin/DuvoCloudService", std::move(arguments));
    // On a failed start this returns before the routing, and the collaboration settings stay as
    // they were. The address is read after the start because the port is picked then.
    ASSERT_TRUE(m_service->Start());
    RouteThrough(m_service->WideBaseUrl());
}

void EndToEndTest::RouteThrough(const std::wstring& server) const {
    host::CloudOptions options;
    options.server = server;
    options.projectId = kE2EProject;
    options.datasetId = L"ds-e2e";
    options.userId = kUser;
    options.token = kToken;
    host::ConfigureCollaboration(options);
    // ChangeDataSince sends the same version text in its request body; change the two together.
    DuvoVersionUtils::SetProductVersion(L"2.4.0");
}

void EndToEndTest::StopService() {
    if (!m_service) return;
    // A process that has already ended is not asked for an exit code. One that still runs must
    // stop with 0; a missing code fails the check too.
    if (m_service->Running()) {
        EXPECT_EQ(m_service->Stop(), std::optional<int>(0));
    }
    m_service.reset();
}

// A failed ASSERT leaves this helper, not the test that called it.
void EndToEndTest::OpenProject(HostSide& side) {
    ASSERT_TRUE(side->ApplyDefaultProjectSettingTemplate(kE2EProject));
    ASSERT_TRUE(RunDueStep(side, CompareVersion_DownloadDue));
}

// Runs no step and drops the versions, so it can be asked repeatedly between rounds.
CompareVersionResult EndToEndTest::Compare(HostSide& side) const {
    std::wstring projectId;
    int cloudVersion = 0;
    int localVersion = 0;
    std::wstring lastUpdate;
    return side->CompareCloudVersion(projectId, cloudVersion, localVersion, lastUpdate);
}

namespace {

// Takes the step that `due` names, with the values of the comparison that gave it. The project id
// and versions matter to a merge alone, `recoverInfo` to a download alone.
bool RunStep(IDuvoDataset& dataset, CompareVersionResult due, std::wstring& projectId, int cloudVersion,
             int localVersion, RecoverDataInfo* recoverInfo) {
    Progress progress;
    switch (due) {
        case CompareVersion_DownloadDue: {
            // Stands in when the caller wants no recovery data, so the download gets a valid
            // pointer either way.
            RecoverDataInfo noRecovery;
            return dataset.SyncDataFromCloud(true, &progress, recoverInfo ? recoverInfo : &noRecovery);
        }
        case CompareVersion_UploadDue:
            return dataset.SendModifiedDataToCloud(true, &progress);
        case CompareVersion_MergeDue:
            return dataset.MergeDataAndSendModifiedData(projectId, &progress, cloudVersion, localVersion);
        default:
            // In step means nothing to do, which counts as success; any other result left over
            // here gives false.
            return due == CompareVersion_InStep;
    }
}

}  // namespace

bool EndToEndTest::RunDueStep(HostSide& side, CompareVersionResult expected, RecoverDataInfo* recoverInfo) {
    SCOPED_TRACE("host " + side.name);
    std::wstring projectId;
    int cloudVersion = 0;
    int localVersion = 0;
    std::wstring lastUpdate;
    const CompareVersionResult due = side->CompareCloudVersion(projectId, cloudVersion, localVersion, lastUpdate);
    EXPECT_EQ(due, expected) << "cloud " << cloudVersion << ", local " << localVersion;
    // A wrong comparison stops here: where a download was expected and an upload is due, nothing
    // is sent, and the caller gets false on top of the failed check.
    if (due != expected) return false;
    return RunStep(*side, due, projectId, cloudVersion, localVersion, recoverInfo);
}

bool EndToEndTest::Sync(HostSide& side, CompareVersionResult& due) {
    std::wstring projectId;
    int cloudVersion = 0;
    int localVersion = 0;
    std::wstring lastUpdate;
    // `due` is set before the step runs, so the caller can read it even when the step fails. No
    // expectation is recorded here; judging the outcome is left to the caller.
    due = side->CompareCloudVersion(projectId, cloudVersion, localVersion, lastUpdate);
    return RunStep(*side, due, projectId, cloudVersion, localVersion, nullptr);
}

int EndToEndTest::CloudVersion() const {
    return m_a->GetCloudVersion(kE2EProject);
}

// Asks the service at its own address, past the datasets and past any server given to
// RouteThrough. Needs a started service. The calls block until the answer is there, and a failed
// connection throws.
web::json::value EndToEndTest::ChangeDataSince(int version) const {
    web::http::client::http_client client(m_service->BaseUrl());
    web::http::http_request request(web::http::methods::POST);
    request.set_request_uri("/api/DownloadVersion/" + Narrow(kE2EProject) + "/" + std::to_string(version));
    request.headers().add("x-zal-userid", Narrow(kUser));
    request.headers().add("Authorization", Narrow(kToken));
    web::json::value body = web::json::value::object();
    body["duvo_version"] = web::json::value::string("2.4.0");
    request.set_body(body);
    // `true` makes the library parse the body as JSON whatever content type the answer declares.
    const web::json::value envelope = client.request(request).get().extract_json(true).get();
    EXPECT_EQ(envelope.at("code").as_string(), "10000") << envelope.serialize();
    return envelope.at("data");
}

std::map<std::string, std::vector<std::string>> EndToEndTest::HeldIds() const {
    std::map<std::string, std::vector<std::string>> ids;
    // Version 0 asks for the changes from the start. The answer is kept in a named value because
    // the loop walks references into it; a temporary would be gone before the first row.
    const web::json::value data = ChangeDataSince(0);
    for (const auto& [table, rows] : data.at("add").as_object()) {
        for (const web::json::value& row : rows.as_array()) ids[table].push_back(row.at("ID").as_string());
        // Sorted as the lists of SampleCloudIds are, so the two maps can be compared directly.
        // This line also creates an entry for a table without rows, which the erase below removes.
        std::sort(ids[table].begin(), ids[table].end());
    }
    std::erase_if(ids, [](const auto& entry) { return entry.second.empty(); });
    return ids;
}

std::vector<std::string> EndToEndTest::ChangeLogEntries(const HostSide& side) const {
    const fs::path settings = tesk::ToFsPath(side.settingsPath);
    // The log lies beside the settings file: settings.zset gives settings_Status.zset.
    const fs::path log =
        settings.parent_path() / (settings.stem().string() + "_Status" + settings.extension().string());
    std::vector<std::string> entries;
    // No log file reads the same as an empty log.
    if (!fs::exists(log)) return entries;
    CTabula tb;
    EXPECT_TRUE(tb.openDatabase(DataSetFilePath::DUVODDTFilePath, log.wstring(), false));
    // Entries come grouped in this order of class codes, each as the code, a space and the id.
    for (const char* classCode : {"SYS", "SMS", "PSI", "MTS", "MSG"}) {
        for (bool more = tb.fetchFirstMember(classCode); more; more = tb.fetchNextMember()) {
            std::wstring id;
            tb.getObjId(id);
            entries.push_back(std::string(classCode) + " " + Narrow(id));
        }
    }
    tb.closeDatabase();
    return entries;
}

void EndToEndTest::UploadSample() {
    OpenProject(m_a);
    WriteLoggedSettings(Factory(), *m_a);
    // Guards the upload below: with an empty log the round would prove nothing.
    ASSERT_FALSE(ChangeLogEntries(m_a).empty());
    ASSERT_TRUE(RunDueStep(m_a, CompareVersion_UploadDue));
    // Written after the upload step, and no further step is run for them here.
    WriteImmediateSettings(Factory(), *m_a);
}

void EndToEndTest::ShareSample() {
    UploadSample();
    ASSERT_TRUE(RunDueStep(m_b, CompareVersion_DownloadDue));
    // Read before A downloads, so it serves twice: as the measure for B, and as A's state before
    // its own upload comes back.
    const SettingsView written = ReadSettingsView(*m_a);
    EXPECT_EQ(Differences(written, "A", ReadSettingsView(*m_b), "B"), std::vector<std::string>{});
    // A's own upload comes back down and changes nothing.
    ASSERT_TRUE(RunDueStep(m_a, CompareVersion_DownloadDue));
    EXPECT_EQ(Differences(written, "A before", ReadSettingsView(*m_a), "A after"), std::vector<std::string>{});
}

void EndToEndTest::ExpectInStep(const std::vector<std::string>& knownDifferences) {
    // The list must match exactly and in order, so a known difference that has disappeared fails
    // the check as well.
    EXPECT_EQ(Differences(ReadSettingsView(*m_a), "A", ReadSettingsView(*m_b), "B"), knownDifferences);
    EXPECT_EQ(ChangeLogEntries(m_a), std::vector<std::string>{});
    EXPECT_EQ(ChangeLogEntries(m_b), std::vector<std::string>{});
    EXPECT_EQ(Compare(m_a), CompareVersion_InStep);
    EXPECT_EQ(Compare(m_b), CompareVersion_InStep);
}

// Gives a pointer to what the dataset lists, without ownership, or null when that table has no
// such id.
const IProjectSettingSystemType* EndToEndTest::HeldSystemType(HostSide& side, DuvoProjectSettingTableId table,
                                                              const std::wstring& id) const {
    for (const IProjectSettingSystemType* systemType : side->GetSystemTypeData(table)->GetSystemTypeList()) {
        if (systemType->GetId() == id) return systemType;
    }
    return nullptr;
}

std::wstring EndToEndTest::SystemTypeName(HostSide& side, DuvoProjectSettingTableId table,
                                          const std::wstring& id) const {
    const IProjectSettingSystemType* systemType = HeldSystemType(side, table, id);
    // A missing system type gets a text of its own, so a test can compare names without a null
    // check.
    return systemType ? systemType->GetName() : L"(none)";
}

void EndToEndTest::WriteSystemType(HostSide& side, DuvoProjectSettingTableId table, const std::wstring& sampleId,
                                   const std::wstring& id, const std::wstring& name) const {
    // Built anew on each call; it differs from the sample in id and name, while its series and
    // cable modules stay those of the sample.
    side->GetSystemTypeData(table)->AddSystemType(MakeSampleSystemType(Factory(), sampleId, id, name));
}

}  // namespace duvo::test
