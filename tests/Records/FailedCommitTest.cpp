// Writers that answer whether their change was stored. Under a file-size limit
// (set in a child process) the change fails at some step: for low limits in
// its statements, for higher ones only at the commit when the session closes,
// which writes the record's page deep in a large file. Over every limit the
// answer must be true exactly when the change is in the file afterwards.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "IDuvoDataSetFactory.h"
#include "IProjectSettingMaterial.h"
#include "MepTabulaUtil.h"
#include "RecordTestFixture.h"

namespace duvo {
namespace {

namespace fs = std::filesystem;

constexpr char kMaterialClass[] = "MTS";
constexpr short kNameField = 1601;
constexpr short kStatusField = 1109;
constexpr int kSeeded = 200;

// Runs work in a child whose files may not grow past limit bytes; its answer,
// or nullopt when the child did not end normally.
std::optional<bool> AnswerUnderFileSizeLimit(rlim_t limit, const std::function<bool()>& work) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the child
        const rlimit r{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(3);
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        return std::nullopt;
    }
    return WEXITSTATUS(status) == 0;
}

std::wstring SeedId(int i) {
    return L"seed-" + std::to_wstring(i);
}

class FailedCommitTest : public test::RecordTest {
protected:
    void SetUp() override {
        // Large files, so that the last record's page lies far from the start.
        for (const std::wstring& path : {DataPath(), StatusPath()}) {
            CTabula tb;
            ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(path, DdtPath(), &tb, true, true));
            for (int i = 0; i < kSeeded; ++i) {
                ASSERT_TRUE(tb.createRec(kMaterialClass, SeedId(i)));
                ASSERT_TRUE(tb.setWsz(kNameField, std::wstring(400, L'n') + std::to_wstring(i)));
                ASSERT_TRUE(tb.setShort(kStatusField, 2));
                ASSERT_TRUE(tb.saveRec());
            }
            ASSERT_TRUE(tb.closeDatabase());
        }
        fs::copy_file(m_dir.File("settings.zset"), m_dir.File("pristine.zset"));
        fs::copy_file(m_dir.File("settings_Status.zset"), m_dir.File("pristine_Status.zset"));
    }

    void Restore() {
        fs::copy_file(m_dir.File("pristine.zset"), m_dir.File("settings.zset"), fs::copy_options::overwrite_existing);
        fs::copy_file(m_dir.File("pristine_Status.zset"), m_dir.File("settings_Status.zset"),
                      fs::copy_options::overwrite_existing);
    }

    bool HasRecord(const std::wstring& path, const std::wstring& id, std::wstring* name = nullptr,
                   short* status = nullptr) const {
        CTabula tb;
        if (!MepTabulaUtil::OpenTabulaSession(path, DdtPath(), &tb, false, false)) return false;
        const bool found = tb.fetchEqualRec(kMaterialClass, id);
        if (found && name) tb.getWsz(kNameField, *name);
        if (found && status) tb.getShort(kStatusField, *status);
        tb.closeDatabase();
        return found;
    }
};

TEST_F(FailedCommitTest, EveryWriterAnswersWhetherItsChangeIsStored) {
    auto material = IDuvoDataSetFactory::Get()->CreateMaterial();
    std::wstring name(20000, L'm');
    material->SetName(name);
    const std::wstring newId = material->GetId();
    const IProjectSettingMaterial* written = material.get();

    auto doomed = IDuvoDataSetFactory::Get()->CreateMaterial();
    std::wstring lastId = SeedId(kSeeded - 1);
    doomed->SetId(lastId);
    const IProjectSettingMaterial* deleted = doomed.get();

    struct Case {
        const char* name;
        std::function<bool()> change;
        std::function<bool()> stored;
    };
    const Case cases[] = {
        {"material writer", [&] { return MepTabulaUtil::WriteMaterial(DataPath(), DdtPath(), written); },
         [&] {
             std::wstring stored;
             return HasRecord(DataPath(), newId, &stored) && stored == name;
         }},
        {"logged deletion", [&] { return MepTabulaUtil::DeleteMaterialList(DataPath(), DdtPath(), {deleted}); },
         [&] { return !HasRecord(DataPath(), lastId); }},
        {"change-status writer",
         [&] {
             return MepTabulaUtil::WriteLocalChangeStatus(DataPath(), DdtPath(), kMaterialClass, L"noted", 1, 1, 2);
         },
         [&] {
             short status = 0;
             return HasRecord(StatusPath(), L"noted", nullptr, &status) && status == 1;
         }},
    };
    const auto fileSize = static_cast<rlim_t>(fs::file_size(m_dir.File("pristine.zset")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool refused = false;
        bool done = false;
        for (rlim_t limit = 0; limit <= fileSize + 64 * 1024; limit += 8 * 1024) {
            SCOPED_TRACE("file size limit " + std::to_string(limit));
            Restore();
            const std::optional<bool> answer = AnswerUnderFileSizeLimit(limit, c.change);
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(*answer, c.stored());
            (*answer ? done : refused) = true;
        }
        // The limits reach from a change that cannot even start to one that fits.
        EXPECT_TRUE(refused);
        EXPECT_TRUE(done);
    }
}

}  // namespace
}  // namespace duvo
