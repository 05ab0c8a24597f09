#pragma once
// The fixtures of the kill tests: a helper process runs one operation on a
// settings file and is killed at a commit of the record database, at a step of
// the merge's copies or around a request; the tests look at what is left.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChangeStatusLog.h"
#include "ChildProcess.h"
#include "CloudServiceProcess.h"
#include "DataSetFilePath.h"
#include "FuzzSettings.h"
#include "FuzzSupport.h"
#include "LoopbackHttpServer.h"
#include "MepTabulaUtil.h"
#include "Recorders.h"
#include "ServiceProxy.h"
#include "TempDir.h"
#include "tesk/StringUtil.h"
// After the test framework: the REST library defines a macro U.
#include "CollaborationProjectSettingForPS.h"
#include "DuvoUserSessionUtils.h"
#include "MepProjectSettingHttpUtility.h"

namespace duvo::test {

namespace fs = std::filesystem;

inline constexpr int kEdits = 20;

inline fs::path Helper() {
    return fs::path(DUVO_BINARY_DIR) / "bin" / "SettingsKillHelper";
}

inline fs::path LogOf(const fs::path& settings) {
    return fs::path(LocalChangeStatusPath(settings.wstring()));
}

// The edits a run reported done: one past the last.
inline int DoneCount(const std::string& out) {
    std::istringstream lines(out);
    std::string word;
    int index = -1;
    int done = 0;
    while (lines >> word >> index) {
        if (word == "done") done = index + 1;
    }
    return done;
}

// The kill points a run with TABKIT_KILL_AT_COMMIT=0 passed, -1 when it did not say.
inline long long CountedPoints(const ChildRun& counted) {
    const std::string marker = "tabkit commit points: ";
    const std::size_t at = counted.err.rfind(marker);
    return at == std::string::npos ? -1 : std::stoll(counted.err.substr(at + marker.size()));
}

// Every setting of the file as the cloud's row, a line each, sorted: records the
// merge took back from the cloud are rewritten, and come in another order.
inline std::vector<std::string> CloudRowsOf(const fs::path& settings) {
    std::vector<std::string> lines;
    for (const CloudTableRows& table : EncodeSettingsFile(settings.wstring())) {
        for (const web::json::value& row : table.rows.as_array()) lines.push_back(table.table + " " + row.serialize());
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The settings without the file's header, which holds its version.
inline RecordDump WithoutHeader(RecordDump dump) {
    std::erase_if(dump, [](const auto& record) { return record.first.first == "000"; });
    return dump;
}

struct FileState {
    RecordDump settings;
    RecordDump log;
    bool operator==(const FileState&) const = default;
};

class LocalEditKills : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path base = m_dir.File("base.zset");
        ASSERT_TRUE(FillSettingsFile(base.wstring()));
        // With every id prefix the tests give the edits.
        ASSERT_EQ(RunChild(Helper(), {"parts", base.string(), "a-", "b-", "local-"}, {}).exitCode, 0);
        fs::remove(LogOf(base));
        m_recorders.Clear();
    }

    // A fresh copy of the filled file, without a log.
    fs::path Fresh(const std::string& name) const {
        const fs::path path = m_dir.File(name);
        fs::remove(path);
        fs::remove(LogOf(path));
        // And the patch a killed upload of an earlier round left in flight.
        fs::remove(fs::path(PatchInFlightPath(path.wstring())));
        fs::copy_file(m_dir.File("base.zset"), path);
        return path;
    }

    ChildRun Edits(const fs::path& settings, std::uint64_t seed, int from, int to, const std::string& killAt,
                   const std::string& idPrefix = "", const std::string& namePrefix = "") const {
        ChildEnvironment environment;
        if (killAt.empty()) {
            environment.unset.push_back("TABKIT_KILL_AT_COMMIT");
        } else {
            environment.set["TABKIT_KILL_AT_COMMIT"] = killAt;
        }
        std::vector<std::string> args = {"edits", settings.string(), std::to_string(seed), std::to_string(from),
                                         std::to_string(to)};
        if (!idPrefix.empty()) args.push_back(idPrefix);
        if (!namePrefix.empty()) args.push_back(namePrefix);
        return RunChild(Helper(), args, environment);
    }

    ChildRun Upload(const fs::path& settings, const std::string& server, const std::string& project,
                    const std::string& killAt, const std::function<void(pid_t)>& started = {}) const {
        ChildEnvironment environment;
        if (killAt.empty()) {
            environment.unset.push_back("TABKIT_KILL_AT_COMMIT");
        } else {
            environment.set["TABKIT_KILL_AT_COMMIT"] = killAt;
        }
        return RunChild(Helper(), {"upload", settings.string(), server, project}, environment, started);
    }

    // Both files opened through the record database first, which rolls back
    // what a killed commit left, then read record by record.
    FileState StateOf(const fs::path& settings) const {
        const std::wstring ddt = DataSetFilePath::DUVODDTFilePath;
        for (const fs::path& file : {settings, LogOf(settings)}) {
            // An empty file is a log whose first note was cut off before its commit: no log.
            if (!fs::exists(file) || (file != settings && fs::file_size(file) == 0)) continue;
            TabulaSession session = MepTabulaUtil::OpenTabulaSession(file.wstring(), ddt, false, false);
            EXPECT_TRUE(session) << file << " does not open";
            long count = 0;
            if (session) {
                EXPECT_TRUE(session->getNmbOfRecs(count));
            }
            session.Close();
        }
        return {DumpRecords(settings.string()),
                fs::exists(LogOf(settings)) ? DumpRecords(LogOf(settings).string()) : RecordDump{}};
    }

    // The change status a log record holds, or 0.
    static short StatusOf(const fs::path& log, const RecordDump::key_type& record) {
        short status = 0;
        TabulaSession session =
            MepTabulaUtil::OpenTabulaSession(log.wstring(), DataSetFilePath::DUVODDTFilePath, false, false);
        if (session && session->fetchEqualRec(record.first.c_str(), tesk::StringUtil::FromUtf8(record.second))) {
            session->getShort(1109, status);
        }
        session.Close();
        return status;
    }

    // The state after the first `count` edits of an undisturbed run.
    const FileState& After(std::uint64_t seed, int count) {
        auto found = m_after.find(count);
        if (found != m_after.end()) return found->second;
        const fs::path path = Fresh("after.zset");
        const ChildRun run = Edits(path, seed, 0, count, "");
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        return m_after[count] = StateOf(path);
    }

    TempDir m_dir;
    RecordingScope m_recorders;
    std::map<int, FileState> m_after;
};

// Cloud operations run by the helper against the local cloud service through a
// proxy, which can kill the helper at any of its requests: before the service
// saw it, or after the service answered it (for the upload: the patch accepted,
// the log not yet pruned).
class CloudOperationKills : public LocalEditKills {
protected:
    void SetUp() override {
        LocalEditKills::SetUp();
        m_service.emplace(std::string(DUVO_BINARY_DIR) + "/bin/DuvoCloudService", std::vector<std::string>{});
        ASSERT_TRUE(m_service->Start());
        m_proxy.emplace(m_service->BaseUrl());
        DuvoUserSessionUtils::SetSignedInUser(L"kill-user", L"kill-token");
    }
    void TearDown() override {
        m_proxy.reset();
        CollaborationProjectSettingForPS::Unconfigure();
        if (m_service) m_service->Stop();
    }

