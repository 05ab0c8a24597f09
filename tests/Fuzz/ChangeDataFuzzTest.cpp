// Downloaded change data, made valid by the row encoders and then damaged, into
// every applier: no crash, no exception out of an applier, and a row reported
// as failed leaves the record file as it was.
#include <gtest/gtest.h>

#include <cpprest/json.h>

#include <optional>
#include <string>
#include <vector>

#include "CloudTestFixture.h"
#include "DataSetFilePath.h"
#include "FuzzSettings.h"
#include "FuzzSupport.h"
#include "MepProjectSettingHttpUtility.h"
#include "MepTabulaSyncAppliers.h"
#include "MepTabulaUtil.h"
#include "Recorders.h"
#include "TempDir.h"
#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

// Table names are held as UTF-8 text in CloudTableRows, while the appliers that take a name want
// it wide.
std::wstring W(const std::string& text) {
    return tesk::StringUtil::FromUtf8(text);
}

// Wraps one row in an array of its own, so that a single row reaches an applier in the same shape
// as a whole table.
web::json::value Single(const web::json::value& row) {
    web::json::value rows = web::json::value::array(1);
    rows[0] = row;
    return rows;
}

// The deletion appliers get an object keyed by table name rather than a bare list, so a list of
// deletion rows has to be wrapped under its name first.
web::json::value Named(const std::string& name, const web::json::value& value) {
    web::json::value object = web::json::value::object();
    object[name] = value;
    return object;
}

// What the applier of the table did: nullopt when it threw.
struct Outcome {
    // Set by the catch-all in ApplyAdded and ApplyDeleted. It does not exclude failed: a row may
    // have been refused before a later one threw.
    bool threw = false;
    // One refused row is enough to set this, so for a whole table it tells neither which rows were
    // refused nor how many.
    bool failed = false;
};

// The additions of one table, as the download hands them to its applier.
Outcome ApplyAdded(CTabula* tb, const CloudTableRows& table, const web::json::value& rows) {
    Outcome outcome;
    try {
        // System types go to their applier as one list, whatever the damage made of it. The other
        // kinds are applied row by row, so the loop over the rows is done here.
        switch (table.applier) {
            case ApplierKind::SystemTypes:
                outcome.failed = SyncSystemTypeRows(tb, table.mepType, table.discipline, rows).failed > 0;
                break;
            case ApplierKind::MaterialSeries:
            case ApplierKind::PipeSizeNodes:
            case ApplierKind::OtherNodes:
                // Damage can turn the list into a number, a text or an object. as_array() would
                // then throw from this helper and be counted as an exception out of the applier,
                // so the case is reported as a failed row instead.
                if (!rows.is_array()) {
                    outcome.failed = true;
                    break;
                }
                for (const web::json::value& row : rows.as_array()) {
                    bool applied = false;
                    if (table.applier == ApplierKind::MaterialSeries) {
                        applied = SyncMaterialSerie(row, tb, table.mepType, table.discipline);
                    } else if (table.applier == ApplierKind::PipeSizeNodes) {
                        applied = SyncPipeSizeTableItem(tb, table.discipline, row);
                    } else {
                        applied = SyncSizeTableExceptPipeAndGroupTableItem(tb, W(table.table), row);
                    }
                    // A refused row does not stop the loop. Of five rows with the third refused,
                    // the fourth and fifth are still applied, so failed does not mean that nothing
                    // was written.
                    outcome.failed = outcome.failed || !applied;
                }
                break;
        }
    } catch (...) {
        outcome.threw = true;
    }
    return outcome;
}

// The deletions of one table: del holds the table (or "ConfigTree") by name.
Outcome ApplyDeleted(CTabula* tb, const CloudTableRows& table, const web::json::value& del) {
    Outcome outcome;
    try {
        SyncApplyCount count;
        // Both kinds of tree nodes are deleted by one applier, which needs no table name, so they
        // share the default branch.
        switch (table.applier) {
            case ApplierKind::SystemTypes:
                count = SyncDeletedSystemType(del, tb, W(table.table));
                break;
            case ApplierKind::MaterialSeries:
                count = SyncDeletedMaterialSerie(del, tb, W(table.table));
                break;
            default:
                count = SyncDeletedConfigTreeNodes(del, tb);
                break;
        }
        outcome.failed = count.failed > 0;
    } catch (...) {
        outcome.threw = true;
    }
    return outcome;
}

