// Collects a system-type table of N system types (two MEP material series each)
// through a dataset, and reads the same rows from plain SQLite tables into the
// same setting objects; prints both and their ratio.
//   record_store_bench [google benchmark flags]

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DataSetFilePath.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingSystemType.h"
#include "ISystemTypeData.h"
#include "MedianReporter.h"
#include "MepTabulaUtil.h"
#include "Tabula.h"
#include "tesk/StringUtil.h"

namespace fs = std::filesystem;
using namespace duvo;

namespace {

constexpr int kSeriesPerSystem = 2;

struct SerieRow {
    std::wstring id;
    std::wstring name;
    double minSize;
    double maxSize;
    std::int64_t createTime;
    int junction;
};

struct SystemRow {
    std::wstring id;
    std::wstring name;
    std::wstring code;
    std::wstring description;
    std::int64_t createTime;
    std::vector<SerieRow> series;
};

std::wstring IdOf(const wchar_t* kind, int i) {
    wchar_t text[64];
    std::swprintf(text, 64, L"%ls-%08x-4e1f-9a3b-%012x", kind, static_cast<unsigned>(i),
                  static_cast<unsigned>(i * 7919));
    return text;
}

const std::vector<SystemRow>& Rows(int n) {
    static std::map<int, std::vector<SystemRow>> cache;
    std::vector<SystemRow>& rows = cache[n];
    if (rows.empty()) {
        for (int i = 0; i < n; ++i) {
            SystemRow r;
            r.id = IdOf(L"sys", i);
            r.name = L"给水系统 " + std::to_wstring(i);
            r.code = L"J" + std::to_wstring(i);
            r.description = L"生活给水，低区市政直供";
            r.createTime = 1700000000000 + i;
            for (int k = 0; k < kSeriesPerSystem; ++k) {
                const int s = i * kSeriesPerSystem + k;
                r.series.push_back(
                    {IdOf(L"sms", s), L"PPR 热熔 S" + std::to_wstring(s), 15.0 + k, 110.0 + k, 1700000000000 + s, k});
            }
            rows.push_back(std::move(r));
        }
    }
    return rows;
}

fs::path WorkDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("record-store-bench-" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

std::wstring Wide(const fs::path& p) {
    return tesk::StringUtil::FromUtf8(p.string());
}

IDuvoDataSetFactory& Factory() {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    if (!factory) std::abort();
    return *factory;
}

tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> MakeSerie(std::wstring id, std::wstring name, double minSize,
                                                          double maxSize, std::int64_t createTime, int junction) {
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie = Factory().CreateMEPMaterialSerie();
    serie->SetId(id);
    serie->SetName(name);
    serie->SetMEPType(MEPObjectType_Pipe);
    serie->SetDisciplineId(MEPDiscipline_Plumbing);
    serie->SetMinSize(minSize);
    serie->SetMaxSize(maxSize);
    serie->SetCreateTime(createTime);
    serie->SetJunctionType(static_cast<PreferredJunctionType>(junction));
    return serie;
}

// --- the settings file, written by the record store's own writers -----------------------

fs::path SettingsFile(int n) {
    const fs::path file = WorkDir() / ("settings-" + std::to_string(n) + ".zset");
    if (fs::exists(file)) return file;
    const std::wstring data = Wide(file);
    const std::wstring ddt = DataSetFilePath::DUVODDTFilePath;
    // Outer sessions on both files make the writers' own sessions join them, so
    // the whole file is written in one transaction each.
    CTabula outer;
    CTabula outerLog;
    if (!MepTabulaUtil::OpenTabulaSession(data, ddt, &outer, true, true) ||
        !MepTabulaUtil::OpenTabulaSession(Wide(WorkDir() / ("settings-" + std::to_string(n) + "_Status.zset")), ddt,
                                          &outerLog, true, true)) {
        std::abort();
    }
    for (const SystemRow& r : Rows(n)) {
        tesk::OwnerPtr<IProjectSettingSystemType> systemType = Factory().CreateSystemType();
        std::wstring text = r.id;
        systemType->SetId(text);
        text = r.name;
        systemType->SetName(text);
        text = r.code;
        systemType->SetCode(text);
        text = r.description;
        systemType->SetDescription(text);
        systemType->SetCreateTime(r.createTime);
        for (const SerieRow& s : r.series) {
            auto serie = MakeSerie(s.id, s.name, s.minSize, s.maxSize, s.createTime, s.junction);
            if (!MepTabulaUtil::WriteMEPMaterialSerie(data, ddt, serie.get())) std::abort();
            systemType->AddSystemMaterialSerie(serie);
        }
        if (!MepTabulaUtil::WriteSystemType(data, ddt, systemType.get())) std::abort();
    }
    if (!outerLog.closeDatabase() || !outer.closeDatabase()) std::abort();
    return file;
}

// --- the same rows in plain SQLite tables ----------------------------------------------

void Check(int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) std::abort();
}

void BindText(sqlite3_stmt* st, int index, const std::string& text) {
    sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::wstring ColumnText(sqlite3_stmt* st, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return tesk::StringUtil::FromUtf8(
        std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(st, column))));
}

