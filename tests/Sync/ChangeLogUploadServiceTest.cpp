// Whole upload rounds against the local cloud service: the service ends up
// holding exactly what the record file holds, and a local edit made while the
// patch is in flight stays in the log for the next round.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CloudServiceProcess.h"
#include "LockTimeoutGuard.h"
#include "UploadTestSupport.h"
// After the fixture: the REST library's macros must not reach the test framework's headers.
#include "../Cloud/CloudSettingSeeds.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "MepProjectSettingHttpUtility.h"
#include "MepTabulaUtil.h"
#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

namespace fs = std::filesystem;

// Runs whole upload rounds against a real service process: settings written locally leave notes in
// the change log, an upload sends them, and the rows read back from the service are compared with
// the expected ids and names. StartService comes first in a test, since it points the client at
// the service and takes the version from which Held reads. CatchUp then moves the local version up
// to the cloud's before the next round. Both sides are sorted, so row order does not matter.
class ServiceUploadTest : public UploadTest {
protected:
    void StartService(std::vector<std::string> arguments = {}) {
        m_service.emplace(std::string(DUVO_BINARY_DIR) + "/bin/DuvoCloudService", std::move(arguments));
        ASSERT_TRUE(m_service->Start());
        Configure(m_service->WideBaseUrl());
        ASSERT_TRUE(Client().ApplyDefaultProjectSettingTemplate(L"proj-1"));
        // Taken after the template is applied, so Held leaves the template's own rows out.
        // CloudVersion starts from 0, and the bound of 1 catches a version that could not be had.
        m_initialVersion = CloudVersion();
        ASSERT_GE(m_initialVersion, 1);
    }
    void TearDown() override {
        // A test that failed before StartService has no process to stop. Comparing with an
        // optional makes a missing exit code fail as well as a nonzero one.
        if (m_service) {
            EXPECT_EQ(m_service->Stop(), std::optional<int>(0));
        }
    }

    static DuvoProjectSettingHttpUtility& Client() { return *DuvoProjectSettingHttpUtility::GetInstance(); }
    static int CloudVersion() {
        int version = 0;
        Client().GetVersion(L"proj-1", version);
        return version;
    }
    // The rows the service holds now that it did not hold before the test.
    web::json::value Held() const {
        web::json::value data;
        EXPECT_TRUE(Client().GetCloudData(L"proj-1", m_initialVersion, data));
        return data.at("add");
    }
    // The local version the facade stores after an upload it saw through.
    void CatchUp() const { ASSERT_TRUE(MepTabulaUtil::SetLocalVersion(DataPath(), DdtPath(), CloudVersion())); }

    tesk::OwnerPtr<IDuvoDataset> Dataset() const {
        return IDuvoDataSetFactory::Get()->CreateDataset(DataPath(), L"", m_dir.WFile("combined.db"),
                                                         m_dir.WFile("files"));
    }

    std::optional<CloudServiceProcess> m_service;
    int m_initialVersion = 0;
};

std::map<std::string, std::vector<std::string>> Expected(const std::vector<std::string>& prefixes) {
    std::map<std::string, std::vector<std::string>> ids;
    for (const std::string& p : prefixes) {
        ids["PipeSystemType"].push_back(p + "st-p");
        ids["DuctSystemType"].push_back(p + "st-d");
        ids["ElectricalSystemType"].push_back(p + "st-e");
        ids["PipeType"].push_back(p + "ms-p");
        ids["DuctType"].push_back(p + "ms-d");
        // Three kinds of node share one table: for the prefix a- the sorted list is a-g-p, a-m-p,
        // a-sm-p.
        for (const char* node : {"sm-p", "m-p", "g-p"}) ids["ConfigTree"].push_back(p + node);
    }
    for (auto& [table, list] : ids) std::sort(list.begin(), list.end());
    return ids;
}

std::map<std::string, std::vector<std::string>> SortedIds(const web::json::value& tables) {
    std::map<std::string, std::vector<std::string>> ids = IdsByTable(tables);
    for (auto& [table, list] : ids) std::sort(list.begin(), list.end());
    // Expected has no entry for a table without rows, so one that the service lists empty must go
    // before the comparison.
    std::erase_if(ids, [](const auto& entry) { return entry.second.empty(); });
    return ids;
}