    ChildRun Run(const char* operation, const fs::path& settings, const std::string& project,
                 const std::string& killAt = "") {
        ChildEnvironment environment;
        if (killAt.empty()) {
            environment.unset.push_back("TABKIT_KILL_AT_COMMIT");
        } else {
            environment.set["TABKIT_KILL_AT_COMMIT"] = killAt;
        }
        ChildRun run = RunChild(Helper(), {operation, settings.string(), m_proxy->BaseUrl(), project}, environment,
                                [this](pid_t pid) { m_child = pid; });
        m_child = 0;
        m_lastRequests = m_proxy->Requests();
        // Why the service refused, for the message of a failure.
        for (const std::string& refusal : m_proxy->Refusals()) run.err += "the service refused " + refusal + "\n";
        m_proxy->Reset();
        return run;
    }

    void Point(const std::string& project) const {
        CollaborationProjectSettingForPS::Configure(
            {m_service->WideBaseUrl(), 10, tesk::StringUtil::FromUtf8(project), L"ds-1"});
    }

    // The project's rows as the service holds them, by table and id.
    std::map<std::string, std::string> Held(const std::string& project) const {
        Point(project);
        web::json::value data;
        std::map<std::string, std::string> rows;
        if (!DuvoProjectSettingHttpUtility::GetInstance()->GetCloudData(tesk::StringUtil::FromUtf8(project), 1, data)) {
            ADD_FAILURE() << "the service does not answer for " << project;
            return rows;
        }
        for (const auto& [table, list] : data.at("add").as_object()) {
            for (const web::json::value& row : list.as_array()) {
                rows[table + "/" + row.at("ID").as_string()] = row.serialize();
            }
        }
        return rows;
    }

