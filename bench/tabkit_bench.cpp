// Writes and reads back N records of ten fields through CTabula, and the same
// rows with plain SQLite in one transaction; prints both and their ratio.
//   tabkit_bench [--reps=R] [N ...]      (default N: 1000 10000)

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "PlainText.h"
#include "RatioBench.h"
#include "Tabula.h"

namespace fs = std::filesystem;

namespace {

// Times the same generated rows through two storage paths and fails a size when the rows read back
// differ or a ratio passes its bound. For each size, compare() fills the row cache, lets both
// sides write their own file, then reads the files left by the last write, so writes must come
// first. Each reader folds its rows into one sum, and equal sums are required before times are
// printed. The cached rows and the working directory are function-local statics shared by all
// steps, and main() deletes the directory at the end.
constexpr const char* kDefinition =
    "class AAA\n"
    "field 1001 byte Flag\n"
    "field 1101 short Kind\n"
    "field 1181 short Discipline\n"
    "field 1200 long Count\n"
    "field 1301 float Width\n"
    "field 1401 double Created\n"
    "field 1501 text Name\n"
    "field 1502 text Reference\n"
    "field 1611 items 16 Pairs\n"
    "field 1617 block 12 Time point\n";

// One source row. The sizes of items and block must agree with kDefinition, with the count of 4
// passed to setBinaryArray, and with the 12-byte buffers of both readers.
struct Rec {
    std::wstring id;
    unsigned char flag;
    short kind;
    short disc;
    int count;
    float width;
    double created;
    std::wstring name;
    std::wstring ref;
    std::string items;  // 4 items of 16 bytes
    std::string block;  // 12 bytes
};

// Dashes go in before digits 8, 12, 16 and 20, giving groups of 8-4-4-4-12 and 36 characters in
// total. Digits come from the caller's generator, so the text depends on how many numbers were
// drawn before.
std::wstring guid(std::mt19937& rng) {
    static const wchar_t* hex = L"0123456789abcdef";
    std::wstring s;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) s.push_back(L'-');
        s.push_back(hex[rng() % 16]);
    }
    return s;
}

// The generator is seeded with n, so a given size yields the same rows in every run and for both
// sides. Rows are built on the first call for a size. The returned reference stays valid when
// other sizes are added, because a std::map does not move its elements.
const std::vector<Rec>& records(int n) {
    static std::map<int, std::vector<Rec>> cache;
    auto& v = cache[n];
    if (v.empty()) {
        std::mt19937 rng(static_cast<unsigned>(n));
        for (int i = 0; i < n; ++i) {
            Rec r;
            r.id = guid(rng);
            r.flag = static_cast<unsigned char>(i & 1);
            r.kind = static_cast<short>(i % 7);
            r.disc = static_cast<short>(1 + i % 3);
            r.count = i;
            r.width = static_cast<float>(i) * 0.5f;
            // Dividing by a double keeps the fraction: row 43200 gets 45000.5. Integer division
            // would give the first 86400 rows the same value.
            r.created = 45000.0 + i / 86400.0;
            // The two non-ASCII characters take three bytes each in UTF-8 but count as one wide
            // character each, so lengths are compared after decoding, not in bytes.
            r.name = L"System type \u7CFB\u7EDF " + std::to_wstring(i);
            r.ref = guid(rng);
            r.items.resize(64);
            for (char& c : r.items) c = static_cast<char>(rng());
            r.block.resize(12);
            for (char& c : r.block) c = static_cast<char>(rng());
            v.push_back(std::move(r));
        }
    }
    return v;
}

// The initializer runs once, so the definition file exists before any path is handed out. The
// process id keeps simultaneous runs apart. After main() removes the directory, a further call
// returns the path without creating it again.
fs::path workDir() {
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("tabkit-bench-" + std::to_string(getpid()));
        fs::create_directories(d);
        std::FILE* f = std::fopen((d / "bench.ddt").c_str(), "wb");
        std::fputs(kDefinition, f);
        std::fclose(f);
        return d;
    }();
    return dir;
}

// Widens byte by byte. The cast through unsigned char stops bytes above 127 from being
// sign-extended where char is signed: 0xE7 becomes 231, not a negative value.
std::wstring wide(const fs::path& p) {
    std::wstring w;
    for (char c : p.string()) w.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return w;
}

// The journal goes too, since SQLite could take a leftover one as belonging to the new file of the
// same name. Removing a file that does not exist is no error, which the first repetition relies
// on.
void removeDb(const fs::path& p) {
    fs::remove(p);
    fs::remove(p.string() + "-journal");
}

// --- CTabula -------------------------------------------------------------------------

