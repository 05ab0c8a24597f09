// Synchronisation against its plain-SQLite floors on a project of N settings
// (BenchProject.h):
// - download apply: the change data of the whole project, as text in memory,
//   parsed with the REST library and applied through the appliers in one
//   session on a new file, committed; beside parsing the same text and writing
//   the same records as plain rows in one transaction;
// - patch building for the upload: the change-status log read, the settings it
//   names read and encoded into the patch body; beside reading the same rows
//   with plain SQLite and building the same body with the REST library;
// - the peak memory of the largest download against the parsed document's size.
//   sync_bench [--reps=R] [N ...]      (default N: 1000 10000 100000)
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cpprest/json.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BenchProject.h"
#include "CollaborationProjectSettingForPS.h"
#include "DataSetFilePath.h"
#include "DuvoUserSessionUtils.h"
#include "LoopbackHttpServer.h"
#include "MepCloudSettingTable.h"
#include "MepProjectSettingHttpUtility.h"
#include "MepTabulaSyncAppliers.h"
#include "MepTabulaSyncChangeLog.h"
#include "MepTabulaSyncDownload.h"
#include "MepTabulaUtil.h"
#include "PlainSql.h"
#include "PlainSync.h"
#include "RatioBench.h"
#include "Tabula.h"
#include "tesk/StringUtil.h"

namespace fs = std::filesystem;
using namespace duvo;
using namespace duvo::bench;

