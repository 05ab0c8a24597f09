// Settings files written by the local writers, then damaged: bytes of the file,
// field bytes of a record, and values set through the record database that no
// writer would set. Every reader and the dataset's collection of every table id
// run on what is left: no crash, no exception out, a failure where nothing reads.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "DataSetFilePath.h"
#include "DeclaredFields.h"
#include "FuzzSettings.h"
#include "FuzzSupport.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "IDuvoProjectSettingCircuitTemplate.h"
#include "IProjectSettingConnectionSerie.h"
#include "MepTabulaUtil.h"
#include "Recorders.h"
#include "TempDir.h"
#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact. A file that cannot be opened gives an empty string, which
// DamageBytes takes as nothing to do.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Truncating matters when the damaged content is shorter than the file: without it the old tail
// would survive.
void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// --- the file's bytes ------------------------------------------------------------

void DamageBytes(const fs::path& file, FuzzRun& run) {
    // Works on the raw file without SQLite, so headers, pages and records can all be hit. An empty
    // file is left alone because the cases below need a valid position.
    std::string bytes = Bytes(file);
    if (bytes.empty()) return;
    switch (run.Below(3)) {
        case 0:
            // Cuts the file to between 0 and size - 1 bytes, so it always loses something and may
            // end up empty.
            bytes.resize(run.Below(bytes.size()));
            break;
        case 1:
            // The limit is drawn again before each pass, so the loop tends to stop well before 16
            // bytes. Those draws are part of the replayed stream.
            for (int i = 0; i < 1 + static_cast<int>(run.Below(16)); ++i) {
                bytes[run.Below(bytes.size())] = static_cast<char>(run.Below(256));
            }
            break;
        default: {
            const std::size_t at = run.Below(bytes.size());
            // Zeroes up to 512 bytes, clipped at the end of the file: at offset 8000 of 8192
            // bytes, 192 are cleared.
            std::memset(bytes.data() + at, 0, std::min<std::size_t>(512, bytes.size() - at));
            break;
        }
    }
    Write(file, bytes);
}

// --- one record's field bytes ---------------------------------------------------------
// The record database stores a record's fields as one blob: a version byte, then
// per field its id (u16), type (u8), length (u32) and bytes, little endian.

struct RawField {
    // Header values are kept as found, with no check against the class's declared fields, so
    // DamageField can pair any type with any bytes.
    std::uint16_t id;
    std::uint8_t type;
    std::string bytes;
};

// Skips the version byte, then reads fields until fewer than 7 header bytes remain. One field of 4
// bytes makes a 12-byte blob, and the position goes 1, 8, 12. A lone version byte succeeds with no
// fields. On false the vector may already hold the fields read so far, so the caller must not use
// it.
bool DecodeFields(const std::string& blob, std::vector<RawField>& fields) {
    if (blob.empty()) return false;
    std::size_t at = 1;
    while (at + 7 <= blob.size()) {
        RawField field;
        // The casts to unsigned char stop bytes above 0x7F from being sign-extended into the high
        // byte: 0x34 0x12 reads as 0x1234.
        field.id = static_cast<std::uint16_t>(static_cast<unsigned char>(blob[at]) |
                                              (static_cast<unsigned char>(blob[at + 1]) << 8));
        field.type = static_cast<std::uint8_t>(blob[at + 2]);
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length |= static_cast<std::uint32_t>(static_cast<unsigned char>(blob[at + 3 + i])) << (8 * i);
        at += 7;
        // The loop condition guarantees the position is within the blob, so the subtraction cannot
        // wrap. Comparing this way also avoids adding a huge length to the position.
        if (blob.size() - at < length) return false;
        field.bytes = blob.substr(at, length);
        at += length;
        fields.push_back(std::move(field));
    }
    // One to six left-over bytes cannot form a header and make the blob count as undecodable.
    return at == blob.size();
}

// The reverse of DecodeFields. Each length is computed from the bytes the field holds now, so
// after DamageField the blob still splits cleanly into fields and the damage gets as far as the
// code that interprets a single field.
std::string EncodeFields(const std::string& version, const std::vector<RawField>& fields) {
    std::string blob = version;
    for (const RawField& field : fields) {
        blob.push_back(static_cast<char>(field.id & 0xFF));
        blob.push_back(static_cast<char>(field.id >> 8));
        blob.push_back(static_cast<char>(field.type));
        const auto length = static_cast<std::uint32_t>(field.bytes.size());
        for (int i = 0; i < 4; ++i) blob.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
        blob += field.bytes;
    }
    return blob;
}