fs::path SqliteFile(int n) {
    const fs::path file = WorkDir() / ("plain-" + std::to_string(n) + ".db");
    if (fs::exists(file)) return file;
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
    Check(
        sqlite3_exec(db,
                     "BEGIN EXCLUSIVE;"
                     "CREATE TABLE sys(id TEXT PRIMARY KEY, name TEXT, code TEXT, created REAL, description TEXT,"
                     " classification INTEGER, discipline INTEGER, mep_type INTEGER, serie_ids TEXT, cable_ids TEXT);"
                     "CREATE TABLE sms(id TEXT PRIMARY KEY, name TEXT, min_size REAL, max_size REAL, mep_type INTEGER,"
                     " discipline INTEGER, created REAL, junction INTEGER);",
                     nullptr, nullptr, nullptr));
    sqlite3_stmt* sys = nullptr;
    sqlite3_stmt* sms = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO sys VALUES(?,?,?,?,?,21,2,1,?,'')", -1, &sys, nullptr));
    Check(sqlite3_prepare_v2(db, "INSERT INTO sms VALUES(?,?,?,?,1,2,?,?)", -1, &sms, nullptr));
    for (const SystemRow& r : Rows(n)) {
        std::wstring serieIds;
        for (const SerieRow& s : r.series) {
            BindText(sms, 1, tesk::StringUtil::ToUtf8(s.id));
            BindText(sms, 2, tesk::StringUtil::ToUtf8(s.name));
            sqlite3_bind_double(sms, 3, static_cast<float>(s.minSize));
            sqlite3_bind_double(sms, 4, static_cast<float>(s.maxSize));
            sqlite3_bind_double(sms, 5, static_cast<double>(s.createTime));
            sqlite3_bind_int(sms, 6, s.junction);
            Check(sqlite3_step(sms));
            sqlite3_reset(sms);
            serieIds += (serieIds.empty() ? L"" : L"\n") + s.id;
        }
        BindText(sys, 1, tesk::StringUtil::ToUtf8(r.id));
        BindText(sys, 2, tesk::StringUtil::ToUtf8(r.name));
        BindText(sys, 3, tesk::StringUtil::ToUtf8(r.code));
        sqlite3_bind_double(sys, 4, static_cast<double>(r.createTime));
        BindText(sys, 5, tesk::StringUtil::ToUtf8(r.description));
        BindText(sys, 6, tesk::StringUtil::ToUtf8(serieIds));
        Check(sqlite3_step(sys));
        sqlite3_reset(sys);
    }
    sqlite3_finalize(sys);
    sqlite3_finalize(sms);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    sqlite3_close(db);
    return file;
}

