/*
 * Prepares the starting state of a merge test, runs the merge and reads back what it left. Each
 * MergeKind carries its own row builders, so Downloaded can feed a row to the applier of that
 * kind, and the other local-state helpers then change the record or add a status log entry. A test
 * shapes the settings file and the log first, then scripts the loopback server's answers, then
 * calls Merge and looks at LogStatus, Name or Bytes. The constructor points the static session and
 * project settings at that server, and the destructor takes the project configuration back.
 */
#include "MergeTestSupport.h"

#include <fstream>
#include <sstream>

#include "ChangeStatusLog.h"
#include "CollaborationProjectSettingForPS.h"
#include "DuvoUserSessionUtils.h"
#include "DuvoVersionUtils.h"
#include "MepTabulaMerge.h"
#include "MepTabulaUtil.h"
#include "RecordFieldIds.h"
#include "tesk/FileUtility.h"
#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

// JSON strings are narrow here, so wide ids and names go in as UTF-8.
web::json::value Str(const std::wstring& text) {
    return web::json::value::string(tesk::StringUtil::ToUtf8(text));
}

web::json::value SystemTypeRow(const std::wstring& id, const std::wstring& name, bool electrical) {
    web::json::value row = web::json::value::object();
    row["ID"] = Str(id);
    row["systemType"] = Str(name);
    row["code"] = Str(L"");
    row["description"] = Str(L"");
    row["systemCategory"] = web::json::value::number(1);
    row["CreateTime"] = web::json::value::number(0);
    // The two system type tables differ in this one key; its array is present but empty, so a row
    // names no bound or fitting ids.
    if (electrical) {
        row["bindIDs"] = web::json::value::array();
    } else {
        row["fittingIds"] = web::json::value::array();
    }
    return row;
}

web::json::value Node(const std::wstring& id, const std::wstring& name, const std::wstring& group) {
    web::json::value node = web::json::value::object();
    node["ID"] = Str(id);
    node["text"] = Str(name);
    node["groupName"] = Str(group);
    node["parentID"] = Str(L"");
    // The key is present with a null value, which is not the same row as one without the key.
    node["content"] = web::json::value::null();
    return node;
}

// Where a kind's cloud table carries another MEP type than its records.
int TableMepType(const MergeKind& kind) {
    // Electrical system types are the exception: their records have MEP type 6, but the table is
    // applied with 5. Pipe system types share the class code but have discipline 2, so they keep
    // their 1. The std::string makes == compare characters and not pointers.
    return std::string(kind.classCode) == "SYS" && kind.discipline == 3 ? 5 : kind.recordMepType;
}

}  // namespace

std::vector<MergeKind> MergeKinds() {
    // The inner lambda captures by value because it is stored in the returned MergeKind and
    // outlives this call.
    auto systemType = [](bool electrical) {
        return [electrical](const std::wstring& id, const std::wstring& name) {
            return SystemTypeRow(id, name, electrical);
        };
    };
    auto node = [](std::wstring group) {
        return [group](const std::wstring& id, const std::wstring& name) { return Node(id, name, group); };
    };
    // Makes a builder of broken rows: it builds a complete row and takes one key out, so the row
    // differs from a good one in that key alone. Erasing a key that is not there throws, so the
    // key must be one that the wrapped builder sets. The key pointer is kept, not copied, which
    // works for the literals passed below.
    auto without = [](auto make, const char* key) {
        return [make, key](const std::wstring& id) {
            web::json::value row = make(id, L"broken");
            row.erase(key);
            return row;
        };
    };
    // The two numbers in each entry are recordMepType and then discipline. For the ConfigTree
    // kinds the group is given twice, once for choosing the applier and once inside the node
    // builder as groupName, and the two must agree.
    return {
        {"pipe system types", "SYS", L"PipeSystemType", L"", 1, 2, systemType(false),
         without(systemType(false), "systemType")},
        {"electrical system types", "SYS", L"ElectricalSystemType", L"", 6, 3, systemType(true),
         without(systemType(true), "bindIDs")},
        {"pipe fitting groups", "MSG", L"ConfigTree", L"pipeFittingGroup", 1, 2, node(L"pipeFittingGroup"),
         without(node(L"pipeFittingGroup"), "text")},
        {"cable-tray sizes", "PSI", L"ConfigTree", L"cableTray", 3, 3, node(L"cableTray"),
         without(node(L"cableTray"), "text")},
        {"pipe materials", "MTS", L"ConfigTree", L"MaterialSeries", 1, 2, node(L"MaterialSeries"),
         without(node(L"MaterialSeries"), "parentID")},
    };
}