// Draws once per byte, so the length also decides how far the random stream advances.
std::string RandomBytes(FuzzRun& run, std::size_t length) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>(run.Below(256));
    return bytes;
}

void DamageField(RawField& field, FuzzRun& run) {
    switch (run.Below(6)) {
        case 0:  // another type
            // Gives 1 to 10, which can be the type the field already had. The bytes stay, so they
            // are then read under the wrong type.
            field.type = static_cast<std::uint8_t>(1 + run.Below(10));
            break;
        case 1:  // other bytes of the same length
            field.bytes = RandomBytes(run, field.bytes.size());
            break;
        case 2:  // cut short
            // The added 1 makes the full length a possible result and keeps an already empty field
            // in range.
            field.bytes.resize(run.Below(field.bytes.size() + 1));
            break;
        case 3:  // an item list whose items are shorter than the class declares, or many more of them
            // Rebuilds the list as a 4-byte item size followed by 1 to 700 items of that size, so
            // the total still divides evenly: size 4 with 700 items gives 2800 bytes after the
            // prefix. Fields of another type, or too short for the prefix, get extra bytes at the
            // end instead.
            if (field.type == 9 && field.bytes.size() >= 4) {
                const std::uint32_t size = run.OneIn(2) ? 1 + static_cast<std::uint32_t>(run.Below(8)) : 4;
                // Copies the size in the machine's own byte order, which matches the blob's
                // little-endian layout only on a little-endian machine.
                std::string items(reinterpret_cast<const char*>(&size), 4);
                field.bytes = items + RandomBytes(run, size * (1 + run.Below(700)));
            } else {
                field.bytes += RandomBytes(run, 1 + run.Below(64));
            }
            break;
        case 4:  // a huge text
            // The type is set together with the bytes, so whatever the field was, it now claims to
            // be a text of 100000 to 100999 equal letters.
            field.type = 7;
            field.bytes = std::string(100000 + run.Below(1000), static_cast<char>('a' + run.Below(26)));
            break;
        default:  // random bytes of a random length
            // The type stays, so a fixed-size value can receive anything from no bytes to 4095.
            field.bytes = RandomBytes(run, run.Below(4096));
            break;
    }
}

// Changes the fields, or the class, of one record of the file.
void DamageRecord(const fs::path& file, FuzzRun& run) {
    // Goes through SQLite instead of the record database, so that blobs no writer would produce
    // can be stored. Without the create flag a missing file is not made anew. An earlier
    // DamageBytes may have left a file that does not open or has no readable table; it is then
    // left as it is.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return;
    }
    // All rows are read into memory and the statement is finalized before the update, so no read
    // is open on the table while it is written.
    std::vector<std::pair<sqlite3_int64, std::string>> records;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT rid, fields FROM tabkit_rec", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const void* blob = sqlite3_column_blob(st, 1);
            records.emplace_back(sqlite3_column_int64(st, 0),
                                 std::string(static_cast<const char*>(blob ? blob : ""),
                                             static_cast<std::size_t>(sqlite3_column_bytes(st, 1))));
        }
    }
    sqlite3_finalize(st);
    if (!records.empty()) {
        const auto& [rid, blob] = records[run.Below(records.size())];
        // One time in six only the class changes. The fields keep the layout of the old class, so
        // a reader of the new class meets ids and types that were not written for it.
        if (run.OneIn(6)) {
            static const char* const classes[] = {"SYS", "SMS", "MTS", "PSI", "MSG", "COS", "CRT", "000", "XYZ"};
            const std::string sql = std::string("UPDATE tabkit_rec SET cls='") +
                                    classes[run.Below(std::size(classes))] + "' WHERE rid=" + std::to_string(rid);
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        } else {
            std::vector<RawField> fields;
            std::string damaged;
            // The order counts: the blob must decode and hold a field before one can be picked.
            // One time in eight even a good blob is replaced by 0 to 63 random bytes, which
            // damages the framing itself.
            if (DecodeFields(blob, fields) && !fields.empty() && !run.OneIn(8)) {
                // The same field can be picked more than once, so damage can pile up on it.
                for (int i = 0; i < 1 + static_cast<int>(run.Below(3)); ++i) {
                    DamageField(fields[run.Below(fields.size())], run);
                }
                // Only one field is dropped, after the damage, so the vector is still non-empty
                // here. If it was the last field, the blob shrinks to its version byte.
                if (run.OneIn(4)) fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(run.Below(fields.size())));
                // Keeps the original version byte, so a reader that checks it first still goes on
                // to the damaged fields.
                damaged = EncodeFields(blob.substr(0, 1), fields);
            } else {
                damaged = RandomBytes(run, run.Below(64));
            }
            sqlite3_stmt* update = nullptr;
            // The blob is bound as a parameter because it can hold zero bytes and quotes. A failed
            // step is ignored: the record then keeps its old fields and the round continues.
            if (sqlite3_prepare_v2(db, "UPDATE tabkit_rec SET fields=? WHERE rid=?", -1, &update, nullptr) ==
                SQLITE_OK) {
                // SQLITE_TRANSIENT makes SQLite take its own copy. An empty string still has a
                // non-null data pointer, so it is stored as a zero-length blob and not as NULL.
                sqlite3_bind_blob(update, 1, damaged.data(), static_cast<int>(damaged.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int64(update, 2, rid);
                sqlite3_step(update);
            }
            sqlite3_finalize(update);
        }
    }
    sqlite3_close(db);
}