// The plain side builds the same objects the dataset builds.
void SqliteCollect(const fs::path& file, std::vector<tesk::OwnerPtr<IProjectSettingSystemType>>& out) {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr));
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
    sqlite3_stmt* sys = nullptr;
    sqlite3_stmt* sms = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "SELECT id, name, code, created, description, classification, discipline, mep_type,"
                             " serie_ids FROM sys WHERE discipline=?1 AND mep_type=?2 ORDER BY rowid",
                             -1, &sys, nullptr));
    Check(sqlite3_prepare_v2(db,
                             "SELECT name, min_size, max_size, mep_type, discipline, created, junction FROM sms"
                             " WHERE id=?1",
                             -1, &sms, nullptr));
    sqlite3_bind_int(sys, 1, MEPDiscipline_Plumbing);
    sqlite3_bind_int(sys, 2, MEPObjectType_Pipe);
    while (sqlite3_step(sys) == SQLITE_ROW) {
        tesk::OwnerPtr<IProjectSettingSystemType> systemType = Factory().CreateSystemType();
        std::wstring text = ColumnText(sys, 0);
        systemType->SetId(text);
        text = ColumnText(sys, 1);
        systemType->SetName(text);
        text = ColumnText(sys, 2);
        systemType->SetCode(text);
        systemType->SetCreateTime(static_cast<std::int64_t>(sqlite3_column_double(sys, 3)));
        text = ColumnText(sys, 4);
        systemType->SetDescription(text);
        systemType->SetClassification(static_cast<MEPSystemClassification>(sqlite3_column_int(sys, 5)));
        systemType->SetDisciplineId(static_cast<MEPDisciplineId>(sqlite3_column_int(sys, 6)));
        systemType->SetMEPType(static_cast<DuvoProjectSettingMEPObjectType>(sqlite3_column_int(sys, 7)));
        const std::string ids = reinterpret_cast<const char*>(sqlite3_column_text(sys, 8));
        for (std::size_t start = 0; start < ids.size();) {
            std::size_t end = ids.find('\n', start);
            if (end == std::string::npos) end = ids.size();
            sqlite3_bind_text(sms, 1, ids.data() + start, static_cast<int>(end - start), SQLITE_STATIC);
            if (sqlite3_step(sms) == SQLITE_ROW) {
                auto serie =
                    MakeSerie(tesk::StringUtil::FromUtf8(ids.substr(start, end - start)), ColumnText(sms, 0),
                              sqlite3_column_double(sms, 1), sqlite3_column_double(sms, 2),
                              static_cast<std::int64_t>(sqlite3_column_double(sms, 5)), sqlite3_column_int(sms, 6));
                serie->SetMEPType(static_cast<DuvoProjectSettingMEPObjectType>(sqlite3_column_int(sms, 3)));
                serie->SetDisciplineId(static_cast<MEPDisciplineId>(sqlite3_column_int(sms, 4)));
                systemType->AddSystemMaterialSerie(serie);
            }
            sqlite3_reset(sms);
            start = end + 1;
        }
        out.push_back(std::move(systemType));
    }
    sqlite3_finalize(sys);
    sqlite3_finalize(sms);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    sqlite3_close(db);
}

// The same statements, with the values only decoded into plain locals: the floor
// of what any reader of these rows pays.
long long SqliteRowsOnly(const fs::path& file) {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr));
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
    sqlite3_stmt* sys = nullptr;
    sqlite3_stmt* sms = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "SELECT id, name, code, created, description, classification, discipline, mep_type,"
                             " serie_ids FROM sys WHERE discipline=?1 AND mep_type=?2 ORDER BY rowid",
                             -1, &sys, nullptr));
    Check(sqlite3_prepare_v2(db,
                             "SELECT name, min_size, max_size, mep_type, discipline, created, junction FROM sms"
                             " WHERE id=?1",
                             -1, &sms, nullptr));
    sqlite3_bind_int(sys, 1, MEPDiscipline_Plumbing);
    sqlite3_bind_int(sys, 2, MEPObjectType_Pipe);
    long long sum = 0;
    while (sqlite3_step(sys) == SQLITE_ROW) {
        const std::wstring id = ColumnText(sys, 0), name = ColumnText(sys, 1), code = ColumnText(sys, 2),
                           description = ColumnText(sys, 4);
        sum += static_cast<long long>(id.size() + name.size() + code.size() + description.size()) +
               static_cast<long long>(sqlite3_column_double(sys, 3)) + sqlite3_column_int(sys, 5) +
               sqlite3_column_int(sys, 6) + sqlite3_column_int(sys, 7);
        const std::string ids = reinterpret_cast<const char*>(sqlite3_column_text(sys, 8));
        for (std::size_t start = 0; start < ids.size();) {
            std::size_t end = ids.find('\n', start);
            if (end == std::string::npos) end = ids.size();
            sqlite3_bind_text(sms, 1, ids.data() + start, static_cast<int>(end - start), SQLITE_STATIC);
            if (sqlite3_step(sms) == SQLITE_ROW) {
                const std::wstring serieId = tesk::StringUtil::FromUtf8(ids.substr(start, end - start));
                const std::wstring serieName = ColumnText(sms, 0);
                sum += static_cast<long long>(serieId.size() + serieName.size()) +
                       static_cast<long long>(sqlite3_column_double(sms, 1) + sqlite3_column_double(sms, 2) +
                                              sqlite3_column_double(sms, 5)) +
                       sqlite3_column_int(sms, 3) + sqlite3_column_int(sms, 4) + sqlite3_column_int(sms, 6);
            }
            sqlite3_reset(sms);
            start = end + 1;
        }
    }
    sqlite3_finalize(sys);
    sqlite3_finalize(sms);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    sqlite3_close(db);
    return sum;
}

