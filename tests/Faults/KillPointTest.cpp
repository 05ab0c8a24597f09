// A local edit killed at a commit of the record database: the settings file and
// its change-status log still open, every edit reported done is in them, and
// repeating the edit that was cut off reaches the state of an undisturbed run.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <optional>

#include <filesystem>
#include <map>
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
#include "TempDir.h"
#include "tesk/StringUtil.h"
// After the test framework: the REST library defines a macro U.
#include <cpprest/http_client.h>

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

struct FileState {
    RecordDump settings;
    RecordDump log;
    bool operator==(const FileState&) const = default;
};

class LocalEditKills : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FillSettingsFile(m_dir.WFile("base.zset")));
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
                   const std::string& idPrefix = "") const {
        ChildEnvironment environment;
        if (killAt.empty()) {
            environment.unset.push_back("TABKIT_KILL_AT_COMMIT");
        } else {
            environment.set["TABKIT_KILL_AT_COMMIT"] = killAt;
        }
        std::vector<std::string> args = {"edits", settings.string(), std::to_string(seed), std::to_string(from),
                                         std::to_string(to)};
        if (!idPrefix.empty()) args.push_back(idPrefix);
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
    const std::string marker = "tabkit commit points: ";
    const std::size_t at = counted.err.rfind(marker);
    ASSERT_NE(at, std::string::npos) << counted.err;
    const long long points = std::stoll(counted.err.substr(at + marker.size()));
    ASSERT_GT(points, kEdits) << "the edits write and note what they change";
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

// The upload killed at a commit of its prune, or at its request: before the
// service saw the patch, or after the service took it and before the log was
// pruned. The log then still holds what the cloud holds; the next upload sends
// it again, the service takes the re-sent changes as done, and both the log and
// the cloud end where an undisturbed upload ends.
class UploadKills : public LocalEditKills {
protected:
    void SetUp() override {
        LocalEditKills::SetUp();
        m_service.emplace(std::string(DUVO_BINARY_DIR) + "/bin/DuvoCloudService", std::vector<std::string>{});
        ASSERT_TRUE(m_service->Start());
        // Every request goes through the proxy, which can kill the uploading helper
        // before it passes the request on or after the service answered it.
        m_proxy.Handle([this](const RecordedRequest& request) {
            const int number = ++m_requests;
            if (number == m_killAtRequest && !m_killAfterAnswer) return Kill();
            ScriptedResponse answer = Forward(request);
            if (number == m_killAtRequest && m_killAfterAnswer) return Kill();
            return answer;
        });
    }
    void TearDown() override {
        m_proxy.Handle({});
        if (m_service) m_service->Stop();
    }

    ScriptedResponse Kill() {
        if (m_child > 0) ::kill(m_child, SIGKILL);
        return ScriptedResponse::Dropped();
    }

    ScriptedResponse Forward(const RecordedRequest& request) const {
        try {
            web::http::client::http_client service(U(m_service->BaseUrl()));
            web::http::http_request forwarded(request.method);
            forwarded.set_request_uri(U(request.target));
            for (const auto& [name, value] : request.headers) {
                if (name == "Host" || name == "Content-Length" || name == "Connection") continue;
                forwarded.headers().add(U(name), U(value));
            }
            forwarded.set_body(request.body);
            const web::http::http_response answer = service.request(forwarded).get();
            ScriptedResponse response;
            response.status = answer.status_code();
            response.body = answer.extract_utf8string(true).get();
            return response;
        } catch (const std::exception&) {
            return ScriptedResponse::Text("text/plain", "proxy failed", 502);
        }
    }

    // The project's rows as the service holds them, by table and id.
    std::map<std::string, std::string> Held(const std::string& project) const {
        DuvoUserSessionUtils::SetSignedInUser(L"kill-user", L"kill-token");
        CollaborationProjectSettingForPS::Configure(
            {m_service->WideBaseUrl(), 10, tesk::StringUtil::FromUtf8(project), L"ds-1"});
        web::json::value data;
        std::map<std::string, std::string> rows;
        if (!DuvoProjectSettingHttpUtility::GetInstance()->GetCloudData(tesk::StringUtil::FromUtf8(project), 1, data)) {
            ADD_FAILURE() << "the service does not answer for " << project;
            return rows;
        }
        for (const auto& [table, list] : data.at("add").as_object()) {
            for (const web::json::value& row : list.as_array())
                rows[table + "/" + row.at("ID").as_string()] = row.serialize();
        }
        return rows;
    }

    std::string NewProject(const std::string& name) const {
        DuvoUserSessionUtils::SetSignedInUser(L"kill-user", L"kill-token");
        CollaborationProjectSettingForPS::Configure(
            {m_service->WideBaseUrl(), 10, tesk::StringUtil::FromUtf8(name), L"ds-1"});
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

    std::optional<CloudServiceProcess> m_service;
    LoopbackHttpServer m_proxy;
    std::atomic<int> m_requests{0};
    std::atomic<int> m_killAtRequest{0};
    std::atomic<bool> m_killAfterAnswer{false};
    std::atomic<pid_t> m_child{0};
};

TEST_F(UploadKills, AtEveryCommitAndAroundTheRequest) {
    FuzzRun run("kill-upload", 3.0);
    const std::uint64_t seed = run.Seed();
    while (run.Next(4)) {
        SCOPED_TRACE(run.Where());
        const std::string server = m_proxy.BaseUrl();
        // The undisturbed upload of the same file into a project of its own.
        const std::string reference = NewProject("ref-" + std::to_string(run.Round()));
        const fs::path calm = Edited("calm.zset", seed);
        m_killAtRequest = 0;
        ASSERT_EQ(Upload(calm, server, reference, "").exitCode, 0);
        const FileState calmEnd = StateOf(calm);
        ASSERT_TRUE(calmEnd.log.empty()) << "an upload that went through forgets the log";

        const std::string project = NewProject("kill-" + std::to_string(run.Round()));
        const fs::path work = Edited("work.zset", seed);
        const FileState before = StateOf(work);
        bool changes = false;
        const int version = MepTabulaUtil::GetLocalVersion(work.wstring(), DataSetFilePath::DUVODDTFilePath, changes);
        const int mode = static_cast<int>(run.Below(3));
        std::string killAt;
        m_requests = 0;
        m_killAtRequest = mode < 2 ? 1 : 0;
        m_killAfterAnswer = mode == 1;
        if (mode == 2) killAt = std::to_string(1 + run.Below(4));
        SCOPED_TRACE("mode " + std::to_string(mode) + " commit point " + killAt);
        const ChildRun killed = Upload(work, server, project, killAt, [this](pid_t pid) { m_child = pid; });
        m_child = 0;
        m_killAtRequest = 0;
        if (mode < 2) {
            EXPECT_EQ(killed.exitCode, -1) << "the upload was not killed at its request: " << killed.out;
        }

        // Both files open, the header keeps its version, and the settings are untouched;
        // every note is still in the log unless the cloud holds its change.
        const FileState left = StateOf(work);
        EXPECT_EQ(ChangedRecords(before.settings, left.settings), "") << "the upload changed settings";
        bool changesLeft = false;
        EXPECT_EQ(MepTabulaUtil::GetLocalVersion(work.wstring(), DataSetFilePath::DUVODDTFilePath, changesLeft),
                  version);
        if (killed.exitCode != 0) {
            const std::map<std::string, std::string> held = Held(project);
            for (const auto& [record, fields] : before.log) {
                if (left.log.count(record)) continue;
                bool inCloud = false;
                for (const auto& [key, row] : held) inCloud = inCloud || key.ends_with("/" + record.second);
                const bool removed = !before.settings.count(record);
                EXPECT_NE(inCloud, removed) << record.first << "/" << record.second << " left the log unsent";
            }
        }

        // The next upload completes and ends where the undisturbed one ended.
        const ChildRun again = Upload(work, server, project, "");
        ASSERT_EQ(again.exitCode, 0) << killed.out << killed.err << again.out << again.err;
        const FileState ended = StateOf(work);
        EXPECT_TRUE(ended.log.empty()) << ChangedRecords({}, ended.log);
        const std::map<std::string, std::string> held = Held(project);
        const std::map<std::string, std::string> calmHeld = Held(reference);
        ASSERT_FALSE(calmHeld.empty()) << "the undisturbed upload sent nothing";
        EXPECT_EQ(held.size(), calmHeld.size());
        for (const auto& [key, row] : calmHeld) {
            const auto found = held.find(key);
            EXPECT_TRUE(found != held.end() && found->second == row) << key << " differs from an undisturbed upload";
        }
    }
}

}  // namespace
}  // namespace duvo::test