// Rows keep their order, and an empty list still gives the table key with an empty array. For a
// group the key is "ConfigTree"; the group itself is told only by each node's groupName.
web::json::value KindTable(const MergeKind& kind, const std::vector<web::json::value>& rows) {
    web::json::value object = web::json::value::object();
    web::json::value array = web::json::value::array(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) array[i] = rows[i];
    object[tesk::StringUtil::ToUtf8(kind.table)] = array;
    return object;
}

void RecordingReporter::ReportProgress(double percent) {
    reported.push_back(percent);
    // The comparison is exact, so the hook runs only if the merge reports precisely the armed
    // percentage. The value is already in reported when the hook starts.
    if (m_hook && m_hookAt && *m_hookAt == percent) {
        // The hook is taken out of the member before it runs, so it fires once, does not start
        // itself again through a nested report, and may arm a new hook with At. A moved-from
        // std::function has no guaranteed state, hence the explicit null.
        auto hook = std::move(m_hook);
        m_hook = nullptr;
        hook();
    }
}

// The log path is derived from LocalPath(), which is ready because the SyncTest base is
// constructed first.
MergeTest::MergeTest() : m_statusPath(LocalChangeStatusPath(LocalPath())) {
    DuvoUserSessionUtils::SetSignedInUser(L"user-5d1c", L"tok-Qx81-secret");
    DuvoZalConfigUtil::SetCurrentEnv(L"");
    DuvoVersionUtils::SetProductVersion(L"2.4.0");
    // The server member exists by the time the body runs, so its base URL can be handed out. The
    // project id must stay the same as in the paths of AnswerChanges and in the call in Merge.
    CollaborationProjectSettingForPS::Configure({m_server.WideBaseUrl(), 10, L"proj-1", L"ds-1"});
}

// The body runs before m_server is destroyed, so the configuration stops naming the server while
// it still exists.
MergeTest::~MergeTest() {
    CollaborationProjectSettingForPS::Unconfigure();
}

void MergeTest::Downloaded(const MergeKind& kind, const std::wstring& id, const std::wstring& name) {
    const web::json::value add = KindTable(kind, {kind.row(id, name)});
    const web::json::value del = web::json::value::object();
    // Kept apart from the session's result: InSession tells whether the file was opened and
    // committed, this flag whether the applier accepted the row.
    bool applied = false;
    ASSERT_TRUE(InSession(LocalPath(), [&](CTabula& tb) {
        // Kinds without a group are whole tables. Among the ConfigTree groups, MaterialSeries has
        // its own applier, while pipe fitting groups and cable-tray sizes share the one that takes
        // the class code.
        if (kind.group.empty()) {
            applied =
                DownloadOneTableData(add, del, &tb, kind.classCode, kind.table, TableMepType(kind), kind.discipline);
        } else if (kind.group == L"MaterialSeries") {
            applied = DownloadPipeSizeTableData(add, del, &tb, kind.group, kind.discipline);
        } else {
            applied = DownloadSizeTableData(add, del, &tb, kind.group, kind.classCode);
        }
    }));
    ASSERT_TRUE(applied) << kind.label;
}

void MergeTest::CreatedLocally(const MergeKind& kind, const std::wstring& id, const std::wstring& name) {
    Downloaded(kind, id, name);
    // Status 1 marks a creation, as 2 and 3 below mark an edit and a removal. The entry gets
    // recordMepType and not TableMepType, so an electrical system type is logged with 6 although
    // its table is applied with 5.
    ASSERT_TRUE(MepTabulaUtil::WriteLocalChangeStatus(LocalPath(), DdtPath(), kind.classCode, id, 1, kind.recordMepType,
                                                      kind.discipline));
}

