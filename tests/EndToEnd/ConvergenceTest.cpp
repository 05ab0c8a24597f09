// Several datasets of one project edit settings of every kind at random and sync
// in random order as hosts do, some syncs over a bad network. After a quiet
// round every file holds the service's settings, every change-status log is
// empty, and every edit that no other dataset's change overrode is there.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "CloudCommands.h"
#include "ConvergenceEdits.h"
#include "EndToEndFixture.h"
#include "FuzzSupport.h"
#include "LoopbackHttpServer.h"
#include "ServiceProxy.h"
#include "SettingsView.h"
#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

constexpr int kDatasets = 5;

struct NetworkFault {
    const char* name;
    ScriptedResponse answer;
    bool afterService;  // the service took the request; its answer is lost
};

std::vector<NetworkFault> NetworkFaults() {
    const std::string accepted = R"({"code":"10000","data":{"version":1}})";
    return {
        {"dropped before the service", ScriptedResponse::Dropped(), false},
        {"answer lost after the service took it", ScriptedResponse::Dropped(), true},
        {"answer cut after the service took it", ScriptedResponse::Json(accepted).CutAfter(9), true},
        {"500 with an HTML page", ScriptedResponse::Text("text/html", "<html><body>Bad gateway</body></html>", 500),
         false},
    };
}

class ConvergenceTest : public EndToEndTest {
protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        StartService();
        m_proxy.emplace(Service().BaseUrl());
        RouteThrough(m_proxy->WideBaseUrl());
        m_sides = {&m_a, &m_b};
        for (int i = 2; i < kDatasets; ++i) m_more.push_back(MakeSide(std::string(1, static_cast<char>('a' + i))));
        for (HostSide& side : m_more) m_sides.push_back(&side);
        for (HostSide* side : m_sides) m_editors.emplace_back(side->name, side->settingsPath, m_history);
    }
    void TearDown() override {
        for (HostSide& side : m_more) side.dataset = {};
        m_proxy.reset();
    }

    // One host's sync, a network fault at one of its requests when given.
    void SyncSide(HostSide& side, const NetworkFault* fault, int faultAt) {
        Reopen(side);
        m_recorders.Clear();
        if (fault) m_proxy->FaultAt(faultAt, fault->answer, fault->afterService);
        CompareVersionResult due = CompareVersion_Undecided;
        const bool synced = Sync(side, due);
        const bool faulted = fault && m_proxy->Requests() >= faultAt;
        const std::vector<std::string> refusals = m_proxy->Refusals();
        m_proxy->Reset();
        m_log += side.name + " " + host::DueStep(due) + (faulted ? std::string(" with ") + fault->name : "") +
                 (synced ? "" : " failed: " + WhatWasSaid()) + "\n";
        for (const std::string& refusal : refusals) m_log += "  the service refused " + refusal + "\n";
        if (!faulted) {
            EXPECT_TRUE(synced) << side.name << ": " << host::DueStep(due) << " failed\n" << m_log;
        }
    }

    // The warnings and notifications of the last step.
    std::string WhatWasSaid() const {
        std::string said;
        for (const tesk::DebugWarning& warning : m_recorders.Warnings())
            said += tesk::StringUtil::ToUtf8(warning.function + L": " + warning.message) + "; ";
        for (const tesk::Notification& notification : m_recorders.Notifications())
            said += tesk::StringUtil::ToUtf8(notification.text) + "; ";
        return said;
    }

    bool AllInStep() {
        return std::all_of(m_sides.begin(), m_sides.end(), [this](HostSide* side) {
            return Compare(*side) == CompareVersion_InStep && ChangeLogEntries(*side).empty();
        });
    }

    std::optional<ServiceProxy> m_proxy;
    std::vector<HostSide> m_more;
    std::vector<HostSide*> m_sides;
    EditHistory m_history;
    std::vector<DatasetEditor> m_editors;
    std::string m_log;  // what each round did, for the message of a failure
};

TEST_F(ConvergenceTest, DatasetsEditingAndSyncingAtRandomEndWithTheServicesSettings) {
    FuzzRun run("convergence", 5.0);
    OpenProject(m_a);
    ASSERT_TRUE(m_editors[0].WriteAnchors());
    ASSERT_TRUE(RunDueStep(m_a, CompareVersion_UploadDue));
    for (std::size_t i = 1; i < m_sides.size(); ++i) ASSERT_TRUE(RunDueStep(*m_sides[i], CompareVersion_DownloadDue));

    const std::vector<NetworkFault> faults = NetworkFaults();
    while (run.Next(6)) {
        SCOPED_TRACE(run.Where());
        m_log += "round " + std::to_string(run.Round()) + "\n";
        std::vector<std::size_t> order(m_sides.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), run.Rng());
        for (std::size_t i : order) {
            for (std::size_t edits = run.Below(4); edits > 0; --edits) {
                const bool edited = m_editors[i].EditOnce(run.Rng());
                m_log += m_sides[i]->name + " " + m_editors[i].LastAction() + (edited ? "" : " failed") + "\n";
                ASSERT_TRUE(edited) << m_log;
            }
            if (run.OneIn(4)) continue;  // this host does not sync this round
            const NetworkFault* fault = run.OneIn(4) ? &faults[run.Below(faults.size())] : nullptr;
            SyncSide(*m_sides[i], fault, 1 + static_cast<int>(run.Below(3)));
            if (HasFatalFailure()) return;
        }
    }

    // The quiet round: each host syncs until all are in step.
    m_log += "quiet round\n";
    for (int pass = 0; pass < 4 && !AllInStep(); ++pass) {
        for (HostSide* side : m_sides) SyncSide(*side, nullptr, 0);
    }
    ASSERT_TRUE(AllInStep()) << m_log;

    // A dataset that never synced before downloads what the service holds.
    HostSide fresh = MakeSide("fresh");
    ASSERT_TRUE(RunDueStep(fresh, CompareVersion_DownloadDue));
    Reopen(fresh);
    const SettingsView held = ReadSettingsView(*fresh);
    const SettingSnapshot heldSnapshot = ReadSnapshot(fresh.settingsPath);
    for (HostSide* side : m_sides) {
        Reopen(*side);
        EXPECT_EQ(Differences(held, "the service", ReadSettingsView(**side), side->name), std::vector<std::string>{})
            << m_log;
        EXPECT_TRUE(ReadSnapshot(side->settingsPath) == heldSnapshot) << side->name;
    }
    EXPECT_EQ(m_history.Lost(heldSnapshot), std::vector<std::string>{}) << m_log;
}

}  // namespace
}  // namespace duvo::test
