// The collaboration demo as scripts/run-main.sh runs it, judged by what it leaves
// behind: two record files with the same settings field by field, the conflict won
// by the cloud, the clashing name numbered, both copies at the cloud's version with
// no local change left, and the service gone, also when the demo is killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "CloudServiceProcess.h"
#include "DataSetFilePath.h"
#include "MepTabulaUtil.h"
#include "SyncTestSupport.h"
#include "TempDir.h"
#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

constexpr short kNameField = 1601;
constexpr short kConnectionSerieField = 1609;  // of a serie ("SMS"): its "COS" record
constexpr short kMaterialField = 1504;         // of a size module ("PSI"): its "MTS" record
// The kinds that travel through the cloud; the header keeps each file's own times.
const std::vector<std::string> kSyncedClasses = {"SYS", "SMS", "MTS", "PSI", "MSG", "COS"};

using RecordKey = std::pair<std::string, std::wstring>;

std::string FieldsText(const RecordSnapshot& record) {
    std::string text;
    for (const auto& [field, value] : record) text += std::to_string(field) + "=" + value + ";";
    return text;
}

// A serie's connection serie and a duct size module's material travel inside their
// owner's cloud row, and each copy gives them an id of its own when it downloads them.
// The reference stands for the referenced record's fields, so such records are
// compared through their owners; `referenced` collects their keys.
void InlineReferences(FileSnapshot& records, std::set<RecordKey>& referenced) {
    const auto inlineField = [&](RecordSnapshot& record, short field, const char* classCode) {
        const auto reference = record.find(field);
        if (reference == record.end()) return;
        const auto target = records.find({classCode, SnapshotText(record, field)});
        if (target == records.end()) return;
        reference->second = FieldsText(target->second);
        referenced.insert(target->first);
    };
    for (auto& [key, record] : records) {
        if (key.first == "SMS") inlineField(record, kConnectionSerieField, "COS");
        if (key.first == "PSI") inlineField(record, kMaterialField, "MTS");
    }
}

// Both copies' records with the ones of a copy's own ids compared through their owners.
void ExpectSameSettings(FileSnapshot a, FileSnapshot b) {
    std::set<RecordKey> referenced;
    InlineReferences(a, referenced);
    InlineReferences(b, referenced);
    for (const RecordKey& key : referenced) {
        if (a.count(key) && b.count(key)) continue;
        a.erase(key);
        b.erase(key);
    }
    EXPECT_EQ(a, b);
}

std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether a process runs whose command line names the folder: the demo's service
// is started with its state below it.
bool ServiceRunsIn(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string commandLine = ReadWhole(entry.path() / "cmdline");
        if (commandLine.find("DuvoCloudService") != std::string::npos &&
            commandLine.find(folder.string()) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Generous: a loaded machine may take a while to deliver the stop and end the service.
bool ServiceGoneWithin(const std::filesystem::path& folder, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (ServiceRunsIn(folder)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::set<std::wstring> MaterialNames(const FileSnapshot& records) {
    std::set<std::wstring> names;
    for (const auto& [key, record] : records) {
        if (key.first == "MTS") names.insert(SnapshotText(record, kNameField));
    }
    return names;
}

TEST(SampleHostDemo, BringsBothCopiesInStepThroughTheCloud) {
    TempDir folder;
    const ChildRun demo = RunChild(BuiltSampleHost(), {folder.Path().string(), "demo"});
    ASSERT_EQ(demo.exitCode, 0) << demo.out << demo.err;
    EXPECT_NE(demo.out.find("A and B hold the same settings."), std::string::npos) << demo.out;
    EXPECT_FALSE(ServiceRunsIn(folder.Path()));

    const std::wstring a = folder.WFile("A/settings.zset");
    const std::wstring b = folder.WFile("B/settings.zset");
    const FileSnapshot recordsA = SnapshotOfFile(a, kSyncedClasses);
    const FileSnapshot recordsB = SnapshotOfFile(b, kSyncedClasses);
    ASSERT_FALSE(recordsA.empty());
    ExpectSameSettings(recordsA, recordsB);

    // A renamed PPR first and kept its name; B's rename lost. Both added 铜: B's is numbered.
    const std::set<std::wstring> names = MaterialNames(recordsA);
    EXPECT_TRUE(names.count(L"PPR 冷水管")) << "A's rename";
    EXPECT_FALSE(names.count(L"PPR 热水管")) << "B's rename";
    EXPECT_FALSE(names.count(L"PPR"));
    EXPECT_TRUE(names.count(L"铜"));
    EXPECT_TRUE(names.count(L"铜(1)"));

    for (const std::wstring& file : {a, b}) {
        bool hasLocalChanges = true;
        EXPECT_GT(MepTabulaUtil::GetLocalVersion(file, DataSetFilePath::DUVODDTFilePath, hasLocalChanges), 0);
        EXPECT_FALSE(hasLocalChanges);
    }
    bool unused = false;
    const int version = MepTabulaUtil::GetLocalVersion(a, DataSetFilePath::DUVODDTFilePath, unused);
    EXPECT_EQ(MepTabulaUtil::GetLocalVersion(b, DataSetFilePath::DUVODDTFilePath, unused), version);

    // The service's state says the same: a fresh service on it finds A in step.
    CloudServiceProcess service(std::string(DUVO_BINARY_DIR) + "/bin/DuvoCloudService",
                                {"--state", folder.File("cloud/state.db").string()});
    ASSERT_TRUE(service.Start());
    ChildEnvironment environment;
    environment.set = {{"DUVO_TOKEN", "demo-token-a"}};
    const ChildRun compared = RunChild(BuiltSampleHost(),
                                       {tesk::StringUtil::ToUtf8(a), "compare", "--server", service.BaseUrl(),
                                        "--project", "demo-project", "--user", "alice"},
                                       environment);
    EXPECT_EQ(compared.exitCode, 0) << compared.out << compared.err;
    EXPECT_NE(compared.out.find("cloud version: " + std::to_string(version) + "\n"), std::string::npos) << compared.out;
    EXPECT_NE(compared.out.find("due: nothing, in step\n"), std::string::npos) << compared.out;
}

// A demo killed outright cannot stop its service itself; the service goes with it.
TEST(SampleHostDemo, AKilledDemoLeavesNoServiceBehind) {
    TempDir folder;
    const std::string outFile = folder.File("demo.out").string();
    std::vector<std::string> words{BuiltSampleHost().string(), folder.Path().string(), "demo"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t host = 0;
    ASSERT_EQ(posix_spawn(&host, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The host prints that the service listens only once it does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool listening = false;
    while (!listening && std::chrono::steady_clock::now() < deadline) {
        listening = ReadWhole(outFile).find(" listening on ") != std::string::npos;
        if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(host, SIGKILL);
    int status = 0;
    waitpid(host, &status, 0);
    ASSERT_TRUE(listening) << ReadWhole(outFile);
    EXPECT_TRUE(ServiceGoneWithin(folder.Path(), std::chrono::seconds(60)));
}

}  // namespace
}  // namespace duvo::test