void MergeTest::EditedLocally(const MergeKind& kind, const std::wstring& id, const std::wstring& name) {
    ASSERT_TRUE(InSession(LocalPath(), [&](CTabula& tb) {
        // A failed ASSERT here leaves only the lambda; InSession still closes the database
        // afterwards. The record must already exist, since the edit works on the fetched one.
        ASSERT_TRUE(tb.fetchEqualRec(kind.classCode, id));
        ASSERT_TRUE(tb.setWsz(RecordFieldId::Name, name) && tb.saveRec());
    }));
    ASSERT_TRUE(MepTabulaUtil::WriteLocalChangeStatus(LocalPath(), DdtPath(), kind.classCode, id, 2, kind.recordMepType,
                                                      kind.discipline));
}

void MergeTest::RemovedLocally(const MergeKind& kind, const std::wstring& id) {
    // The record has to be there to be deleted. The log entry is written after the session has
    // closed and is what still tells of the removal.
    ASSERT_TRUE(InSession(LocalPath(), [&](CTabula& tb) { ASSERT_TRUE(tb.deleteRec(kind.classCode, id)); }));
    ASSERT_TRUE(MepTabulaUtil::WriteLocalChangeStatus(LocalPath(), DdtPath(), kind.classCode, id, 3, kind.recordMepType,
                                                      kind.discipline));
}

void MergeTest::AnswerChanges(int fromVersion, const web::json::value& add, const web::json::value& del) {
    web::json::value data = web::json::value::object();
    data["add"] = add;
    data["del"] = del;
    AnswerChanges(fromVersion, data.serialize());
}

// The data text goes into the body unparsed, so a test can also answer with malformed data. The
// answer is tied to one path: fromVersion 3 answers /api/DownloadVersion/proj-1/3.
void MergeTest::AnswerChanges(int fromVersion, const std::string& dataJson) {
    m_server.AnswerPath("/api/DownloadVersion/proj-1/" + std::to_string(fromVersion),
                        ScriptedResponse::Json("{\"code\":\"10000\",\"data\":" + dataJson + "}"));
}

// These answers are queued in list order without a path, unlike those of AnswerChanges.
void MergeTest::AnswerVersions(const std::vector<int>& versions) {
    for (int version : versions)
        m_server.Enqueue(ScriptedResponse::Json("{\"code\":\"10000\",\"data\":" + std::to_string(version) + "}"));
}

bool MergeTest::Merge(RecordingReporter& reporter, int localVersion, bool& localChangesRemain) {
    // The cloud is taken to be one version ahead: a localVersion of 3 passes 4 and 3. The combined
    // database and the files folder lie in the test's own directory.
    return MepTabulaUtil::MergeCloudAndLocalDataset(L"proj-1", &reporter, localVersion + 1, localVersion, LocalPath(),
                                                    DdtPath(), m_dir.WFile("combined.db"), m_dir.WFile("files"),
                                                    localChangesRemain);
}

std::optional<short> MergeTest::LogStatus(const char* classCode, const std::wstring& id) const {
    CTabula tb;
    // Stays empty when the log cannot be opened, has no entry for this class and id, or the entry
    // yields no short in field 1109.
    std::optional<short> status;
    if (MepTabulaUtil::OpenTabulaSession(StatusPath(), DdtPath(), &tb, false, false) &&
        tb.fetchEqualRec(classCode, id)) {
        short value = 0;
        if (tb.getShort(1109, value)) status = value;
    }
    tb.closeDatabase();
    return status;
}

std::wstring MergeTest::Name(const char* classCode, const std::wstring& id) const {
    // A missing record gives an empty name, just as a record with an empty name does.
    return SnapshotText(Snapshot(LocalPath(), classCode, id), RecordFieldId::Name);
}

std::string MergeTest::Bytes(const std::wstring& path) const {
    // Binary mode keeps line ends as they are, so two files can be compared byte for byte. A file
    // that cannot be opened gives the same empty string as an empty file.
    std::ifstream in(tesk::ToFsPath(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace duvo::test
