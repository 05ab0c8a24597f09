// The record store against its plain-SQLite floor on a project of N settings
// (BenchProject.h):
// - a list write through the store's writers, one session per file, every
//   setting with its change-status note, beside plain SQLite writing the same
//   rows and status rows in one transaction each;
// - a dataset's CollectData of the plumbing pipe system types (with their series
//   and the series' parts) beside plain SQLite building the same objects, and
//   beside the rows alone.
//   record_store_bench [--reps=R] [N ...]      (default N: 1000 10000)

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchProject.h"
#include "DataSetFilePath.h"
#include "IDuvoDataset.h"
#include "ISystemTypeData.h"
#include "MepTabulaUtil.h"
#include "RatioBench.h"
#include "Tabula.h"

namespace fs = std::filesystem;
using namespace duvo;
using namespace duvo::bench;

namespace {

constexpr double kWriteBound = 2.0;
constexpr double kCollectBound = 1.5;
constexpr double kRowsOnlyBound = 2.0;
// Per record, the store's list write may cost this much more at the next size.
constexpr double kFlatTolerance = 1.10;

struct Files {
    fs::path data;
    fs::path log;
};

Files FilesOf(const char* kind, int n) {
    const std::string stem = std::string(kind) + "-" + std::to_string(n);
    return {WorkDir() / (stem + ".zset"), WorkDir() / (stem + "_Status.zset")};
}

void StoreWrite(const Project& project, const Files& files) {
    bench::StoreWrite(project, files.data, files.log);
}

struct WriteResult {
    double storePerItemUs = 0;
    double plainPerItemUs = 0;
    bool within = false;
};

WriteResult CompareWrites(int n, int repetitions) {
    const Project& project = ProjectOf(n);
    const Files store = FilesOf("store-write", n);
    const Files plain = FilesOf("plain-write", n);
    const std::vector<Side> sides{
        {[&] { RemoveDbFile(store.data), RemoveDbFile(store.log); }, [&] { StoreWrite(project, store); }},
        {[&] { RemoveDbFile(plain.data), RemoveDbFile(plain.log); },
         [&] { PlainWrite(project, plain.data, plain.log); }},
    };
    const Timings t = RunInterleaved(sides, repetitions);
    const int items = project.Settings();
    PrintTime("list write, record store", n, t.Time(0), items);
    PrintTime("list write, plain SQLite", n, t.Time(1), items);
    WriteResult result;
    result.within = PrintRatio("list write / plain SQLite", n, t.Ratio(0, 1), kWriteBound);
    result.storePerItemUs = 1000.0 * t.Time(0).median / items;
    result.plainPerItemUs = 1000.0 * t.Time(1).median / items;
    return result;
}

bool CompareCollects(int n, int repetitions) {
    const Project& project = ProjectOf(n);
    const Files store = FilesOf("store-read", n);
    const Files plain = FilesOf("plain-read", n);
    StoreWrite(project, store);
    PlainWrite(project, plain.data, plain.log);

    const std::wstring componentDb = Wide(WorkDir() / "components.db");
    tesk::OwnerPtr<IDuvoDataset> dataset = Factory().CreateDataset(Wide(store.data), componentDb, L"", L"");
    std::vector<tesk::OwnerPtr<IProjectSettingSystemType>> plainList;
    long long rowsSum = 0;
    const std::vector<Side> sides{
        {{}, [&] { dataset->CollectData(false, {TableId_PlumbingPipeSystemType}); }},
        // The dataset drops the objects of the pass before, so the plain side does too.
        {{},
         [&] {
             plainList.clear();
             PlainCollect(plain.data, componentDb, plainList);
         }},
        {{}, [&] { rowsSum += PlainRowsOnly(plain.data); }},
    };
    const Timings t = RunInterleaved(sides, repetitions);

    std::vector<const IProjectSettingSystemType*> plainView;
    for (const auto& systemType : plainList) plainView.push_back(systemType.get());
    const CollectedShape read = ShapeOf(dataset->GetSystemTypeData()->GetSystemTypeList());
    const CollectedShape expected = ShapeOf(plainView);
    if (!(read == expected) || read.systemTypes == 0 || rowsSum == 0) {
        std::printf("  N=%d: the dataset read %zu system types, %zu series, %zu parts; plain SQLite %zu, %zu, %zu\n", n,
                    read.systemTypes, read.series, read.parts, expected.systemTypes, expected.series, expected.parts);
        return false;
    }
    const int items = static_cast<int>(read.systemTypes + read.series);
    PrintTime("CollectData", n, t.Time(0), items);
    PrintTime("plain SQLite, same objects", n, t.Time(1), items);
    PrintTime("plain SQLite, rows only", n, t.Time(2), items);
    bool within = PrintRatio("CollectData / plain SQLite objects", n, t.Ratio(0, 1), kCollectBound);
    within = PrintRatio("CollectData / rows only", n, t.Ratio(0, 2), kRowsOnlyBound) && within;
    return within;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, {1000, 10000}, options)) return 2;
    std::printf(
        "Record store against plain SQLite, %d interleaved repetitions; items per pass: settings\n"
        "written, system types and series read.\n",
        options.repetitions);
    bool within = true;
    std::vector<WriteResult> writes;
    for (int n : options.sizes) {
        std::printf("\nN=%d settings\n", n);
        writes.push_back(CompareWrites(n, options.repetitions));
        within = writes.back().within && within;
        within = CompareCollects(n, options.repetitions) && within;
    }
    for (std::size_t i = 1; i < writes.size(); ++i) {
        const double growth = writes[i].storePerItemUs / writes[i - 1].storePerItemUs;
        const bool flat = growth <= kFlatTolerance;
        std::printf("\nList write per record, N=%d to N=%d: record store x%.2f (plain SQLite x%.2f), bound x%.2f: %s\n",
                    options.sizes[i - 1], options.sizes[i], growth,
                    writes[i].plainPerItemUs / writes[i - 1].plainPerItemUs, kFlatTolerance, flat ? "flat" : "GROWS");
        within = flat && within;
    }
    std::printf("\nverdict: %s\n", within ? "every ratio within its bound" : "NOT within the bounds");
    RemoveWorkDir();
    return 0;
}