// --- values set through the record database --------------------------------------------

// Sets odd but well-typed values on one record, as another program's writer might.
void SetOddValues(const fs::path& file, FuzzRun& run) {
    // Uses the record database with the declared type of each field, so the record keeps a valid
    // form and only its values are unusual. This reaches checks on ranges and counts that broken
    // framing would stop short of.
    const std::wstring ddt = DataSetFilePath::DUVODDTFilePath;
    static const char* const classes[] = {"SYS", "SMS", "MTS", "PSI", "MSG", "COS", "CRT", "ISS", "PSM", "BMD", "000"};
    const char* classCode = classes[run.Below(std::size(classes))];
    TabulaSession session = MepTabulaUtil::OpenTabulaSession(file.wstring(), ddt, true, false);
    // An earlier step of the same round may have left a file that no longer opens; there is then
    // nothing to set.
    if (!session) return;
    CTabula& tb = *session.get();
    // The walk gathers the ids first, so one record can be picked evenly and fetched by id
    // afterwards. The setters and saveRec below work on that fetched record.
    std::vector<std::wstring> ids;
    for (bool more = tb.fetchFirstMember(classCode); more; more = tb.fetchNextMember()) {
        std::wstring id;
        tb.getObjId(id);
        ids.push_back(id);
    }
    // The emptiness test comes first, because Below(0) returns 0 and would index into an empty
    // vector.
    if (ids.empty() || !tb.fetchEqualRec(classCode, ids[run.Below(ids.size())])) {
        session.Close();
        return;
    }
    for (const DeclaredField& field : DeclaredFields(ddt, classCode)) {
        // Half of the declared fields keep their values. Of the others one in five is removed, so
        // about 10% of the fields vanish and 40% are candidates for an odd value.
        if (!run.OneIn(2)) continue;
        if (run.OneIn(5)) {
            tb.removeAttribute(field.id);
        } else if (field.type == "byte") {
            tb.setByte(field.id, static_cast<unsigned char>(run.Below(256)));
        } else if (field.type == "short") {
            static const short values[] = {-32768, -1, 0, 7, 255, 32767};
            tb.setShort(field.id, values[run.Below(std::size(values))]);
        } else if (field.type == "long") {
            // The limits are those of 32 bits whatever the width of long is on the platform.
            static const long values[] = {std::numeric_limits<std::int32_t>::min(), -1, 0, 301,
                                          std::numeric_limits<std::int32_t>::max()};
            tb.setLong(field.id, values[run.Below(std::size(values))]);
        } else if (field.type == "float" || field.type == "double") {
            // The finite values matter mostly for float: 3e38 is just under its maximum of about
            // 3.4e38, and 1e-45 rounds to its smallest value above zero.
            static const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                                            std::numeric_limits<double>::infinity(),
                                            -std::numeric_limits<double>::infinity(),
                                            -1e30,
                                            3e38,
                                            1e-45};
            const double value = values[run.Below(std::size(values))];
            if (field.type == "float") {
                tb.setFloat(field.id, static_cast<float>(value));
            } else {
                tb.setDouble(field.id, value);
            }
        } else if (field.type == "text") {
            // 70000 characters is more than a 16-bit count can hold; 300 is just past the 8-bit
            // range.
            tb.setWsz(field.id, std::wstring(run.OneIn(2) ? 70000 : 300, L'长'));
        } else if (field.type == "textarray" || field.type == "floatarray") {
            const int count = run.OneIn(2) ? 301 : 5000;
            CWszArray texts;
            std::vector<float> floats;
            for (int i = 0; i < count; ++i) {
                texts.append(std::to_wstring(i));
                // The floats grow with the index but stay finite: the largest is 4999 times 1e30,
                // about 5e33.
                floats.push_back(static_cast<float>(i) * 1e30f);
            }
            if (field.type == "textarray") {
                tb.setWszArray(field.id, texts);
            } else {
                tb.setFloatArray(field.id, floats.data(), count);
            }
        } else if (field.type == "items" && field.size > 0) {
            // The second choice gives 0 to 1999 items, so an empty list is possible as well.
            const int count = run.OneIn(2) ? 301 : static_cast<int>(run.Below(2000));
            // The call below takes a pointer and an item count, so the buffer must hold exactly
            // count times the declared item size.
            const std::string items =
                RandomBytes(run, static_cast<std::size_t>(count) * static_cast<std::size_t>(field.size));
            tb.setBinaryArray(field.id, items.data(), count);
        } else if (field.type == "block" && field.size > 0) {
            // No length is passed, so the buffer has to be as long as the declared block. The
            // temporary string lives until the call returns.
            tb.setBinary(field.id, RandomBytes(run, static_cast<std::size_t>(field.size)).data());
        }
    }
    // Saving comes before closing, while the session and its current record are still there.
    tb.saveRec();
    session.Close();
}