namespace {

// The first two bound the median of the per-repetition time ratios against the plain side; the
// memory one bounds the peak of a single download against the size of its parsed document.
constexpr double kDownloadBound = 2.0;
constexpr double kPatchBound = 2.0;
constexpr double kPeakMemoryBound = 2.0;
// Per change, the merge may cost this much more at the next size.
constexpr double kMergeFlatTolerance = 1.25;
// Marks the run of this program that RunPeakOnce starts for itself. main must look for it before
// ParseOptions, which would reject it as neither an option nor a size.
constexpr char kPeakOnce[] = "--peak-once";

// The cloud's change data of the whole project: every setting created.
std::string ChangeText(int n) {
    // A project of its own rather than the shared one of ProjectOf, because its lists are moved
    // out into the senders below.
    Project project = MakeProject(n);
    const DuvoProjectSettingHttpUtility& client = *DuvoProjectSettingHttpUtility::GetInstance();
    web::json::value add = web::json::value::object();
    int index = 0;
    std::vector<tesk::OwnerPtr<IProjectSettingMaterial>> materials;
    // Materials and groups hang on the size modules and series, so they have to be gathered before
    // those lists are moved away.
    for (const auto& module : project.sizeModules) {
        if (module->GetMaterial()) materials.push_back(SameIdCopy(*module->GetMaterial()));
    }
    std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>> groups;
    std::set<std::wstring> groupIds;
    for (const auto& serie : project.series) {
        const IProjectSettingMEPMaterialSerieGroup* group = serie->GetSerieGroup();
        // Several series may name the same group; the insert succeeds only for the first one with
        // a given id, so each group goes into the change data once.
        if (group && groupIds.insert(group->GetId()).second) groups.push_back(SameIdCopy(*group));
    }
    // Each call puts its list into the same add object. The first failure stops the chain and
    // aborts, as a partial document would make both sides measure less than the project.
    if (!client.SendCreatedOrEditedSystemTypeList(add, L"-", std::move(project.systemTypes), false, true) ||
        !client.SendCreatedOrEditedMEPMaterialSerieList(add, L"-", std::move(project.series), false, true) ||
        !client.SendCreatedOrEditedSizeModelList(add, index, L"-", std::move(project.sizeModules), false, true) ||
        !client.SendCreatedOrEditedMateriaList(add, index, L"-", std::move(materials), false, true) ||
        !client.SendCreatedOrEditedMaterieSerieGroupList(add, index, L"-", std::move(groups), false, true)) {
        std::abort();
    }
    // The two members a change document has here: ApplyDocument takes its rows from "add", and
    // "del" stays empty because everything counts as newly created.
    web::json::value data = web::json::value::object();
    data["add"] = std::move(add);
    data["del"] = web::json::value::object();
    return data.serialize();
}

// Applies the "add" of an already parsed document in one session. The close is checked and lies
// within the timed run, so its cost counts for the store and a failed one never yields a time.
void ApplyDocument(const web::json::value& data, const fs::path& file) {
    CTabula tb;
    if (!MepTabulaUtil::OpenTabulaSession(Wide(file), DataSetFilePath::DUVODDTFilePath, &tb, true, true)) std::abort();
    OutsideContentChanges outside;
    double percent = 0;
    if (!ApplyCloudAdditions(data.at("add"), &tb, outside, percent, {})) std::abort();
    if (!tb.closeDatabase()) std::abort();
}

// Parsing belongs to the timed run, because PlainApplyDownload starts from the same text and has
// to parse it too.
void StoreApplyDownload(const std::string& text, const fs::path& file) {
    ApplyDocument(web::json::value::parse(text), file);
}

long StoreRecordCount(const fs::path& file) {
    CTabula tb;
    long count = 0;
    if (!MepTabulaUtil::OpenTabulaSession(Wide(file), DataSetFilePath::DUVODDTFilePath, &tb, false, false) ||
        !tb.getNmbOfRecs(count)) {
        std::abort();
    }
    tb.closeDatabase();
    return count;
}

// Adds up the rows of the six plain tables, to be set against StoreRecordCount, which gives one
// total for the whole file.
long PlainRowCount(const fs::path& file) {
    sqlite3* db = Open(file, false);
    long count = 0;
    for (const char* table : {"psi", "mts", "sms", "cos", "msg", "sys"}) {
        Statement st(db, (std::string("SELECT count(*) FROM ") + table).c_str());
        if (st.Step()) count += st.ColumnInt(0);
    }
    sqlite3_close(db);
    return count;
}

// Pastes the data in as it is, so it must already be JSON text: Envelope("1") gives
// {"code":"10000","data":1}.
std::string Envelope(const std::string& data) {
    return "{\"code\":\"10000\",\"data\":" + data + "}";
}

// The service the driver downloads from: a loopback server answering the
// whole project's change data for a file without version.
class ScriptedCloud {
public:
    // The server member is already constructed when this body runs, so the answers are in place
    // before Configure makes its address known. The user and the configuration are set through
    // static calls and so reach beyond this object; keep just one instance alive at a time.
    explicit ScriptedCloud(const std::string& changeText) {
        m_server.AnswerPath("/api/GetVersion/bench", test::ScriptedResponse::Json(Envelope("1")));
        m_server.AnswerPath("/api/DownloadVersion/bench/0", test::ScriptedResponse::Json(Envelope(changeText)));
        m_server.AnswerPath("/api/workunit/downloadData/bench-set", test::ScriptedResponse::Json(Envelope("[]")));
        DuvoUserSessionUtils::SetSignedInUser(L"bench-user", L"bench-token");
        CollaborationProjectSettingForPS::Configure({m_server.WideBaseUrl(), 600, L"bench", L"bench-set"});
    }
    ScriptedCloud(const ScriptedCloud&) = delete;
    ScriptedCloud& operator=(const ScriptedCloud&) = delete;
    // Runs before the server member is destroyed, so the configuration never points at a server
    // that is gone.
    ~ScriptedCloud() { CollaborationProjectSettingForPS::Unconfigure(); }

private:
    test::LoopbackHttpServer m_server;
};

void DriverDownload(const fs::path& file) {
    if (!MepTabulaUtil::SyncDataFromCloud(false, nullptr, Wide(file), DataSetFilePath::DUVODDTFilePath,
                                          Wide(WorkDir() / "combined.db"), Wide(WorkDir() / "files"), nullptr)) {
        std::abort();
    }
}

// The change data fetched alone: the request, the answer read and parsed.
void FetchChangeData() {
    // The same fetch that the driver makes, timed alone so that its share in the driver's time can
    // be read off. The parsed document is dropped when the function returns, within the timed run.
    web::json::value data;
    if (!DuvoProjectSettingHttpUtility::GetInstance()->GetCloudData(L"bench", 0, data)) std::abort();
}

// Times four ways to handle the same change text, then checks that they stored equally much before
// trusting the ratios. Only the ratio of the appliers to plain SQLite and the two count checks
// decide the result.
bool CompareDownloads(int n, int repetitions) {
    const Project& project = ProjectOf(n);
    const std::string text = ChangeText(n);
    const fs::path store = WorkDir() / ("download-store-" + std::to_string(n) + ".zset");
    const fs::path plain = WorkDir() / ("download-plain-" + std::to_string(n) + ".db");
    const fs::path driven = WorkDir() / ("download-driver-" + std::to_string(n) + ".zset");
    // Must outlive the runs below: the driver and the fetch both ask this server.
    const ScriptedCloud cloud(text);
    // The position in this list is the index used with Time and Ratio below: 0 appliers, 1 plain
    // SQLite, 2 driver, 3 fetch alone.
    const std::vector<Side> sides{
        {[&] { RemoveDbFile(store); }, [&] { StoreApplyDownload(text, store); }},
        {[&] { RemoveDbFile(plain); }, [&] { PlainApplyDownload(text, plain); }},
        {[&] { RemoveDbFile(driven); }, [&] { DriverDownload(driven); }},
        {{}, FetchChangeData},
    };
    // Files are removed before each run and not after, so those of the last repetition are still
    // there for the counts.
    const Timings t = RunInterleaved(sides, repetitions);
    // The header record is the store's own.
    const long records = StoreRecordCount(store);
    const long rows = PlainRowCount(plain);
    // Equal counts or one record more on the store's side pass: for 1200 rows, 1200 or 1201
    // records. Anything else means the sides did different work, and their times say nothing.
    if (records != rows && records != rows + 1) {
        std::printf("  N=%d: the appliers stored %ld records, plain SQLite %ld rows\n", n, records, rows);
        return false;
    }
    const int items = static_cast<int>(project.Settings());
    std::printf("  change data: %zu bytes of text\n", text.size());
    PrintTime("download apply, appliers", n, t.Time(0), items);
    PrintTime("download apply, plain SQLite", n, t.Time(1), items);
    PrintTime("download through the driver", n, t.Time(2), items);
    PrintTime("  of it the fetch (HTTP, parse)", n, t.Time(3), items);
    bool within = PrintRatio("download apply / plain SQLite", n, t.Ratio(0, 1), kDownloadBound);
    // The driver also fetches over HTTP, which the floor does not: reported, not bounded.
    PrintRatio("driver / plain SQLite", n, t.Ratio(2, 1), kDownloadBound);
    // The driver writes the header as well.
    const long drivenRecords = StoreRecordCount(driven);
    // Compared with the appliers' count, not with the plain rows, again allowing one record more.
    if (drivenRecords != records && drivenRecords != records + 1) {
        std::printf("  N=%d: the driver stored %ld records, the appliers %ld\n", n, drivenRecords, records);
        return false;
    }
    return within;
}

// A settings file and the change-status log that belongs to it; the patch and the merge benches
// both work on such pairs.
struct PatchFiles {
    fs::path data;
    fs::path log;
};

// Takes the upload's own two steps: BuildUploadPatch collects the logged changes into a patch, and
// UploadPatchBody turns that into the body. An empty change list aborts, since timing a patch
// without changes would measure nothing.
web::json::value StorePatch(const PatchFiles& files, const std::wstring& componentDb) {
    const DuvoProjectSettingHttpUtility& client = *DuvoProjectSettingHttpUtility::GetInstance();
    const std::wstring projectId = L"bench";
    const std::wstring data = Wide(files.data);
    const std::wstring ddt = DataSetFilePath::DUVODDTFilePath;
    std::vector<LoggedChange> changes;
    PatchInProgress patch;
    int localVersion = 0;
    if (!BuildUploadPatch(client, {projectId, data, ddt, componentDb}, {}, nullptr, changes, patch, localVersion) ||
        changes.empty()) {
        std::abort();
    }
    return UploadPatchBody(client, localVersion, std::move(patch));
}

// Where two texts first differ, with some context, for the mismatch report.
std::string FirstDifference(const std::string& a, const std::string& b) {
    // Ends at the first differing byte, or at the end of the shorter text when one is a prefix of
    // the other.
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    // A difference at 200 shows bytes 120 to 279, one at 50 starts from 0. The start is never
    // beyond either text's end, so substr cannot throw.
    const std::size_t from = at > 80 ? at - 80 : 0;
    return "store: ..." + a.substr(from, 160) + "\n  plain: ..." + b.substr(from, 160);
}

// Both file pairs are written once, outside the timing, and every repetition builds its body from
// them anew. The ratio counts only if the two bodies agree.
bool ComparePatches(int n, int repetitions) {
    const Project& project = ProjectOf(n);
    const PatchFiles store{WorkDir() / ("patch-store-" + std::to_string(n) + ".zset"),
                           WorkDir() / ("patch-store-" + std::to_string(n) + "_Status.zset")};
    const PatchFiles plain{WorkDir() / ("patch-plain-" + std::to_string(n) + ".db"),
                           WorkDir() / ("patch-plain-" + std::to_string(n) + "_Status.db")};
    StoreWrite(project, store.data, store.log);
    PlainWrite(project, plain.data, plain.log);
    const std::wstring componentDb = Wide(WorkDir() / "components.db");
    const DuvoProjectSettingHttpUtility& client = *DuvoProjectSettingHttpUtility::GetInstance();
    // What the plain side cannot read from its tables. Version 0 has to match the local version
    // that BuildUploadPatch reports for the store's file, or the bodies differ.
    const PatchFrame frame{DuvoProjectSettingHttpUtility::GetClientProductVersion(), client.GetUserId(), 0};

    // Each run overwrites its body, so the last repetition's pair is what gets compared.
    web::json::value storeBody;
    web::json::value plainBody;
    const std::vector<Side> sides{
        {{}, [&] { storeBody = StorePatch(store, componentDb); }},
        {{}, [&] { plainBody = PlainBuildPatch(plain.data, plain.log, componentDb, frame); }},
    };
    const Timings t = RunInterleaved(sides, repetitions);
    const std::string storeText = storeBody.serialize();
    const std::string plainText = plainBody.serialize();
    // Comparing the serialized text is strict: the order of the list entries counts as well as
    // their values.
    if (storeText != plainText) {
        std::printf("  N=%d: the patches differ\n  %s\n", n, FirstDifference(storeText, plainText).c_str());
        return false;
    }
    const int items = static_cast<int>(project.Settings());
    std::printf("  patch body: %zu bytes of text\n", storeText.size());
    PrintTime("patch build, upload", n, t.Time(0), items);
    PrintTime("patch build, plain SQLite", n, t.Time(1), items);
    return PrintRatio("patch build / plain SQLite", n, t.Ratio(0, 1), kPatchBound);
}

// --- the merge of one table ---------------------------------------------------------

// A pipe system type's cloud row.
web::json::value SystemTypeRowOf(const std::wstring& id, const std::wstring& name) {
    web::json::value row = web::json::value::object();
    row["ID"] = web::json::value::string(tesk::StringUtil::ToUtf8(id));
    row["systemType"] = web::json::value::string(tesk::StringUtil::ToUtf8(name));
    row["code"] = web::json::value::string("J");
    row["description"] = web::json::value::string(tesk::StringUtil::ToUtf8(L"低区市政直供"));
    // The same category number that WriteLocalSystemType sets, so both sides of the merge describe
    // the same kind of system.
    row["systemCategory"] = web::json::value::number(21);
    row["CreateTime"] = web::json::value::number(static_cast<std::uint64_t>(1700000000000));
    row["fittingIds"] = web::json::value::array();
    return row;
}

// The cloud rows, the deletions and the local edits all take their ids from here, which is what
// makes them meet as one record in the merge.
std::wstring SharedId(int i) {
    return L"sys-shared-" + std::to_wstring(i);
}

// Writes one local system type the way an edit or a creation would: with a shared id it changes an
// existing record, with a new id it adds one. It takes the file's path, not an open session.
void WriteLocalSystemType(const std::wstring& data, const std::wstring& id, const std::wstring& name) {
    tesk::OwnerPtr<IProjectSettingSystemType> systemType = Factory().CreateSystemType();
    std::wstring text = id;
    systemType->SetId(text);
    text = name;
    systemType->SetName(text);
    text = L"J";
    systemType->SetCode(text);
    systemType->SetDisciplineId(MEPDiscipline_Plumbing);
    systemType->SetMEPType(MEPObjectType_Pipe);
    systemType->SetClassification(static_cast<MEPSystemClassification>(21));
    if (!MepTabulaUtil::WriteSystemType(data, DataSetFilePath::DUVODDTFilePath, systemType.get())) std::abort();
}

// n system types held by both sides; the cloud edited all of them (n rows in
// "add" and in "del"), and locally half of them were edited (each a conflict)
// and as many created, every tenth under a name the cloud now gives (renamed).
struct MergeCase {
    // The prepared starting state, which is only copied from; the merge runs on the files of work.
    PatchFiles original;
    PatchFiles work;
    web::json::value add;
    web::json::value del;
};

// For n = 1000 this gives 1000 cloud edits, 500 local edits on the even ids and 500 local
// creations, 50 of them under a name that a cloud edit also gives.
MergeCase MakeMergeCase(int n) {
    const std::string stem = "merge-" + std::to_string(n);
    MergeCase c{{WorkDir() / (stem + ".zset"), WorkDir() / (stem + "_Status.zset")},
                {WorkDir() / (stem + "-work.zset"), WorkDir() / (stem + "-work_Status.zset")},
                web::json::value::object(),
                web::json::value::object()};
    const std::wstring data = Wide(c.original.data);
    const std::wstring ddt = DataSetFilePath::DUVODDTFilePath;
    web::json::value shared = web::json::value::array(static_cast<std::size_t>(n));
    web::json::value edited = web::json::value::array(static_cast<std::size_t>(n));
    web::json::value removed = web::json::value::array(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // The stored and the edited row share the id but not the name, so each cloud row is a real
        // change.
        shared[at] = SystemTypeRowOf(SharedId(i), L"生活给水 " + std::to_wstring(i));
        edited[at] = SystemTypeRowOf(SharedId(i), L"给水 " + std::to_wstring(i));
        web::json::value gone = web::json::value::object();
        gone["ID"] = web::json::value::string(tesk::StringUtil::ToUtf8(SharedId(i)));
        gone["version"] = web::json::value::number(1);
        removed[at] = std::move(gone);
    }
    c.add["PipeSystemType"] = std::move(edited);
    c.del["PipeSystemType"] = std::move(removed);
    {
        CTabula tb;
        CTabula log;
        // The shared rows are stored through the tb session before the local writes, which need
        // them there to count as edits instead of creations.
        if (!MepTabulaUtil::OpenTabulaSession(data, ddt, &tb, true, true) ||
            !MepTabulaUtil::OpenTabulaSession(Wide(c.original.log), ddt, &log, true, true) ||
            SyncSystemTypeRows(&tb, MEPObjectType_Pipe, MEPDiscipline_Plumbing, shared).failed > 0) {
            std::abort();
        }
        for (int i = 0; i < n; i += 2) WriteLocalSystemType(data, SharedId(i), L"本地 " + std::to_wstring(i));
        for (int i = 0; i < n / 2; ++i) {
            // Creation 10 is named like the cloud's edited row 10 and so clashes with it; creation
            // 11 gets a name of its own.
            const std::wstring name = i % 10 == 0 ? L"给水 " + std::to_wstring(i) : L"本地新建 " + std::to_wstring(i);
            WriteLocalSystemType(data, L"sys-local-" + std::to_wstring(i), name);
        }
        // Both files must be closed before TimeMerge copies them, or the copies could lack what
        // the sessions have not yet written.
        if (!log.closeDatabase() || !tb.closeDatabase()) std::abort();
    }
    return c;
}

// Opening both sessions, merging and closing are all part of the timed run. The chain stops at the
// first failure and aborts, so no time is ever taken from an unfinished merge.
void RunMerge(const MergeCase& c) {
    const std::wstring ddt = DataSetFilePath::DUVODDTFilePath;
    CTabula tb;
    CTabula log;
    if (!MepTabulaUtil::OpenTabulaSession(Wide(c.work.data), ddt, &tb, true, false) ||
        !MepTabulaUtil::OpenTabulaSession(Wide(c.work.log), ddt, &log, true, false) ||
        !MepTabulaUtil::MergeOneTableData(c.add, c.del, &tb, &log, "SYS", CloudSettingTable::PipeSystemType,
                                          MEPObjectType_Pipe, MEPDiscipline_Plumbing) ||
        !log.closeDatabase() || !tb.closeDatabase()) {
        std::abort();
    }
}

// Microseconds per change (cloud and local changes together).
double TimeMerge(int n, int repetitions) {
    const MergeCase c = MakeMergeCase(n);
    // A merge changes its files, so a second one on them would find other work. Copying the
    // originals over them before each run, untimed, gives every repetition and the warm-up the
    // same start.
    const auto copy = [&c] {
        fs::copy_file(c.original.data, c.work.data, fs::copy_options::overwrite_existing);
        fs::copy_file(c.original.log, c.work.log, fs::copy_options::overwrite_existing);
    };
    // With a single side there is no ratio within a repetition; main compares the result across
    // sizes instead.
    const Timings t = RunInterleaved({{copy, [&c] { RunMerge(c); }}}, repetitions);
    // n cloud edits, n/2 local edits and n/2 creations make 2n changes. For an odd n the edits
    // round up and the creations down, so the sum still holds.
    PrintTime("merge of one table, per change", n, t.Time(0), 2 * n);
    return 1000.0 * t.Time(0).median / (2 * n);
}

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    // The kernel counts in pages: with 4096-byte pages, 1000 resident pages are 4000 KB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The peak resident size of this process image. getrusage's ru_maxrss would
// carry the forking parent's peak across the exec.
long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // Skips the six characters of the label; strtol passes over the blanks and stops before
        // the unit, so "VmHWM:   5120 kB" gives 5120.
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// Starts the peak anew from the present resident size.
void ResetPeak() {
    // The temporary stream is flushed and closed at the end of this statement, so the reset has
    // taken effect before the caller reads its base.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// In a process of its own, so that the peak is the download's: reads the text
// (and, through the driver, serves it), measures the parsed document's size,
// then downloads and prints the peak taken beyond what was there before.
int PeakOnce(const char* mode, const char* textFile, const char* recordFile) {
    // Any other mode goes through the appliers.
    const bool throughDriver = std::strcmp(mode, "driver") == 0;
    std::string text;
    {
        std::ifstream in(textFile, std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        text = buffer.str();
    }
    long document = 0;
    {
        // The document's size is taken as the growth of resident memory while it is alive; it is
        // freed at the end of this block, before the download is measured.
        const long before = ResidentKb();
        const web::json::value data = web::json::value::parse(text);
        document = ResidentKb() - before;
    }
    // Hands the freed document's memory back to the system. Kept in the heap, it would count in
    // the base, and the download could reuse it without raising the peak.
    malloc_trim(0);
    // The service's own copies of the answer are there before the peak starts.
    std::optional<ScriptedCloud> cloud;
    // Built before the peak is reset, and left out for the appliers, which take the text directly.
    if (throughDriver) cloud.emplace(text);
    ResetPeak();
    // Read straight after the reset, so that the peak minus this base is what the download itself
    // added.
    const long base = ResidentKb();
    if (throughDriver) {
        DriverDownload(recordFile);
    } else {
        StoreApplyDownload(text, recordFile);
    }
    // With a base of 50000 KB, a peak of 130000 KB and a document of 50000 KB the ratio is 80000 /
    // 50000 = 1.60, within the bound.
    const double ratio = static_cast<double>(PeakResidentKb() - base) / static_cast<double>(document);
    std::printf(
        "  %-10s %zu bytes of text, document %.1f MB, peak of the download %.1f MB, peak / document %.2f"
        "   bound %.1f: %s\n",
        throughDriver ? "driver:" : "appliers:", text.size(), static_cast<double>(document) / 1024,
        static_cast<double>(PeakResidentKb() - base) / 1024, ratio, kPeakMemoryBound,
        ratio <= kPeakMemoryBound ? "ok" : "OVER");
    // The exit code carries the result back to RunPeakOnce in the parent.
    return ratio <= kPeakMemoryBound ? 0 : 1;
}

bool RunPeakOnce(const char* mode, const fs::path& textFile, const fs::path& recordFile) {
    RemoveDbFile(recordFile);
    // The child prints to the same output, so the lines still buffered here have to go out first
    // to keep the order.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        // Runs this same program in a fresh image, free of the memory the earlier benches have
        // used. The five arguments are the count main checks for; execl returns only when it
        // fails.
        execl("/proc/self/exe", "sync_bench", kPeakOnce, mode, textFile.c_str(), recordFile.c_str(),
              static_cast<char*>(nullptr));
        // _exit leaves without running the exit handlers or flushing the stream buffers the child
        // copied from its parent. The nonzero code makes the parent report a failure.
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return false;
    // A child that aborts ends by a signal, not by an exit, and therefore counts as failed too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MeasurePeakMemory(int n) {
    const fs::path textFile = WorkDir() / ("change-" + std::to_string(n) + ".json");
    const fs::path recordFile = WorkDir() / ("peak-" + std::to_string(n) + ".zset");
    {
        // The stream's block ends before the children start, so the text is completely on disk
        // when they read it.
        std::ofstream out(textFile, std::ios::binary);
        out << ChangeText(n);
    }
    const bool appliers = RunPeakOnce("appliers", textFile, recordFile);
    // The driver's run stands left of the &&, so it is measured and printed even when the appliers
    // were over the bound.
    return RunPeakOnce("driver", textFile, recordFile) && appliers;
}

}  // namespace

int main(int argc, char** argv) {
    // The child leaves here with its single measurement and never reaches RemoveWorkDir, so the
    // directory stays for the parent.
    if (argc == 5 && std::strcmp(argv[1], kPeakOnce) == 0) return PeakOnce(argv[2], argv[3], argv[4]);
    Options options;
    if (!ParseOptions(argc, argv, {1000, 10000, 100000}, options)) return 2;
    std::printf(
        "Synchronisation against plain SQLite, %d interleaved repetitions; items per pass: settings\n"
        "downloaded or uploaded.\n",
        options.repetitions);
    bool within = true;
    for (int n : options.sizes) {
        std::printf("\nN=%d settings\n", n);
        // The comparison stands before the && so that it still runs and prints after an earlier
        // one has failed.
        within = CompareDownloads(n, options.repetitions) && within;
        within = ComparePatches(n, options.repetitions) && within;
    }
    std::printf("\nMerge of one table: n cloud edits, n/2 conflicting local edits, n/2 local creations\n");
    std::vector<double> perChange;
    // A second pass over the sizes, so that the merge figures stand together under their own
    // heading.
    for (int n : options.sizes) perChange.push_back(TimeMerge(n, options.repetitions));
    // Each size is set against the one before it in the order given: from 2.0 to 2.4 us per change
    // is x1.20 and flat, to 2.6 us is x1.30 and over. A single size leaves nothing to compare.
    for (std::size_t i = 1; i < perChange.size(); ++i) {
        const double growth = perChange[i] / perChange[i - 1];
        const bool flat = growth <= kMergeFlatTolerance;
        std::printf("  merge per change, N=%d to N=%d: x%.2f, bound x%.2f: %s\n", options.sizes[i - 1],
                    options.sizes[i], growth, kMergeFlatTolerance, flat ? "flat" : "GROWS");
        within = flat && within;
    }
    int largest = 0;
    // Sizes from the command line come in any order, so the last one need not be the largest.
    for (int n : options.sizes) largest = std::max(largest, n);
    std::printf("\nPeak memory, N=%d\n", largest);
    within = MeasurePeakMemory(largest) && within;
    std::printf("\nverdict: %s\n", within ? "every ratio within its bound" : "NOT within the bounds");
    RemoveWorkDir();
    // Reaching the end gives 0 whatever the verdict, which is only printed; 2 stands for arguments
    // that were not understood.
    return 0;
}