std::size_t SerieCount(const std::vector<const IProjectSettingSystemType*>& list) {
    std::size_t count = 0;
    for (const auto* systemType : list) count += systemType->GetSystemMaterialSerieList().size();
    return count;
}

// --- benchmarks ------------------------------------------------------------------------

void BM_DatasetCollect(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const fs::path file = SettingsFile(n);
    tesk::OwnerPtr<IDuvoDataset> dataset =
        Factory().CreateDataset(Wide(file), Wide(WorkDir() / "components.db"), L"", L"");
    for (auto _ : state) {
        dataset->CollectData(false, {TableId_PlumbingPipeSystemType});
        benchmark::DoNotOptimize(dataset->GetSystemTypeData()->GetSystemTypeList().size());
    }
    const auto list = dataset->GetSystemTypeData()->GetSystemTypeList();
    if (list.size() != static_cast<std::size_t>(n) || SerieCount(list) != static_cast<std::size_t>(n) * 2) {
        state.SkipWithError("the dataset did not read every system type and serie");
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_SqliteCollect(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const fs::path file = SqliteFile(n);
    std::vector<tesk::OwnerPtr<IProjectSettingSystemType>> list;
    for (auto _ : state) {
        list.clear();
        SqliteCollect(file, list);
        benchmark::DoNotOptimize(list.size());
    }
    if (list.size() != static_cast<std::size_t>(n)) state.SkipWithError("plain SQLite did not read every row");
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_SqliteRowsOnly(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const fs::path file = SqliteFile(n);
    for (auto _ : state) benchmark::DoNotOptimize(SqliteRowsOnly(file));
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_DatasetCollect)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteCollect)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteRowsOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Keeps the time per pass of every benchmark for the ratio table: the median of
// the repetitions when there are several (the machine may be busy), else the single run.

}  // namespace

int main(int argc, char** argv) {
    duvo::bench::MedianReporter reporter;
    if (!duvo::bench::RunBenchmarks(argc, argv, reporter)) return 1;
    std::printf(
        "\nSystem-type collection (%d series each), ms per pass (median). The ratio compares the\n"
        "dataset with plain SQLite building the same setting objects; the rows-only read is the\n"
        "floor of decoding the rows without any object:\n",
        kSeriesPerSystem);
    bool allUnder = true;
    bool any = false;
    for (int n : {1000, 10000}) {
        const std::string suffix = "/" + std::to_string(n);
        const double t = reporter.Time("BM_DatasetCollect" + suffix);
        const double s = reporter.Time("BM_SqliteCollect" + suffix);
        const double rows = reporter.Time("BM_SqliteRowsOnly" + suffix);
        if (t <= 0 || s <= 0) continue;
        any = true;
        const double ratio = t / s;
        allUnder = allUnder && ratio < 3.0;
        std::printf("  N=%-6d dataset %9.3f   SQLite %9.3f   ratio %.2f", n, t, s, ratio);
        if (rows > 0) std::printf("   (rows only %8.3f, dataset / rows only %.2f)", rows, t / rows);
        std::printf("\n");
    }
    std::printf("ratio under 3: %s\n", any && allUnder ? "yes" : "NO");
    std::error_code ec;
    fs::remove_all(WorkDir(), ec);
    benchmark::Shutdown();
    return 0;
}