// --- every reader ------------------------------------------------------------------

void ReadEverything(const fs::path& file) {
    // The results are thrown away: the test only asks that each call returns. Readers that fail
    // are fine, so no return value is checked, and a new reader should be added here to be
    // covered.
    const std::wstring path = file.wstring();
    const std::wstring ddt = DataSetFilePath::DUVODDTFilePath;
    bool changes = false;
    MepTabulaUtil::GetLocalVersion(path, ddt, changes);
    MepTabulaUtil::GetLastUpdateTimePoint(path, ddt);
    // Every list reader of every kind, and the row encoders on what they read.
    EncodeSettingsFile(path);
    std::vector<tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate>> templates;
    MepTabulaUtil::ReadCircuitTemplateList(path, ddt, templates);
    for (MEPConnectorType connector :
         {MEPConnector_Pipe1, MEPConnector_Pipe3, MEPConnector_Duct, MEPConnector_CableTray1, MEPConnector_Conduit}) {
        // A new vector for each call keeps one reader's results from being the input of the next.
        std::vector<tesk::OwnerPtr<IProjectSettingConnectionSerie>> series;
        MepTabulaUtil::ReadConectionSerieList(path, ddt, L"", connector, series);
    }
    // Runs each discipline with both insulation types, including pairs a real project might not
    // have.
    for (MEPDisciplineId discipline : {MEPDiscipline_HVAC, MEPDiscipline_Plumbing, MEPDiscipline_Electrical}) {
        for (DuvoInsulationSerieType type : {InsulationSerieType_Pipe, InsulationSerieType_Duct}) {
            std::vector<DataSetInsulationSerie> series;
            MepTabulaUtil::readInsulationSerieList(path, ddt, discipline, type, series);
        }
        std::vector<DataSetBalancingMethod> methods;
        MepTabulaUtil::readBalancingMethodList(path, ddt, discipline, methods);
    }
    for (DuvoSizingMethodType type : {SizingMethodType_Pipe, SizingMethodType_Duct}) {
        std::vector<DataSetSizingMethod> methods;
        MepTabulaUtil::readSizingMethodList(path, ddt, type, methods);
    }
    std::vector<std::map<std::wstring, std::wstring>> nameIds;
    MepTabulaUtil::ReadSystemTypeNameIds(
        path, ddt, {MEPDiscipline_HVAC, MEPDiscipline_Plumbing, MEPDiscipline_Electrical},
        {MEPObjectType_Pipe, MEPObjectType_Duct, MEPObjectType_ElectricalSystemType}, nameIds);
    // The dataset's collection of every table id, one at a time and all at once.
    tesk::OwnerPtr<IDuvoDataset> dataset = IDuvoDataSetFactory::Get()->CreateDataset(path, L"", L"", L"");
    std::vector<DuvoProjectSettingTableId> all;
    // The ids are plain integers cast to the enum, so the upper bound must be raised by hand when
    // a table id above 36 is added.
    for (int id = 0; id <= 36; ++id) {
        const auto table = static_cast<DuvoProjectSettingTableId>(id);
        // Each table is collected by itself first, so its code is entered with no other table in
        // the request.
        dataset->CollectData(false, {table});
        all.push_back(table);
    }
    // The same dataset then collects all 37 tables in one call, on top of whatever the single
    // calls left in it.
    dataset->CollectData(false, all);
}