void tabulaWrite(const fs::path& file, int n) {
    CTabula tb;
    if (!tb.openDatabase(wide(workDir() / "bench.ddt"), wide(file), true) || !tb.lockForUpdate()) std::abort();
    for (const Rec& r : records(n)) {
        // The chain runs from createRec through the setters to saveRec and stops at the first
        // failure, so a row with a failed field is never saved.
        bool ok = tb.createRec("AAA", r.id) && tb.setByte(1001, r.flag) && tb.setShort(1101, r.kind) &&
                  tb.setShort(1181, r.disc) && tb.setLong(1200, r.count) && tb.setFloat(1301, r.width) &&
                  tb.setDouble(1401, r.created) && tb.setWsz(1501, r.name, -1) && tb.setWsz(1502, r.ref, -1) &&
                  tb.setBinaryArray(1611, r.items.data(), 4, 0) && tb.setBinary(1617, r.block.data(), 0) &&
                  tb.saveRec();
        if (!ok) std::abort();
    }
    if (!tb.closeDatabase()) std::abort();
}

long long tabulaRead(const fs::path& file) {
    CTabula tb;
    if (!tb.openDatabase(wide(workDir() / "bench.ddt"), wide(file), false) || !tb.lockForRead()) std::abort();
    long long sum = 0;
    CWsz id, name, ref;
    CByteBuffer items;
    unsigned char block[12];
    // The numeric fields are zeroed for each row, so a number cannot carry over from the row
    // before. The text and byte buffers live outside the loop and are reused.
    for (bool ok = tb.fetchFirstMember("AAA"); ok; ok = tb.fetchNextMember()) {
        unsigned char flag = 0;
        short kind = 0, disc = 0;
        int count = 0, nItems = 0;
        float width = 0;
        double created = 0;
        tb.getObjId(id);
        tb.getByte(1001, flag);
        tb.getShort(1101, kind);
        tb.getShort(1181, disc);
        tb.getLong(1200, count);
        tb.getFloat(1301, width);
        tb.getDouble(1401, created);
        tb.getWsz(1501, name, 1);
        tb.getWsz(1502, ref, 1);
        tb.getBinaryArray(1611, items, nItems);
        tb.getBinary(1617, block, 0);
        sum += flag + kind + disc + count + nItems + name.length() + ref.length() + id.length() + block[0] +
               static_cast<long long>(width + created);
    }
    tb.closeDatabase();
    return sum;
}

// --- plain SQLite --------------------------------------------------------------------

void check(int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) std::abort();
}

void sqliteWrite(const fs::path& file, int n) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
    // One explicit transaction spans the table creation and all inserts; without it each insert
    // would commit by itself and the timing would mostly measure commits.
    check(sqlite3_exec(db,
                       "BEGIN EXCLUSIVE;"
                       "CREATE TABLE IF NOT EXISTS rec(id TEXT PRIMARY KEY, flag INTEGER, kind INTEGER, disc INTEGER,"
                       " count INTEGER, width REAL, created REAL, name TEXT, ref TEXT, items BLOB, block BLOB);",
                       nullptr, nullptr, nullptr));
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO rec VALUES(?,?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr));
    for (const Rec& r : records(n)) {
        // SQLITE_STATIC makes SQLite keep the pointers without copying, so these strings must
        // outlive the step below.
        const std::string id = duvo::bench::Utf8(r.id), name = duvo::bench::Utf8(r.name),
                          ref = duvo::bench::Utf8(r.ref);
        sqlite3_bind_text(st, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 2, r.flag);
        sqlite3_bind_int(st, 3, r.kind);
        sqlite3_bind_int(st, 4, r.disc);
        sqlite3_bind_int(st, 5, r.count);
        sqlite3_bind_double(st, 6, r.width);
        sqlite3_bind_double(st, 7, r.created);
        sqlite3_bind_text(st, 8, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 9, ref.data(), static_cast<int>(ref.size()), SQLITE_STATIC);
        sqlite3_bind_blob(st, 10, r.items.data(), static_cast<int>(r.items.size()), SQLITE_STATIC);
        sqlite3_bind_blob(st, 11, r.block.data(), static_cast<int>(r.block.size()), SQLITE_STATIC);
        check(sqlite3_step(st));
        // A reset makes the statement ready to run again but keeps its bindings; each pass binds
        // all eleven parameters anew before stepping.
        sqlite3_reset(st);
    }
    // Finalized before the close, since sqlite3_close refuses a connection that still has open
    // statements.
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    sqlite3_close(db);
}

