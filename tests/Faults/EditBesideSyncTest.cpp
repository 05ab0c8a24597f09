// Local edits beside a download or a merge of another process, and after an
// upload: no edit waits past the lock time-out, none is lost.
#include "KillPointFixtures.h"

namespace duvo::test {
namespace {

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

// A setting the upload created or edited, edited again before the next merge:
// the merge finds the cloud's row of it (the upload's own) and the later edit
// must stand, also when the upload could not ask the cloud whether its patch was
// the only change since, and so kept the file's version where it was.
TEST_F(CloudOperationKills, AnEditAfterTheUploadOutlivesTheNextMerge) {
    // Seed 537 writes the plumbing material material-0 at edits 0, 1 and 94.
    constexpr std::uint64_t kSeed = 537;
    const RecordDump::key_type material{"MTS", "material-0"};
    struct Case {
        bool createdBefore;  // by an earlier upload, so that the upload sends an edit
        bool checkpointDropped;
    };
    for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        const std::string project = std::string("edit-after-upload") + (c.createdBefore ? "-of-edit" : "") +
                                    (c.checkpointDropped ? "-dropped" : "");
        SCOPED_TRACE(project);
        NewProject(project);
        const int first = MepTabulaUtil::GetCloudVersion(tesk::StringUtil::FromUtf8(project));
        const fs::path work = Fresh("work.zset");
        ASSERT_TRUE(MepTabulaUtil::SetLocalVersion(work.wstring(), DataSetFilePath::DUVODDTFilePath, first));
        int before = first;
        if (c.createdBefore) {
            ASSERT_EQ(Edits(work, kSeed, 0, 1, "").exitCode, 0);
            ASSERT_EQ(Run("upload", work, project).exitCode, 0);
            ++before;
        }
        const int edit = c.createdBefore ? 1 : 0;
        ASSERT_EQ(Edits(work, kSeed, edit, edit + 1, "").exitCode, 0);
        // The upload's second request asks for the changes since its patch's version.
        if (c.checkpointDropped) m_proxy->FaultAt(2, ScriptedResponse::Dropped());
        ASSERT_EQ(Run("upload", work, project).exitCode, 0);
        bool changes = false;
        EXPECT_EQ(MepTabulaUtil::GetLocalVersion(work.wstring(), DataSetFilePath::DUVODDTFilePath, changes),
                  c.checkpointDropped ? before : before + 1);
        ASSERT_EQ(Edits(work, kSeed, 94, 95, "").exitCode, 0);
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
        EXPECT_NE(row->second.find("edit 94"), std::string::npos) << row->second;
    }
}

// A setting the upload created, removed after that upload died around its
// patch: the creation's note goes with the removal, so only the patch kept
// beside the file knows the cloud may hold the setting. The next sync takes it
// out of the cloud; written again before that sync, it stands as written, in
// the file and in the cloud, whether the service took the patch or not.
TEST_F(CloudOperationKills, ARemovalAfterAKilledUploadOutlivesTheNextSync) {
    // Seed 537 writes the plumbing material material-0 at edits 0 and 1 and removes it at edit 4.
    constexpr std::uint64_t kSeed = 537;
    const RecordDump::key_type material{"MTS", "material-0"};
    struct Case {
        bool serviceTookThePatch;
        bool writtenAgain;
    };
    for (const Case& c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        const std::string project = std::string("removal-after-killed-upload-") +
                                    (c.serviceTookThePatch ? "taken" : "lost") + (c.writtenAgain ? "-again" : "");
        SCOPED_TRACE(project);
        NewProject(project);
        const int first = MepTabulaUtil::GetCloudVersion(tesk::StringUtil::FromUtf8(project));
        const fs::path work = Fresh("work.zset");
        ASSERT_TRUE(MepTabulaUtil::SetLocalVersion(work.wstring(), DataSetFilePath::DUVODDTFilePath, first));
        ASSERT_EQ(Edits(work, kSeed, 0, 1, "").exitCode, 0);
        m_proxy->KillAt(1, c.serviceTookThePatch, &m_child);
        ASSERT_EQ(Run("upload", work, project).exitCode, -1) << "the upload was not killed at its patch";
        ASSERT_EQ(Edits(work, kSeed, 4, 5, "").exitCode, 0);
        if (c.writtenAgain) {
            ASSERT_EQ(Edits(work, kSeed, 1, 2, "").exitCode, 0);
        }

        const ChildRun sync = Run("merge", work, project);
        ASSERT_EQ(sync.exitCode, 0) << sync.out << sync.err;
        const FileState ended = StateOf(work);
        EXPECT_TRUE(ended.log.empty()) << ChangedRecords({}, ended.log);
        const std::map<std::string, std::string> held = Held(project);
        const auto row = held.find("ConfigTree/material-0");
        if (c.writtenAgain) {
            ASSERT_TRUE(ended.settings.count(material)) << "the sync took the setting written again away";
            EXPECT_NE(ended.settings.at(material).find("edit 1"), std::string::npos) << ended.settings.at(material);
            ASSERT_NE(row, held.end()) << "the cloud lacks the setting written again";
            EXPECT_NE(row->second.find("edit 1"), std::string::npos) << row->second;
        } else {
            EXPECT_FALSE(ended.settings.count(material)) << "the sync brought the removed setting back";
            EXPECT_EQ(row, held.end()) << "the cloud still holds the removed setting";
        }
    }
}

// The upload killed after the service took its patch, before the log was
// pruned; the user edits, renames and removes settings again before the next
// sync, some of them ones the patch carried. The merge that follows meets the
// patch's rows coming back and keeps what the user did since: it ends where an
// undisturbed upload, the same edits and their sync end.
TEST_F(CloudOperationKills, EditsAfterAKilledUploadOutliveTheNextMerge) {
    FuzzRun run("edits-after-killed-upload", 2.0);
    // Settings the cloud holds from a first upload; edited, and then the patch of
    // those edits is the one cut off.
    constexpr int kFirstUpload = kEdits / 4;
    constexpr int kBeforeUpload = kEdits / 2;
    std::uint64_t seed = run.Seed();
    const auto prepare = [&](const std::string& project, const std::string& name) {
        NewProject(project);
        const int first = MepTabulaUtil::GetCloudVersion(tesk::StringUtil::FromUtf8(project));
        const fs::path path = Fresh(name);
        EXPECT_TRUE(MepTabulaUtil::SetLocalVersion(path.wstring(), DataSetFilePath::DUVODDTFilePath, first));
        EXPECT_EQ(Edits(path, seed, 0, kFirstUpload, "").exitCode, 0);
        EXPECT_EQ(Run("upload", path, project).exitCode, 0);
        EXPECT_EQ(Edits(path, seed, kFirstUpload, kBeforeUpload, "").exitCode, 0);
        return path;
    };
    // A script is of use when its edits before the cut upload leave a patch to cut
    // off, and when it writes no setting again after an upload removed it: the
    // service brings such a setting back only by a recovery, which the script
    // never asks for. The test takes the first script from the seed on that is.
    const auto writtenBackAfterRemoval = [](const ChildRun& step) {
        return step.exitCode == 1 && step.err.find("only a recovery brings it back") != std::string::npos;
    };
    std::string reference;
    fs::path calm;
    for (int attempt = 0;; ++attempt, ++seed) {
        ASSERT_LT(attempt, 50) << "no edit script from seed " << run.Seed() << " is of use";
        reference = "killed-upload-ref-" + std::to_string(attempt);
        calm = prepare(reference, "calm.zset");
        if (StateOf(calm).log.empty()) continue;
        const ChildRun calmUpload = Run("upload", calm, reference);
        if (writtenBackAfterRemoval(calmUpload)) continue;
        ASSERT_EQ(calmUpload.exitCode, 0) << calmUpload.out << calmUpload.err;
        ASSERT_EQ(Edits(calm, seed, kBeforeUpload, kEdits, "").exitCode, 0);
        const ChildRun calmSync = Run("merge", calm, reference);
        if (writtenBackAfterRemoval(calmSync)) continue;
        ASSERT_EQ(calmSync.exitCode, 0) << calmSync.out << calmSync.err;
        break;
    }
    if (seed != run.Seed()) {
        std::printf("edits-after-killed-upload: edit script of seed %llu\n", static_cast<unsigned long long>(seed));
    }
    const std::vector<std::string> calmRows = CloudRowsOf(calm);
    const std::map<std::string, std::string> calmHeld = Held(reference);

    while (run.Next(2)) {
        SCOPED_TRACE(run.Where());
        const std::string project = "killed-upload-" + std::to_string(run.Round());
        const fs::path work = prepare(project, "work.zset");
        m_proxy->KillAt(1, true, &m_child);
        const ChildRun killed = Run("upload", work, project);
        ASSERT_EQ(killed.exitCode, -1) << "the upload was not killed at its patch: " << killed.out << killed.err;
        ASSERT_EQ(Edits(work, seed, kBeforeUpload, kEdits, "").exitCode, 0);

        const ChildRun merge = Run("merge", work, project);
        ASSERT_EQ(merge.exitCode, 0) << merge.out << merge.err;
        EXPECT_EQ(CloudRowsOf(work), calmRows) << "the settings file after the merge";
        EXPECT_TRUE(StateOf(work).log.empty()) << ChangedRecords({}, StateOf(work).log);
        ExpectHeldAsUndisturbed(project, calmHeld);
    }
}

}  // namespace
}  // namespace duvo::test