// Fills one settings file per test and hands out copies, so each round starts from the same
// undamaged state without paying for the writers again.
class RecordFileFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FillSettingsFile(m_dir.WFile("seed.zset")));
        // Drops what was recorded while filling, so the rounds start with empty recorders.
        m_recorders.Clear();
    }

    // A fresh copy of the filled file and its change-status log.
    fs::path Fresh() const {
        const fs::path work = m_dir.File("work.zset");
        // copy_file throws when its destination exists, so the previous round's files must go
        // first.
        fs::remove(work);
        fs::remove(m_dir.File("work_Status.zset"));
        // A journal left by the previous round has to go too: SQLite could take it as belonging to
        // the new copy and roll its pages back into it.
        fs::remove(m_dir.File("work.zset-journal"));
        fs::copy_file(m_dir.File("seed.zset"), work);
        if (fs::exists(m_dir.File("seed_Status.zset"))) {
            fs::copy_file(m_dir.File("seed_Status.zset"), m_dir.File("work_Status.zset"));
        }
        return work;
    }

    TempDir m_dir;
    RecordingScope m_recorders;
};

// Each round takes a fresh copy, damages it one to three times and runs all the readers on it. A
// crash ends the process, and an exception fails the test with the seed and round in the trace.
TEST_F(RecordFileFuzz, DamagedFilesIntoEveryReaderAndEveryTableId) {
    // One round in four damages the log, so it has to exist before the loop starts.
    ASSERT_TRUE(fs::exists(m_dir.File("seed_Status.zset"))) << "the filled project notes its changes";
    FuzzRun run("record-files", 3.0);
    while (run.Next(12)) {
        SCOPED_TRACE(run.Where());
        const fs::path work = Fresh();
        // The readers get the work file's path either way; a damaged log simply lies beside it
        // under its _Status name.
        const fs::path target = run.OneIn(4) ? m_dir.File("work_Status.zset") : work;
        // Damage adds up on the same file, so the later steps must cope with one that no longer
        // opens.
        const int rounds = 1 + static_cast<int>(run.Below(3));
        for (int i = 0; i < rounds; ++i) {
            switch (run.Below(3)) {
                case 0:
                    DamageBytes(target, run);
                    break;
                case 1:
                    DamageRecord(target, run);
                    break;
                default:
                    SetOddValues(target, run);
                    break;
            }
        }
        // Only the reading is guarded. FAIL leaves the test at the first exception, so no further
        // rounds run on top of a failure.
        try {
            ReadEverything(work);
        } catch (const std::exception& error) {
            FAIL() << "an exception left a reader: " << error.what();
        } catch (...) {
            FAIL() << "an exception left a reader";
        }
        // Keeps recordings from piling up over a long run.
        m_recorders.Clear();
    }
}

}  // namespace
}  // namespace duvo::test