// Deletion rows of a table: the "ID" of each row.
web::json::value DeletionRows(const web::json::value& rows) {
    // Starts as an empty array and grows by assigning one past its end, which the JSON library
    // answers by extending the array.
    web::json::value del = web::json::value::array();
    for (const web::json::value& row : rows.as_array()) {
        web::json::value entry = web::json::value::object();
        // at() throws when the field is absent, so this has to run on the encoders' own rows,
        // before any damage is done to them.
        entry["ID"] = row.at("ID");
        // Copied only where the encoder wrote it, so that rows without a group do not gain an
        // empty one.
        if (row.has_field("groupName")) entry["groupName"] = row.at("groupName");
        del[del.size()] = entry;
    }
    return del;
}

class ChangeDataFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FillSettingsFile(m_seedPath));
        m_tables = EncodeSettingsFile(m_seedPath);
        std::size_t rows = 0;
        for (const CloudTableRows& table : m_tables) rows += table.rows.size();
        // Guards against a seed file so poor that the rounds would test next to nothing: with 18
        // tables at least 19 rows are needed. A single table may still be empty, which the rounds
        // check for themselves.
        ASSERT_GT(rows, m_tables.size());
        // The rounds write only to this copy. It is not renewed between rounds, so each round
        // meets whatever the earlier ones left.
        std::filesystem::copy_file(m_dir.File("seed.zset"), m_dir.File("applied.zset"));
        m_recorders.Clear();
    }

    // Runs fn on one update session of the applied file and commits it.
    template <typename Fn>
    Outcome InSession(Fn fn) {
        // Every round opens and closes a session of its own, so the record dumps before and after
        // it are taken while no session of the test is open.
        TabulaSession session = MepTabulaUtil::OpenTabulaSession(m_appliedPath, m_ddt, true, false);
        if (!session) {
            // ASSERT macros cannot be used in a function that returns a value. The test is marked
            // as failed here, and the empty outcome lets the caller go on without a second
            // complaint.
            ADD_FAILURE() << "the applied file does not open";
            return {};
        }
        const Outcome outcome = fn(session.get());
        session.Close();
        return outcome;
    }

    // Declared before the paths below, which are built from it: members are initialised in the
    // order of their declaration.
    TempDir m_dir;
    RecordingScope m_recorders;
    const std::wstring m_ddt = DataSetFilePath::DUVODDTFilePath;
    const std::wstring m_seedPath = m_dir.WFile("seed.zset");
    const std::wstring m_appliedPath = m_dir.WFile("applied.zset");
    const std::string m_appliedFile = m_dir.File("applied.zset").string();
    // The undamaged rows. Rounds damage copies, so the harm done in one round does not add up in
    // the next.
    std::vector<CloudTableRows> m_tables;
};

TEST_F(ChangeDataFuzz, DamagedRowsIntoEveryApplier) {
    FuzzRun run("change-data-appliers", 3.0);
    while (run.Next(100)) {
        const CloudTableRows& table = m_tables[run.Below(m_tables.size())];
        // An empty table has no row to pick, and the choice of a row below relies on there being
        // at least one.
        if (table.rows.size() == 0) continue;
        SCOPED_TRACE(run.Where() + " table " + table.table);
        const bool deletion = run.OneIn(4);
        // Mostly one damaged row, so that its failure must leave everything as it was;
        // sometimes the whole table.
        const bool wholeTable = run.OneIn(5);
        // This is a copy in both cases, so MutateJson cannot reach the rows kept in m_tables.
        web::json::value rows = deletion ? DeletionRows(table.rows) : table.rows;
        if (!wholeTable) rows = Single(rows.at(run.Below(rows.size())));
        // The damage is done to the whole list and not just to the row inside it, so afterwards
        // the value need not be an array of one row.
        MutateJson(rows, run);

        // Taken anew in each round, since the file is to be compared with its state just before
        // this change and not with the seed.
        const RecordDump before = DumpRecords(m_appliedFile);
        const Outcome outcome = InSession([&](CTabula* tb) {
            if (!deletion) return ApplyAdded(tb, table, rows);
            // The deletions of system types and series are looked up under their own table's name,
            // those of all tree nodes under the shared one.
            const std::string name =
                table.applier == ApplierKind::SystemTypes || table.applier == ApplierKind::MaterialSeries
                    ? table.table
                    : "ConfigTree";
            return ApplyDeleted(tb, table, Named(name, rows));
        });
        ASSERT_FALSE(outcome.threw) << "an exception left the applier";
        // A serie whose fitting texts do not fit is written without them, and reported.
        const bool oneRow = rows.is_array() && rows.size() <= 1;
        if (outcome.failed && oneRow && table.applier != ApplierKind::MaterialSeries) {
            const std::string changed = ChangedRecords(before, DumpRecords(m_appliedFile));
            ASSERT_TRUE(changed.empty()) << "a failed row changed " << changed << ": " << rows.serialize();
        }
        m_recorders.Clear();
    }
    // What the appliers left reads back through every record reader.
    EXPECT_FALSE(EncodeSettingsFile(m_appliedPath).empty());
}