    std::string NewProject(const std::string& name) const {
        Point(name);
        EXPECT_TRUE(DuvoProjectSettingHttpUtility::GetInstance()->ApplyDefaultProjectSettingTemplate(
            tesk::StringUtil::FromUtf8(name)));
        return name;
    }

    // A filled file with the edits of the seed on top, its log not yet uploaded.
    fs::path Edited(const std::string& name, std::uint64_t seed) const {
        const fs::path path = Fresh(name);
        const ChildRun edits = Edits(path, seed, 0, kEdits, "");
        EXPECT_EQ(edits.exitCode, 0) << edits.out << edits.err;
        return path;
    }

    // A file whose merge is due: the source dataset uploaded to the project since
    // the file's version, and the file holds edits of its own on top.
    fs::path MergeDue(const std::string& project, const std::string& name, std::uint64_t seed,
                      const std::string& localNames = "") {
        NewProject(project);
        const int first = MepTabulaUtil::GetCloudVersion(tesk::StringUtil::FromUtf8(project));
        EXPECT_GE(first, 1);
        EXPECT_EQ(Run("upload", Edited("source.zset", seed), project).exitCode, 0);
        const fs::path path = Fresh(name);
        EXPECT_TRUE(MepTabulaUtil::SetLocalVersion(path.wstring(), DataSetFilePath::DUVODDTFilePath, first));
        EXPECT_EQ(Edits(path, seed + 1, 0, kEdits, "", "local-", localNames).exitCode, 0);
        return path;
    }

    // Kills the next run at a request or, with killAt set, at a commit point.
    std::string ChooseKill(FuzzRun& run, int requests, int commitPoints) {
        const std::size_t choice = run.Below(static_cast<std::size_t>(2 * requests + commitPoints));
        if (choice < static_cast<std::size_t>(2 * requests)) {
            m_proxy->KillAt(1 + static_cast<int>(choice / 2), choice % 2 == 1, &m_child);
            return "";
        }
        return std::to_string(1 + choice - static_cast<std::size_t>(2 * requests));
    }

    // Every note the log lost since `before` is a change the cloud holds.
    void ExpectEveryNoteKeptOrSent(const FileState& before, const FileState& left, const std::string& project) const {
        const std::map<std::string, std::string> held = Held(project);
        for (const auto& [record, fields] : before.log) {
            if (left.log.count(record)) continue;
            bool inCloud = false;
            for (const auto& [key, row] : held) inCloud = inCloud || key.ends_with("/" + record.second);
            const bool removed = !before.settings.count(record);
            EXPECT_NE(inCloud, removed) << record.first << "/" << record.second << " left the log unsent";
        }
    }

    void ExpectHeldAsUndisturbed(const std::string& project, const std::map<std::string, std::string>& calmHeld) const {
        const std::map<std::string, std::string> endHeld = Held(project);
        EXPECT_EQ(endHeld.size(), calmHeld.size());
        for (const auto& [key, row] : calmHeld) {
            const auto found = endHeld.find(key);
            EXPECT_TRUE(found != endHeld.end() && found->second == row) << key << " differs from an undisturbed run";
        }
    }

    std::optional<CloudServiceProcess> m_service;
    std::optional<ServiceProxy> m_proxy;
    std::atomic<pid_t> m_child{0};
    int m_lastRequests = 0;  // requests of the last run
};

}  // namespace duvo::test