std::string NameOf(const web::json::value& tables, const std::string& table, const std::string& id) {
    // A missing table and a missing row both give an empty name, which the tests read as removed.
    if (!tables.has_field(table)) return "";
    for (const web::json::value& row : tables.at(table).as_array()) {
        if (row.at("ID").as_string() != id) continue;
        return row.has_field("systemType") ? row.at("systemType").as_string()
               : row.has_field("name")     ? row.at("name").as_string()
                                           : row.at("text").as_string();
    }
    return "";
}

TEST_F(ServiceUploadTest, TwoRoundsThroughTheDatasetLeaveTheServiceHoldingExactlyTheLocalSettings) {
    StartService();
    WriteSettings(L"a-");
    WriteSettings(L"b-");
    RecordingProgress progress;
    ASSERT_TRUE(Dataset()->SendModifiedDataToCloud(true, &progress));
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(progress.values.back(), 80.0);
    EXPECT_EQ(SortedIds(Held()), Expected({"a-", "b-"}));
    CatchUp();

    WriteSettings(L"a-", L" v2");
    DeleteSettings(L"b-");
    ASSERT_TRUE(Dataset()->SendModifiedDataToCloud(false, nullptr));
    EXPECT_TRUE(Log().empty());

    const web::json::value held = Held();
    // Held still starts at the version before the first round, so this covers both rounds: a b- id
    // left over or an a- id listed twice would fail.
    EXPECT_EQ(SortedIds(held), Expected({"a-"}));
    EXPECT_EQ(NameOf(held, "PipeSystemType", "a-st-p"), "a-st-p v2");
    EXPECT_EQ(NameOf(held, "DuctType", "a-ms-d"), "a-ms-d v2");
    EXPECT_EQ(NameOf(held, "ConfigTree", "a-g-p"), "a-g-p v2");
}

TEST_F(ServiceUploadTest, ALocalEditWhileThePatchIsInFlightStaysForTheNextUpload) {
    const std::string gate = tesk::StringUtil::ToUtf8(m_dir.WFile("patch-gate"));
    StartService({"--patch-gate", gate});
    WriteSettings(L"a-");
    // The gate has to exist before the upload starts; the service then holds the patch and says so
    // with the .held file.
    std::ofstream(gate).put('1');

    // Upload blocks until the service answers, so it runs on its own thread while this one edits.
    std::future<bool> upload = std::async(std::launch::async, [this] { return Upload(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(gate + ".held") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(gate + ".held"));
    {
        // Neither file is held while the patch is in flight: the writers get both at once.
        LockTimeoutGuard noWait(0);
        WriteSystemType(L"a-st-p", L"edited meanwhile");
        auto serie = Serie(L"a-ms-d", L"", MEPObjectType_Duct, MEPDiscipline_HVAC);
        ASSERT_TRUE(MepTabulaUtil::DeleteMEPMaterialSerieList(DataPath(), DdtPath(), {serie.get()}));
    }
    // Removed after both local changes, so they fall while the patch is held. The creations went
    // out with status 1; an edit must now be noted as 2 and a removal as 3. Merged with the old
    // creation, the removal would cancel it out and the cloud would keep the row.
    fs::remove(gate);
    ASSERT_TRUE(upload.get());

    // The cloud holds both creations as they were sent; what is left is an edit and a removal.
    EXPECT_EQ(Log(), (LogEntries{{{"SYS", L"a-st-p"}, 2}, {{"SMS", L"a-ms-d"}, 3}}));
    EXPECT_TRUE(m_recorders.AnyContains(L"SYS a-st-p"));
    EXPECT_EQ(NameOf(Held(), "PipeSystemType", "a-st-p"), "a-st-p");
    EXPECT_EQ(NameOf(Held(), "DuctType", "a-ms-d"), "a-ms-d");

    // The next patch is built on the local version, so that has to match the cloud's first.
    CatchUp();
    ASSERT_TRUE(Upload());
    EXPECT_TRUE(Log().empty());
    const web::json::value held = Held();
    EXPECT_EQ(NameOf(held, "PipeSystemType", "a-st-p"), "edited meanwhile");
    EXPECT_EQ(NameOf(held, "DuctType", "a-ms-d"), "");
}

}  // namespace
}  // namespace duvo::test