// The change data as the service sends it, its text damaged on the way: the
// request reads it or fails, and what it reads goes into the appliers.
class ChangeDataWireFuzz : public CloudClientTest {
protected:
    TempDir m_dir;
    RecordingScope m_recorders;
};

TEST_F(ChangeDataWireFuzz, DamagedAnswerTextIntoTheRequestAndTheAppliers) {
    const std::wstring seedPath = m_dir.WFile("seed.zset");
    ASSERT_TRUE(FillSettingsFile(seedPath));
    const std::vector<CloudTableRows> tables = EncodeSettingsFile(seedPath);
    web::json::value add = web::json::value::object();
    web::json::value del = web::json::value::object();
    web::json::value nodes = web::json::value::array();
    for (const CloudTableRows& table : tables) {
        if (table.applier == ApplierKind::SystemTypes || table.applier == ApplierKind::MaterialSeries) {
            add[table.table] = table.rows;
            del[table.table] = DeletionRows(table.rows);
        } else {
            // The service sends the nodes of all tree groups as one list, so the node tables are
            // joined here and lose their separate names.
            for (const web::json::value& node : table.rows.as_array()) nodes[nodes.size()] = node;
        }
    }
    add["ConfigTree"] = nodes;
    del["ConfigTree"] = DeletionRows(nodes);
    web::json::value data = web::json::value::object();
    data["add"] = add;
    data["del"] = del;
    web::json::value envelope = web::json::value::object();
    envelope["code"] = web::json::value::string("10000");
    envelope["data"] = data;
    // Serialized once. Each round damages this same valid text afresh, so a round does not build
    // on the damage of the one before.
    const std::string text = envelope.serialize();
    const std::wstring ddt = DataSetFilePath::DUVODDTFilePath;
    const std::wstring appliedPath = m_dir.WFile("applied.zset");

    FuzzRun run("change-data-wire", 2.0);
    while (run.Next(30)) {
        SCOPED_TRACE(run.Where());
        // The answer has to be queued before the request below is made, since the server replies
        // with what it was given.
        m_server.Enqueue(ScriptedResponse::Json(MutateText(text, run)));
        web::json::value received;
        bool read = false;
        ASSERT_NO_THROW(read = Client().GetCloudData(L"proj-1", 3, received));
        // Text too damaged to be read is a fair result, and the round then ends without touching
        // the file. The appliers run only on what the request accepted.
        if (read && received.is_object()) {
            TabulaSession session = MepTabulaUtil::OpenTabulaSession(appliedPath, ddt, true, true);
            ASSERT_TRUE(session);
            // All tables share one session, each with its deletions before its additions. The nine
            // node tables all take the joined node list, so it is applied nine times a round, and
            // from the second time on the deletions meet nodes that were just added.
            for (const CloudTableRows& table : tables) {
                const bool sameTable =
                    table.applier == ApplierKind::SystemTypes || table.applier == ApplierKind::MaterialSeries;
                const std::string name = sameTable ? table.table : "ConfigTree";
                if (received.has_field("del")) {
                    // Only exceptions count here. Damaged text can spoil any number of rows, so
                    // whether some were refused is not checked. The "del" value is passed on even
                    // when it is no longer an object.
                    EXPECT_FALSE(ApplyDeleted(session.get(), table, received.at("del")).threw);
                }
                // The named list is fetched by the test itself, so each step down to it is checked
                // first: at() on a missing field would throw outside the appliers.
                if (received.has_field("add") && received.at("add").is_object() && received.at("add").has_field(name)) {
                    const web::json::value& rows = received.at("add").at(name);
                    EXPECT_FALSE(ApplyAdded(session.get(), table, rows).threw);
                }
            }
            session.Close();
        }
        m_server.ClearRequests();
        m_recorders.Clear();
    }
}

}  // namespace
}  // namespace duvo::test
