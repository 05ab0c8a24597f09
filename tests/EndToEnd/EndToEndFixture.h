#pragma once
// Two hosts on one project: two datasets on two settings files, loaded as the
// application loads the add-in, collaborating through the local cloud service
// started on a free port with its state in a file of the test.
#include <gtest/gtest.h>

// After gtest: the REST library defines a macro U.
#include <cpprest/json.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CloudServiceProcess.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "IProjectSettingSystemType.h"
#include "Recorders.h"
#include "RecoverDataInfo.h"
#include "TempDir.h"

namespace duvo::test {

inline constexpr wchar_t kE2EProject[] = L"proj-e2e";

// One host's files and its dataset on them.
struct HostSide {
    std::string name;
    std::wstring settingsPath;
    std::wstring combinedProductDbPath;
    tesk::OwnerPtr<IDuvoDataset> dataset;

    IDuvoDataset& operator*() const { return *dataset; }
    IDuvoDataset* operator->() const { return dataset.get(); }
};

class EndToEndTest : public ::testing::Test {
protected:
    EndToEndTest();
    ~EndToEndTest() override;
    static void SetUpTestSuite();
    void SetUp() override;

    static IDuvoDataSetFactory& Factory();

    // Starts the service on the state file of the test (kept across restarts),
    // and points the collaboration settings at it.
    void StartService(std::vector<std::string> arguments = {});
    void StopService();
    CloudServiceProcess& Service() { return *m_service; }
    // Points the collaboration settings at another server in front of the service.
    void RouteThrough(const std::wstring& server) const;

    // The project's first host: applies the default template and downloads it.
    void OpenProject(HostSide& side);

    // What a host does on "sync": compare, then the step that is due; the step
    // the comparison gave must be `expected`.
    bool RunDueStep(HostSide& side, CompareVersionResult expected, RecoverDataInfo* recoverInfo = nullptr);
    // The same, whatever step is due: the comparison goes to `due`. False when the
    // step failed or none could be decided.
    bool Sync(HostSide& side, CompareVersionResult& due);
    CompareVersionResult Compare(HostSide& side) const;

    int CloudVersion() const;
    // The change data since the version, as the service answers it.
    web::json::value ChangeDataSince(int version) const;
    // Table -> sorted ids of every row the service holds now.
    std::map<std::string, std::vector<std::string>> HeldIds() const;

    // The entries of the side's change-status log (class code and id).
    std::vector<std::string> ChangeLogEntries(const HostSide& side) const;

    // Host A opens the project, writes the sample and uploads it as a host does.
    void UploadSample();
    // ... then host B downloads it, and A takes its own upload back down.
    void ShareSample();
    // Both files hold the same settings (but for the differences named), both logs
    // are empty and both hosts are in step.
    void ExpectInStep(const std::vector<std::string>& knownDifferences = {});

    const IProjectSettingSystemType* HeldSystemType(HostSide& side, DuvoProjectSettingTableId table,
                                                    const std::wstring& id) const;
    std::wstring SystemTypeName(HostSide& side, DuvoProjectSettingTableId table, const std::wstring& id) const;
    // Writes the sample's system type `sampleId` under that id and name, as a host's edit does.
    void WriteSystemType(HostSide& side, DuvoProjectSettingTableId table, const std::wstring& sampleId,
                         const std::wstring& id, const std::wstring& name) const;

    // A host side of its own folder, with a new dataset on its files.
    HostSide MakeSide(const std::string& name) const;
    // A new dataset on the side's files, as a host opening the project again.
    void Reopen(HostSide& side) const;

    TempDir m_dir;
    RecordingScope m_recorders;
    HostSide m_a;
    HostSide m_b;

private:
    std::optional<CloudServiceProcess> m_service;
};

}  // namespace duvo::test