long long sqliteRead(const fs::path& file) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr));
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
    sqlite3_stmt* st = nullptr;
    // Column numbers below follow the CREATE TABLE order and start at 0, while the bind numbers
    // start at 1.
    check(sqlite3_prepare_v2(db, "SELECT * FROM rec ORDER BY rowid", -1, &st, nullptr));
    long long sum = 0;
    unsigned char block[12];
    std::vector<unsigned char> items;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::wstring id = duvo::bench::FromUtf8(sqlite3_column_text(st, 0), sqlite3_column_bytes(st, 0));
        const unsigned char flag = static_cast<unsigned char>(sqlite3_column_int(st, 1));
        const short kind = static_cast<short>(sqlite3_column_int(st, 2));
        const short disc = static_cast<short>(sqlite3_column_int(st, 3));
        const int count = sqlite3_column_int(st, 4);
        const float width = static_cast<float>(sqlite3_column_double(st, 5));
        const double created = sqlite3_column_double(st, 6);
        const std::wstring name = duvo::bench::FromUtf8(sqlite3_column_text(st, 7), sqlite3_column_bytes(st, 7));
        const std::wstring ref = duvo::bench::FromUtf8(sqlite3_column_text(st, 8), sqlite3_column_bytes(st, 8));
        const auto* ip = static_cast<const unsigned char*>(sqlite3_column_blob(st, 9));
        // Copied out because the column pointer is valid only until the next step.
        items.assign(ip, ip + sqlite3_column_bytes(st, 9));
        std::memcpy(block, sqlite3_column_blob(st, 10), 12);
        // Must add up the same quantities as tabulaRead. Row 3 gives 1+3+1+3 for the numbers, 4
        // items, 16+36+36 characters and 45001 from the truncated 45001.5, so 45101 plus the first
        // block byte.
        sum += flag + kind + disc + count + static_cast<long long>(items.size() / 16) +
               static_cast<long long>(name.size() + ref.size() + id.size()) + block[0] +
               static_cast<long long>(width + created);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    sqlite3_close(db);
    return sum;
}

// --- comparisons -------------------------------------------------------------------

constexpr double kWriteBound = 2.0;
// Largest accepted CTabula time as a multiple of the SQLite time: against 2 ms for SQLite, 3 ms is
// the limit.
constexpr double kReadBound = 1.5;

bool compare(int n, int repetitions) {
    using duvo::bench::Side;
    // Fills the cache up front, so that generating rows is not counted in the first write.
    records(n);
    const fs::path tabulaFile = workDir() / ("tabula-" + std::to_string(n) + ".db");
    const fs::path sqliteFile = workDir() / ("sqlite-" + std::to_string(n) + ".db");
    // Index 0 is CTabula and index 1 SQLite, here and in the reads. Every write needs an empty
    // start: a second insert of the same ids would break the primary key.
    const duvo::bench::Timings writes =
        duvo::bench::RunInterleaved({Side{[&] { removeDb(tabulaFile); }, [&] { tabulaWrite(tabulaFile, n); }},
                                     Side{[&] { removeDb(sqliteFile); }, [&] { sqliteWrite(sqliteFile, n); }}},
                                    repetitions);
    long long sums[2] = {0, 0};
    const duvo::bench::Timings reads = duvo::bench::RunInterleaved(
        {Side{{}, [&] { sums[0] = tabulaRead(tabulaFile); }}, Side{{}, [&] { sums[1] = sqliteRead(sqliteFile); }}},
        repetitions);
    // Times for different data are not comparable, so a mismatch fails the size before any are
    // printed.
    if (sums[0] != sums[1]) {
        std::printf("  N=%d: CTabula and SQLite read different values\n", n);
        return false;
    }
    duvo::bench::PrintTime("write, CTabula", n, writes.Time(0), n);
    duvo::bench::PrintTime("write, plain SQLite", n, writes.Time(1), n);
    duvo::bench::PrintTime("read, CTabula", n, reads.Time(0), n);
    duvo::bench::PrintTime("read, plain SQLite", n, reads.Time(1), n);
    bool within = duvo::bench::PrintRatio("write / plain SQLite", n, writes.Ratio(0, 1), kWriteBound);
    // The call stands left of && so that the read ratio is printed even when the write ratio has
    // failed.
    within = duvo::bench::PrintRatio("read / plain SQLite", n, reads.Ratio(0, 1), kReadBound) && within;
    return within;
}

}  // namespace

int main(int argc, char** argv) {
    duvo::bench::Options options;
    if (!duvo::bench::ParseOptions(argc, argv, {1000, 10000}, options)) return 2;
    std::printf("\nCTabula against plain SQLite (one transaction, same rows), %d interleaved repetitions:\n",
                options.repetitions);
    bool within = true;
    // compare() comes first for the same reason: a failed size does not skip the later ones.
    for (int n : options.sizes) within = compare(n, options.repetitions) && within;
    std::printf("verdict: %s\n", within ? "every ratio within its bound" : "NOT within the bounds");
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, so cleanup cannot end the
    // run.
    fs::remove_all(workDir(), ec);
    return 0;
}
