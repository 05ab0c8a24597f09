// A local edit killed at a commit of the record database: the settings file and
// its change-status log still open, every edit reported done is in them, and
// repeating the edit that was cut off reaches the state of an undisturbed run.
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
namespace {

namespace fs = std::filesystem;

constexpr int kEdits = 20;

fs::path Helper() {
    return fs::path(DUVO_BINARY_DIR) / "bin" / "SettingsKillHelper";
}

fs::path LogOf(const fs::path& settings) {
    return settings.parent_path() / (settings.stem().string() + "_Status" + settings.extension().string());
}

// The edits a run reported done: one past the last.
int DoneCount(const std::string& out) {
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
long long CountedPoints(const ChildRun& counted) {
    const std::string marker = "tabkit commit points: ";
    const std::size_t at = counted.err.rfind(marker);
    return at == std::string::npos ? -1 : std::stoll(counted.err.substr(at + marker.size()));
}

// Every setting of the file as the cloud's row, a line each, sorted: records the
// merge took back from the cloud are rewritten, and come in another order.
std::vector<std::string> CloudRowsOf(const fs::path& settings) {
    std::vector<std::string> lines;
    for (const CloudTableRows& table : EncodeSettingsFile(settings.wstring())) {
        for (const web::json::value& row : table.rows.as_array()) lines.push_back(table.table + " " + row.serialize());
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The settings without the file's header, which holds its version.
RecordDump WithoutHeader(RecordDump dump) {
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

TEST_F(LocalEditKills, EveryCommitOfEveryKindOfEdit) {
    FuzzRun run("kill-local-edits", 3.0);
    const std::uint64_t seed = run.Seed();
    // How many kill points an undisturbed run passes.
    const ChildRun counted = Edits(Fresh("counted.zset"), seed, 0, kEdits, "0");
    ASSERT_EQ(counted.exitCode, 0) << counted.out << counted.err;
    const long long points = CountedPoints(counted);
    // Some seeds draw edits that find nothing to change, so only "some" is certain.
    ASSERT_GT(points, 0) << "the edits write and note what they change\n" << counted.err;
    const FileState undisturbed = After(seed, kEdits);

    while (run.Next(3)) {
        const long long point = 1 + static_cast<long long>(run.Below(static_cast<std::size_t>(points)));
        SCOPED_TRACE(run.Where() + " kill point " + std::to_string(point));
        const fs::path work = Fresh("work.zset");
        const ChildRun killed = Edits(work, seed, 0, kEdits, std::to_string(point));
        ASSERT_EQ(killed.exitCode, -1) << "the helper was not killed: " << killed.out << killed.err;
        const int done = DoneCount(killed.out);

        // Every edit reported done is there; the one cut off is there whole or not at all,
        // in the settings file and in its log each.
        const FileState left = StateOf(work);
        const FileState& before = After(seed, done);
        const FileState& withCutOff = After(seed, std::min(done + 1, kEdits));
        EXPECT_TRUE(left.settings == before.settings || left.settings == withCutOff.settings)
            << "settings file after " << done << " edits matches neither state";
        EXPECT_TRUE(left.log == before.log || left.log == withCutOff.log)
            << "change-status log after " << done << " edits matches neither state";

        // Repeating the cut-off edit and going on ends where an undisturbed run ends.
        const ChildRun again = Edits(work, seed, done, kEdits, "");
        ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
        const FileState ended = StateOf(work);
        EXPECT_EQ(ChangedRecords(undisturbed.settings, ended.settings), "") << "settings file after the repeated run";
        // A deletion cut off between the commit of its note and the commit of the file
        // is repeated on a log that has already dropped the created setting's note: the
        // repeat notes a removal. The upload sends it, and the service takes the removal
        // of an id it never held as done; anything else in the log must match.
        RecordDump log = ended.log;
        for (auto it = log.begin(); it != log.end();) {
            const bool extra = !undisturbed.log.count(it->first);
            if (extra && StatusOf(LogOf(work), it->first) == 3 && !ended.settings.count(it->first)) {
                it = log.erase(it);
            } else {
                ++it;
            }
        }
        EXPECT_EQ(ChangedRecords(undisturbed.log, log), "") << "change-status log after the repeated run";
    }
}

// Two processes editing one settings file at once, each its own settings: every
// edit of both is in the file and in the log, as if they had run one after the other.
TEST_F(LocalEditKills, TwoProcessesEditingOneFileLoseNoWrite) {
    FuzzRun run("two-local-editors", 2.0);
    const std::uint64_t seed = run.Seed();
    const fs::path alone = Fresh("alone.zset");
    ASSERT_EQ(Edits(alone, seed, 0, kEdits, "", "a-").exitCode, 0);
    ASSERT_EQ(Edits(alone, seed + 1, 0, kEdits, "", "b-").exitCode, 0);
    const FileState oneAfterTheOther = StateOf(alone);
    while (run.Next(2)) {
        SCOPED_TRACE(run.Where());
        const fs::path shared = Fresh("shared.zset");
        ChildRun first;
        std::thread other([&] { first = Edits(shared, seed, 0, kEdits, "", "a-"); });
        const ChildRun second = Edits(shared, seed + 1, 0, kEdits, "", "b-");
        other.join();
        // An edit that waited past the lock time-out would answer false and stop its run.
        ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
        ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
        const FileState ended = StateOf(shared);
        EXPECT_EQ(ChangedRecords(oneAfterTheOther.settings, ended.settings), "") << "settings file";
        EXPECT_EQ(ChangedRecords(oneAfterTheOther.log, ended.log), "") << "change-status log";
    }
}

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

// The upload killed at a commit of its prune or around its request: the log
// still holds what the cloud does not; the next upload sends it again, the
// service takes what it already holds as done, and both the log and the cloud
// end where an undisturbed upload ends.
TEST_F(CloudOperationKills, Upload) {
    FuzzRun run("kill-upload", 3.0);
    const std::uint64_t seed = run.Seed();
    while (run.Next(4)) {
        SCOPED_TRACE(run.Where());
        const std::string reference = NewProject("upload-ref-" + std::to_string(run.Round()));
        const fs::path calm = Edited("calm.zset", seed);
        const ChildRun calmRun = Run("upload", calm, reference);
        ASSERT_EQ(calmRun.exitCode, 0) << calmRun.out << calmRun.err;
        ASSERT_EQ(ChangedRecords({}, StateOf(calm).log), "") << "an upload that went through forgets the log\n"
                                                             << calmRun.out << calmRun.err;
        const std::map<std::string, std::string> calmHeld = Held(reference);
        ASSERT_FALSE(calmHeld.empty()) << "the undisturbed upload sent nothing";

        const std::string project = NewProject("upload-" + std::to_string(run.Round()));
        const fs::path work = Edited("work.zset", seed);
        const FileState before = StateOf(work);
        bool changes = false;
        const int version = MepTabulaUtil::GetLocalVersion(work.wstring(), DataSetFilePath::DUVODDTFilePath, changes);
        const std::string killAt = ChooseKill(run, 1, 4);
        SCOPED_TRACE("commit point " + killAt);
        const ChildRun killed = Run("upload", work, project, killAt);
        if (killAt.empty()) {
            EXPECT_EQ(killed.exitCode, -1) << "the upload was not killed at its request: " << killed.out;
        }

        // Both files open, the settings and the header's version are untouched, and
        // every note is still in the log unless the cloud holds its change.
        const FileState left = StateOf(work);
        EXPECT_EQ(ChangedRecords(before.settings, left.settings), "") << "the upload changed settings";
        EXPECT_EQ(MepTabulaUtil::GetLocalVersion(work.wstring(), DataSetFilePath::DUVODDTFilePath, changes), version);
        ExpectEveryNoteKeptOrSent(before, left, project);

        const ChildRun again = Run("upload", work, project);
        ASSERT_EQ(again.exitCode, 0) << killed.out << killed.err << again.out << again.err;
        const FileState ended = StateOf(work);
        EXPECT_TRUE(ended.log.empty()) << ChangedRecords({}, ended.log);
        ExpectHeldAsUndisturbed(project, calmHeld);
    }
}

// The download killed at its commit or around any of its requests: the file is
// as before or as after the download, header included, never in between; the
// next download ends where an undisturbed one ends.
TEST_F(CloudOperationKills, Download) {
    FuzzRun run("kill-download", 3.0);
    const std::uint64_t seed = run.Seed();
    const std::string project = NewProject("download");
    ASSERT_EQ(Run("upload", Edited("source.zset", seed), project).exitCode, 0);
    // A file of another dataset that never saw the cloud: the download brings all of it.
    const fs::path calm = Fresh("calm.zset");
    const FileState before = StateOf(calm);
    const ChildRun counted = Run("download", calm, project, "0");
    ASSERT_EQ(counted.exitCode, 0) << counted.out << counted.err;
    const int requests = m_lastRequests;
    const FileState downloaded = StateOf(calm);
    ASSERT_NE(ChangedRecords(before.settings, downloaded.settings), "") << "the download brought nothing";
    const int points = static_cast<int>(CountedPoints(counted));
    ASSERT_GT(points, 0) << counted.err;
    ASSERT_GT(requests, 0);

    while (run.Next(4)) {
        SCOPED_TRACE(run.Where());
        const fs::path work = Fresh("work.zset");
        const std::string killAt = ChooseKill(run, requests, points);
        SCOPED_TRACE("commit point " + killAt);
        const ChildRun killed = Run("download", work, project, killAt);
        EXPECT_EQ(killed.exitCode, -1) << "the download was not killed: " << killed.out;
        // The header is written last, in a session of its own, so that content the
        // download could not finish is applied again: a kill just before it leaves
        // the new settings under the old version, and the next download re-applies them.
        const FileState left = StateOf(work);
        EXPECT_TRUE(WithoutHeader(left.settings) == WithoutHeader(before.settings) ||
                    WithoutHeader(left.settings) == WithoutHeader(downloaded.settings))
            << "the killed download left the settings in between";
        EXPECT_TRUE(left.log == before.log) << "the download changed the log";
        // A file already at the cloud's version answers false after its success notice.
        const ChildRun again = Run("download", work, project);
        if (left.settings != downloaded.settings) {
            ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
        }
        const FileState ended = StateOf(work);
        EXPECT_EQ(ChangedRecords(downloaded.settings, ended.settings), "");
        EXPECT_EQ(ChangedRecords(downloaded.log, ended.log), "");
    }
}

// One process edits locally while another downloads into the same file: neither
// waits past the lock time-out, and the file holds every edit, on top of the
// download or, when an edit was noted before the download looked at the log
// (a download refuses to run over local changes), without it.
TEST_F(CloudOperationKills, EditingWhileDownloading) {
    FuzzRun run("edit-while-downloading", 2.0);
    const std::uint64_t seed = run.Seed();
    // Both files stand at the project's first version; the download brings the
    // changes another dataset uploaded since, the edits touch other settings.
    const std::string project = NewProject("edit-download");
    const int first = MepTabulaUtil::GetCloudVersion(tesk::StringUtil::FromUtf8(project));
    ASSERT_GE(first, 1);
    ASSERT_EQ(Run("upload", Edited("source.zset", seed), project).exitCode, 0);
    const auto atFirstVersion = [this, first](const std::string& name) {
        const fs::path path = Fresh(name);
        EXPECT_TRUE(MepTabulaUtil::SetLocalVersion(path.wstring(), DataSetFilePath::DUVODDTFilePath, first));
        return path;
    };
    const fs::path alone = atFirstVersion("alone.zset");
    ASSERT_EQ(Run("download", alone, project).exitCode, 0);
    const int requests = m_lastRequests;
    ASSERT_EQ(Edits(alone, seed + 1, 0, kEdits, "", "local-").exitCode, 0);
    const FileState oneAfterTheOther = StateOf(alone);
    const fs::path refused = atFirstVersion("refused.zset");
    ASSERT_EQ(Edits(refused, seed + 1, 0, kEdits, "", "local-").exitCode, 0);
    const FileState editsOnly = StateOf(refused);
    while (run.Next(2)) {
        SCOPED_TRACE(run.Where());
        const fs::path shared = atFirstVersion("shared.zset");
        // The editor starts when the service has answered the download's last request,
        // so that its edits meet the download's session on the file.
        std::promise<void> fetched;
        m_proxy->WhenAnswered(requests, [&fetched] { fetched.set_value(); });
        ChildRun edits;
        std::thread editor([&] {
            fetched.get_future().wait_for(std::chrono::seconds(60));
            edits = Edits(shared, seed + 1, 0, kEdits, "", "local-");
        });
        const ChildRun download = Run("download", shared, project);
        editor.join();
        ASSERT_EQ(edits.exitCode, 0) << edits.out << edits.err;
        const FileState ended = StateOf(shared);
        const FileState& expected = download.exitCode == 0 ? oneAfterTheOther : editsOnly;
        if (download.exitCode != 0) {
            EXPECT_NE(download.err.find("本地配置有未上传的修改"), std::string::npos) << download.out << download.err;
        }
        EXPECT_EQ(ChangedRecords(expected.settings, ended.settings), "") << "settings file";
        EXPECT_EQ(ChangedRecords(expected.log, ended.log), "") << "change-status log";
    }
}

// The merge killed at a commit, at a step of its copy or copy-back, or around
// any of its requests: both files open, every local edit is in the file's log
// or in the cloud, and the next merge ends where an undisturbed one ends, in
// the file and in the cloud.
TEST_F(CloudOperationKills, Merge) {
    FuzzRun run("kill-merge", 4.0);
    const std::uint64_t seed = run.Seed();
    const std::string reference = "merge-ref";
    const fs::path calm = MergeDue(reference, "calm.zset", seed);
    const ChildRun counted = Run("merge", calm, reference, "0");
    ASSERT_EQ(counted.exitCode, 0) << counted.out << counted.err;
    const int requests = m_lastRequests;
    // The merge stores the version it merged, below the one its upload made, so the
    // next round downloads the upload back: the state to compare is after that.
    // A file already at the cloud's version answers false to it.
    Run("download", calm, reference);
    const FileState merged = StateOf(calm);
    const std::vector<std::string> mergedRows = CloudRowsOf(calm);
    EXPECT_TRUE(merged.log.empty()) << ChangedRecords({}, merged.log);
    const std::map<std::string, std::string> calmHeld = Held(reference);
    const int points = static_cast<int>(CountedPoints(counted));
    ASSERT_GT(points, 0) << counted.err;
    ASSERT_GT(requests, 0);

    while (run.Next(3)) {
        SCOPED_TRACE(run.Where());
        const std::string project = "merge-" + std::to_string(run.Round());
        const fs::path work = MergeDue(project, "work.zset", seed);
        const FileState before = StateOf(work);
        const std::string killAt = ChooseKill(run, requests, points);
        SCOPED_TRACE("commit point " + killAt);
        const ChildRun killed = Run("merge", work, project, killAt);
        EXPECT_EQ(killed.exitCode, -1) << "the merge was not killed: " << killed.out;

        const FileState left = StateOf(work);
        ExpectEveryNoteKeptOrSent(before, left, project);

        const ChildRun again = Run("merge", work, project);
        ASSERT_EQ(again.exitCode, 0) << killed.out << killed.err << again.out << again.err;
        Run("download", work, project);
        const FileState ended = StateOf(work);
        // Compared as the cloud's rows: a row the merge took back from the cloud may be
        // laid out apart from the one written here, with the same settings in it.
        EXPECT_EQ(CloudRowsOf(work), mergedRows) << "settings file after the repeated merge";
        EXPECT_TRUE(ended.log.empty()) << ChangedRecords({}, ended.log);
        ExpectHeldAsUndisturbed(project, calmHeld);
    }
}

// One process edits locally while another merges into the same file, the editor
// started at one of the merge's requests, so that its edits meet the merge's
// copy, its copy-back or its upload. No edit waits past the lock time-out, none
// is lost, a merge that found the file changed under it leaves the file as it
// was plus the edits, and the next merge ends where merging before and after
// the edits ends.
TEST_F(CloudOperationKills, EditingWhileMerging) {
    FuzzRun run("edit-while-merging", 3.0);
    const std::uint64_t seed = run.Seed();
    const auto edit = [&](const fs::path& settings) {
        return Edits(settings, seed + 2, 0, kEdits, "", "editor-", "editor ");
    };
    const std::string reference = "edit-merge-ref";
    const fs::path calm = MergeDue(reference, "calm.zset", seed, "local ");
    const ChildRun calmMerge = Run("merge", calm, reference);
    ASSERT_EQ(calmMerge.exitCode, 0) << calmMerge.out << calmMerge.err;
    const int requests = m_lastRequests;
    ASSERT_GT(requests, 0);
    ASSERT_EQ(edit(calm).exitCode, 0);
    const ChildRun calmAgain = Run("merge", calm, reference);
    ASSERT_EQ(calmAgain.exitCode, 0) << calmAgain.out << calmAgain.err;
    Run("download", calm, reference);
    const FileState merged = StateOf(calm);
    ASSERT_TRUE(merged.log.empty()) << ChangedRecords({}, merged.log);
    const std::map<std::string, std::string> calmHeld = Held(reference);
    const fs::path refused = MergeDue("edit-merge-refused", "refused.zset", seed, "local ");
    ASSERT_EQ(edit(refused).exitCode, 0);
    const FileState editsOnly = StateOf(refused);

    std::chrono::steady_clock::duration longest{};
    while (run.Next(3)) {
        const std::string project = "edit-merge-" + std::to_string(run.Round());
        const fs::path work = MergeDue(project, "work.zset", seed, "local ");
        // Request 0: the editor starts with the merge.
        const int at = static_cast<int>(run.Below(static_cast<std::size_t>(requests) + 1));
        const auto delay = std::chrono::milliseconds(run.Below(20));
        SCOPED_TRACE(run.Where() + " editor after request " + std::to_string(at) + " and " +
                     std::to_string(delay.count()) + " ms");
        std::promise<void> reached;
        std::once_flag once;
        const auto start = [&] { std::call_once(once, [&] { reached.set_value(); }); };
        if (at == 0) start();
        m_proxy->WhenAnswered(at, start);
        ChildRun edits;
        std::thread editor([&] {
            reached.get_future().wait();
            std::this_thread::sleep_for(delay);
            edits = edit(work);
        });
        const auto began = std::chrono::steady_clock::now();
        const ChildRun merge = Run("merge", work, project);
        const auto took = std::chrono::steady_clock::now() - began;
        longest = std::max(longest, took);
        // A merge that asked fewer requests than the undisturbed one.
        start();
        editor.join();
        ASSERT_EQ(edits.exitCode, 0) << "an edit waited past the lock time-out\n" << edits.out << edits.err;
        EXPECT_LT(took, std::chrono::seconds(30)) << "the merge waited on the editor";

        const FileState left = StateOf(work);
        if (merge.exitCode != 0) {
            EXPECT_NE(merge.err.find("覆盖文件失败"), std::string::npos)
                << "the merge failed, and not for the file changed under it\n"
                << merge.out << merge.err;
            EXPECT_EQ(ChangedRecords(editsOnly.settings, left.settings), "") << "settings file after the refused merge";
            EXPECT_EQ(ChangedRecords(editsOnly.log, left.log), "") << "change-status log after the refused merge";
        } else {
            // Each of the editor's settings as its edits left it, and noted unless sent.
            RecordDump mine = left.settings;
            RecordDump wanted = editsOnly.settings;
            const auto others = [](const auto& record) { return !record.first.second.starts_with("editor-"); };
            std::erase_if(mine, others);
            std::erase_if(wanted, others);
            EXPECT_EQ(ChangedRecords(wanted, mine), "") << "the editor's settings after the merge";
            ExpectEveryNoteKeptOrSent(editsOnly, left, project);
        }

        const ChildRun again = Run("merge", work, project);
        ASSERT_EQ(again.exitCode, 0) << merge.out << merge.err << again.out << again.err;
        Run("download", work, project);
        const FileState ended = StateOf(work);
        EXPECT_EQ(ChangedRecords(WithoutHeader(merged.settings), WithoutHeader(ended.settings)), "")
            << "settings file after the repeated merge";
        EXPECT_TRUE(ended.log.empty()) << ChangedRecords({}, ended.log);
        bool changes = false;
        EXPECT_EQ(MepTabulaUtil::GetLocalVersion(work.wstring(), DataSetFilePath::DUVODDTFilePath, changes),
                  MepTabulaUtil::GetCloudVersion(tesk::StringUtil::FromUtf8(project)));
        ExpectHeldAsUndisturbed(project, calmHeld);
    }
    std::printf("edit-while-merging: longest merge %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()));
}

// A setting the upload created, edited again before the next merge: the merge
// finds the cloud's row of it (the upload's own) and the later edit must stand.
TEST_F(CloudOperationKills, AnEditAfterTheUploadOutlivesTheNextMerge) {
    // Seed 537 writes the plumbing material material-0 twice: edits 0 and 1.
    constexpr std::uint64_t kSeed = 537;
    const std::string project = NewProject("edit-after-upload");
    const int first = MepTabulaUtil::GetCloudVersion(tesk::StringUtil::FromUtf8(project));
    const fs::path work = Fresh("work.zset");
    ASSERT_TRUE(MepTabulaUtil::SetLocalVersion(work.wstring(), DataSetFilePath::DUVODDTFilePath, first));
    ASSERT_EQ(Edits(work, kSeed, 0, 1, "").exitCode, 0);
    ASSERT_EQ(Run("upload", work, project).exitCode, 0);
    ASSERT_EQ(Edits(work, kSeed, 1, 2, "").exitCode, 0);
    const RecordDump::key_type material{"MTS", "material-0"};
    const std::string edited = StateOf(work).settings.at(material);

    const ChildRun merge = Run("merge", work, project);
    ASSERT_EQ(merge.exitCode, 0) << merge.out << merge.err;
    const FileState ended = StateOf(work);
    EXPECT_TRUE(ended.log.empty()) << ChangedRecords({}, ended.log);
    ASSERT_TRUE(ended.settings.count(material));
    EXPECT_EQ(ended.settings.at(material), edited) << "the merge took the upload's row back over the edit";
    const std::map<std::string, std::string> held = Held(project);
    const auto row = held.find("ConfigTree/material-0");
    ASSERT_NE(row, held.end());
    EXPECT_NE(row->second.find("edit 1"), std::string::npos) << row->second;
}

}  // namespace
}  // namespace duvo::test
