// Rows and nodes that cannot be applied as sent: each applier reports them,
// lets no exception out and leaves the record as it was; rows the local
// writers would store shortened are stored so, with a warning.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "MepTabulaSyncAppliers.h"
#include "SyncTestSupport.h"

namespace {

using namespace duvo;
using Json = web::json::value;
using Mutation = std::function<Json(Json)>;

// One variation of a valid base row and what must come of it. With unchanged false the record has
// to differ afterwards, so a mutation without effect fails the case; an empty recorded text skips
// the check of the recorders.
struct MalformedCase {
    const char* label;
    Mutation mutate;
    bool applied;                 // what the applier answers
    bool unchanged;               // the record holds what it held before
    std::wstring recorded = L"";  // text a warning or log line must contain
};

// Captures copies, because the returned function runs long after the arguments are gone. The JSON
// text is parsed only when the case runs.
Mutation Set(const std::string& key, const std::string& json) {
    return [key, json](Json row) { return test::With(std::move(row), key, test::Parse(json)); };
}
// A missing key is a case apart from a null one: several appliers refuse the first and accept the
// second.
Mutation Drop(const std::string& key) {
    return [key](Json row) { return test::WithoutKey(std::move(row), key); };
}
// The row arrives by value, so the edit stays in this copy and the base remains intact for the
// cases that follow.
Mutation SetIn(const std::string& outer, const std::string& key, const std::string& json) {
    return [outer, key, json](Json row) {
        row[outer][key] = test::Parse(json);
        return row;
    };
}
Mutation SetInFirstSize(const std::string& key, const std::string& json) {
    return [key, json](Json row) {
        row["content"]["sizeList"][0][key] = test::Parse(json);
        return row;
    };
}
// Erasing a key that is not there throws in the JSON library, so a misspelt key stops the test
// instead of passing the base row off as malformed.
Mutation DropInFirstSize(const std::string& key) {
    return [key](Json row) {
        row["content"]["sizeList"][0].erase(key);
        return row;
    };
}
// Ignores the base row, for input that is not even an object.
Mutation Replace(const std::string& json) {
    return [json](Json) { return test::Parse(json); };
}

// The comma goes before each item but the first: Repeated("x", 3) gives "[x,x,x]", and a count of
// 0 gives "[]".
std::string Repeated(const std::string& item, int count) {
    std::string json = "[";
    for (int i = 0; i < count; ++i) json += (i ? "," : "") + item;
    return json + "]";
}

// RunCases drives the tests: it applies a valid row, applies a mutated one over it, and compares
// the record before and after through State.
class ApplierMalformedRowsTest : public test::SyncTest {
protected:
    // The record, and for a serie also its connection serie's fields (as field + 10000).
    test::RecordSnapshot State(const char* classCode, const std::wstring& id) const {
        test::RecordSnapshot state = Snapshot(AppliedPath(), classCode, id);
        // Other classes, and series without a 1609, have no second record to add.
        if (std::string(classCode) != "SMS" || !state.count(1609)) return state;
        const std::wstring connectionId = test::SnapshotText(state, 1609);
        for (const auto& [field, text] : Snapshot(AppliedPath(), "COS", connectionId)) {
            // The offset keeps the two records' field numbers apart in one map: 1601 of the COS
            // record becomes 11601, which still fits a short.
            state[static_cast<short>(field + 10000)] = text;
        }
        return state;
    }

    // Applies the base row, then each case's row over it.
    void RunCases(const Json& base, const char* classCode, const std::vector<MalformedCase>& cases,
                  const std::function<bool(CTabula&, const Json&)>& apply) {
        ASSERT_TRUE(Applied([&](CTabula& tb) { ASSERT_TRUE(apply(tb, base)); }));
        // Taken from the base and not from the mutated row, since some cases drop or spoil the id;
        // what counts is whether the stored record was touched.
        const std::wstring id = RowIdForLog(base);
        for (const MalformedCase& c : cases) {
            SCOPED_TRACE(c.label);
            // Read anew for each case, so the comparison is with the state right before this row
            // and not with the first application.
            const test::RecordSnapshot before = State(classCode, id);
            // Comparing the ids as well catches a bad row that leaves the known record alone but
            // creates a stray one.
            const std::vector<std::wstring> idsBefore = Ids(AppliedPath(), classCode);
            // Without this, a text recorded by an earlier case, or while the base was put back,
            // could satisfy this case.
            m_recorders.Clear();
            const Json row = c.mutate(base);
            // Starts as the opposite of the expected answer, so the check below fails if the
            // applier never gets to answer.
            bool answer = !c.applied;
            ASSERT_TRUE(Applied([&](CTabula& tb) { answer = apply(tb, row); }));
            EXPECT_EQ(answer, c.applied);
            EXPECT_EQ(Ids(AppliedPath(), classCode), idsBefore);
            if (c.unchanged) {
                EXPECT_EQ(State(classCode, id), before);
            } else {
                // An accepted row is not enough here: its new value must have reached the record.
                EXPECT_NE(State(classCode, id), before);
            }
            if (!c.recorded.empty()) {
                EXPECT_TRUE(m_recorders.AnyContains(c.recorded));
            }
            // Put the base back for the next case.
            ASSERT_TRUE(Applied([&](CTabula& tb) { ASSERT_TRUE(apply(tb, base)); }));
        }
    }
};

TEST_F(ApplierMalformedRowsTest, SystemTypeRows) {
    // CreateTime is 1700000000123, already beyond 32 bits, so it must be read as a 64-bit number.
    // systemCategory has the narrower range: 1e12 is refused because it exceeds 2147483647.
    const Json base = test::Parse(R"({"ID": "st-1", "systemType": "给水", "code": "J", "description": "d",
        "systemCategory": 21, "CreateTime": 1700000000123, "fittingIds": ["s-1", "s-2"]})");
    // The last two cases draw the line between no statement and an empty one: without "fittingIds"
    // the stored 1607 stays, while a list holding just an empty string removes it.
    const std::vector<MalformedCase> cases = {
        {"name missing", Drop("systemType"), false, true, L"st-1"},
        {"category as text", Set("systemCategory", R"("21")"), false, true, L"st-1"},
        {"category beyond 32 bits", Set("systemCategory", "1e12"), false, true},
        {"create time missing", Drop("CreateTime"), false, true},
        {"create time beyond 64 bits", Set("CreateTime", "1e300"), false, true},
        {"code as number", Set("code", "5"), false, true},
        {"id missing", Drop("ID"), false, true},
        {"id a number", Set("ID", "7"), false, true},
        {"a serie id that is no text", Set("fittingIds", R"(["s-1", 3])"), false, true},
        {"row no object", Replace(R"("st-1")"), false, true},
        {"series left out keep 1607", Drop("fittingIds"), true, true},
        {"empty series remove 1607", Set("fittingIds", "[\"\"]"), true, false},
    };
    // The table applier takes a list, so the row is wrapped in one. Only {1, 0} counts as applied;
    // a row that is skipped without a failure would not do.
    RunCases(base, "SYS", cases, [](CTabula& tb, const Json& row) {
        const SyncApplyCount count =
            SyncSystemTypeRows(&tb, MEPObjectType_Pipe, MEPDiscipline_Plumbing, test::Table("r", {row}).at("r"));
        return count == SyncApplyCount{1, 0};
    });
}

TEST_F(ApplierMalformedRowsTest, ElectricalSystemTypeRows) {
    const Json base = test::Parse(R"({"ID": "el-1", "systemType": "照明", "code": "L", "description": "",
        "systemCategory": 41, "CreateTime": 5, "bindIDs": ["c-1"]})");
    // The rules differ from those for pipes: "bindIDs" must be present, though null is accepted
    // and keeps 1610, and an empty list clears it. "CreateTime" may be left out, which the pipe
    // rows do not allow.
    const std::vector<MalformedCase> cases = {
        {"bind ids missing", Drop("bindIDs"), false, true},
        {"bind ids null keep 1610", Set("bindIDs", "null"), true, true},
        {"create time may be absent", Drop("CreateTime"), true, true},
        {"bind ids emptied", Set("bindIDs", "[]"), true, false},
        {"a bind id that is no text", Set("bindIDs", "[1]"), false, true},
    };
    RunCases(base, "SYS", cases, [](CTabula& tb, const Json& row) {
        return SyncSystemTypeRows(&tb, MEPObjectType_Cable, MEPDiscipline_Electrical,
                                  test::Table("r", {row}).at("r")) == SyncApplyCount{1, 0};
    });
}

TEST_F(ApplierMalformedRowsTest, SystemTypeTablesThatAreNoListOfRows) {
    ASSERT_TRUE(Applied([](CTabula& tb) {
        // A table that is no array counts as one failure, an empty array as none. With a null
        // CTabula even the bad row in the list is not counted.
        EXPECT_EQ(SyncSystemTypeRows(&tb, MEPObjectType_Pipe, MEPDiscipline_Plumbing, test::Parse("{}")),
                  (SyncApplyCount{0, 1}));
        EXPECT_EQ(SyncSystemTypeRows(&tb, MEPObjectType_Pipe, MEPDiscipline_Plumbing, test::Parse("[]")),
                  (SyncApplyCount{0, 0}));
        EXPECT_EQ(SyncSystemTypeRows(nullptr, MEPObjectType_Pipe, MEPDiscipline_Plumbing, test::Parse("[{}]")),
                  (SyncApplyCount{0, 0}));
        const Json rows = test::Parse(R"([{"ID": "a", "systemType": "n", "code": "", "description": "",
            "systemCategory": 1, "CreateTime": 1}, {"systemType": "no id"}])");
        // Collects the ids of the records that the recover variant adds, not of every row it
        // applies.
        std::set<std::wstring> created;
        EXPECT_EQ(SyncSystemTypeRowsForRecover(&tb, MEPObjectType_Pipe, MEPDiscipline_Plumbing, rows, created),
                  (SyncApplyCount{1, 1}));
        EXPECT_EQ(created, std::set<std::wstring>{L"a"});
        created.clear();
        // The same rows again: "a" is applied as before but already exists, so it is not reported
        // as created. The set is cleared first, or the id from the first run would hide this.
        EXPECT_EQ(SyncSystemTypeRowsForRecover(&tb, MEPObjectType_Pipe, MEPDiscipline_Plumbing, rows, created),
                  (SyncApplyCount{1, 1}));
        EXPECT_TRUE(created.empty());
    }));
}

Json SerieRow() {
    // The values leave room for changes to show: maxSize is 2.5, so a text that is stored as 0
    // alters the record, and the empty "Tee" list lets a case add fittings without touching the
    // elbow.
    return test::Parse(R"({"ID": "ms-1", "name": "PPR", "CreateTime": 9, "minSize": 15, "maxSize": 2.5,
        "preferredConnect": 1, "PipeSegmentId": "psi-1", "parentID": "msg-1", "connective": 1,
        "Elbow": [{"id": "pe-1", "version": 1, "categoryCode": "2001010", "FittingPartType": 1, "min": 1, "max": 2}],
        "Tee": []})");
}

TEST_F(ApplierMalformedRowsTest, MEPMaterialSerieRows) {
    const std::string rule = R"({"id": "x", "categoryCode": "c", "FittingPartType": 1})";
    // Most faults in a rule refuse the whole serie, but a component id that is too long, here 40
    // characters, drops just that fitting: the answer is false and the record changes all the
    // same. A numeric component id is accepted, unlike a numeric record id. 301 rules are one more
    // than is kept, which gives a warning and not a failure.
    const std::vector<MalformedCase> cases = {
        {"name missing", Drop("name"), false, true, L"ms-1"},
        {"junction as text", Set("preferredConnect", R"("1")"), false, true},
        {"size module id a number", Set("PipeSegmentId", "5"), false, true},
        {"fittings no array", Set("Tee", "{}"), false, true},
        {"rule without category", Set("Elbow", "[{}]"), false, true},
        {"rule part type as text", Set("Tee", R"([{"id": "t", "categoryCode": "c", "FittingPartType": "2"}])"), false,
         true},
        {"rule no object", Set("Tee", "[3]"), false, true},
        {"id missing", Drop("ID"), false, true},
        {"row no object", Replace("[]"), false, true},
        {"max size as text stores 0", Set("maxSize", R"("3")"), true, false},
        {"numeric component id", Set("Tee", R"([{"id": 42, "categoryCode": "c", "FittingPartType": 2}])"), true, false},
        {"component id too long: left out", Set("Tee", R"([{"id": "t-1", "categoryCode": "c", "FittingPartType": 2},
             {"id": "0123456789012345678901234567890123456789", "categoryCode": "c", "FittingPartType": 2}])"),
         false, false, L"0123456789012345678901234567890123456789"},
        {"more than 300 fittings are cut", Set("Tee", Repeated(rule, 301)), true, false, L"超过300"},
    };
    RunCases(SerieRow(), "SMS", cases, [](CTabula& tb, const Json& row) {
        return SyncMaterialSerie(row, &tb, MEPObjectType_Pipe, MEPDiscipline_Plumbing);
    });
}

TEST_F(ApplierMalformedRowsTest, ACableTrayRowWithoutTypeChangesNothing) {
    const Json row = test::Parse(R"({"ID": "tray-1", "name": "T", "type": 1, "HorizontalBend": []})");
    // For a cable tray the applier needs "type", a key the pipe series above do without.
    std::vector<MalformedCase> cases = {{"type missing", Drop("type"), false, true, L"tray-1"}};
    RunCases(row, "SMS", cases, [](CTabula& tb, const Json& r) {
        return SyncMaterialSerie(r, &tb, MEPObjectType_CableTray, MEPDiscipline_Electrical);
    });
    ASSERT_TRUE(Applied([](CTabula& tb) {
        // A null row and a null CTabula are both answered with false and not with an exception.
        EXPECT_FALSE(SyncMaterialSerie(Json::null(), &tb, MEPObjectType_Pipe, MEPDiscipline_Plumbing));
        EXPECT_FALSE(SyncMaterialSerie(test::Parse("{}"), nullptr, MEPObjectType_Pipe, MEPDiscipline_Plumbing));
    }));
}

Json PipeNode() {
    return test::Parse(R"({"ID": "psi-1", "groupName": "MaterialSeries", "text": "PPR", "CreateTime": 3,
        "parentID": "mts-1", "content": {"roughness": 0.0125,
        "sizeList": [{"DN": 20, "OD": 25, "ID": 20.4, "Thickness": 2.3}]}})");
}

TEST_F(ApplierMalformedRowsTest, PipeSizeNodes) {
    // Equal to the one size in PipeNode, so the long list differs from the base by its length
    // alone.
    const std::string size = R"({"DN": 20, "OD": 25, "ID": 20.4, "Thickness": 2.3})";
    // A size lacking a key refuses the node, while a "DN" of the wrong type is accepted and alters
    // what is stored. Null content is valid and keeps the sizes, but missing content is a failure.
    // The roughness 0 is a JSON integer where the base has a fraction; both are taken as numbers.
    const std::vector<MalformedCase> cases = {
        {"size without thickness", DropInFirstSize("Thickness"), false, true, L"psi-1"},
        {"content missing", Drop("content"), false, true},
        {"text missing", Drop("text"), false, true},
        {"create time as text", Set("CreateTime", R"("3")"), false, true},
        {"parent no text", Set("parentID", "1"), false, true},
        {"id missing", Drop("ID"), false, true},
        {"null content keeps sizes", Set("content", "null"), true, true},
        {"integral roughness is a roughness", SetIn("content", "roughness", "0"), true, false},
        {"DN as text", SetInFirstSize("DN", R"("25")"), true, false},
        {"more than 300 sizes are cut", SetIn("content", "sizeList", Repeated(size, 301)), true, false, L"超过300"},
    };
    RunCases(PipeNode(), "PSI", cases,
             [](CTabula& tb, const Json& node) { return SyncPipeSizeTableItem(&tb, MEPDiscipline_Plumbing, node); });
}

// The group is handed to the applier as it stands and decides which rules the node is held to;
// node is the valid base as JSON text.
struct GroupNodeCase {
    const wchar_t* group;
    const char* node;
    std::vector<MalformedCase> cases;
};

TEST_F(ApplierMalformedRowsTest, NodesOfTheOtherGroups) {
    // The groups differ in what they tolerate. A duct node without content is accepted, a wire
    // node without it is not. A "Size" given as text passes for ducts but is refused for cable
    // trays. Null content removes the sizes of a line pipe, whereas a pipe node keeps them. A
    // 60-character "area" is stored shortened, with a warning.
    const std::vector<GroupNodeCase> groups = {
        {L"ductSeriesType",
         R"({"ID": "duct-1", "text": "D", "content": {"shape": 1, "systemPress": 2, "series": "钢板",
             "sizeList": [{"Size": 500, "Thickness": 0.75}]}})",
         {{"shape as text", SetIn("content", "shape", R"("1")"), false, true, L"ductSeriesType:下载风管类型失败"},
          {"series missing",
           [](Json n) {
               // SetIn can only put a value under a key, so removing one directly below "content"
               // needs its own function.
               n["content"].erase("series");
               return n;
           },
           false, true},
          {"no content writes only the frame", Drop("content"), true, true},
          {"size as text", SetInFirstSize("Size", R"("630")"), true, false}}},
        {L"electricWireType",
         R"({"ID": "cable-1", "text": "YJV", "content": {"series": 0, "currentUseTemperature": 2,
             "sizeList": [{"area": "2.5", "current": 25, "temperature": 2}]}})",
         {{"temperature as text", SetInFirstSize("temperature", R"("2")"), false, true,
           L"electricWireType:下载导线类型失败"},
          {"current missing", DropInFirstSize("current"), false, true},
          {"content missing", Drop("content"), false, true},
          {"current as text", SetInFirstSize("current", R"("16")"), true, false},
          {"area too long is cut", SetInFirstSize("area", "\"" + std::string(60, 'a') + "\""), true, false,
           L"已截断"}}},
        {L"electricLinePipe",
         R"({"ID": "conduit-1", "text": "JDG", "content": {"sizeList": [{"DN": 15, "OD": 16, "ID": 12.5}]}})",
         {{"OD missing", DropInFirstSize("OD"), false, true, L"electricLinePipe:下载线管类型失败"},
          {"null content removes sizes", Set("content", "null"), true, false}}},
        {L"cableTray",
         R"({"ID": "tray-1", "text": "T", "content": {"type": 1, "sizeList": [{"Size": 100}]}})",
         {{"size as text", SetInFirstSize("Size", R"("100")"), false, true, L"cableTray:下载桥架类型失败"},
          {"type missing",
           [](Json n) {
               n["content"].erase("type");
               return n;
           },
           false, true}}},
        {L"ductFittingGroup",
         R"({"ID": "msg-1", "text": "风管", "CreateTime": 4})",
         {{"text missing", Drop("text"), false, true, L"ductFittingGroup:下载管配件组合的分组失败"},
          {"id a number", Set("ID", "1"), false, true}}},
    };
    for (const GroupNodeCase& g : groups) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(g.group)));
        // Fitting groups are stored as MSG records, the other groups here as PSI. RunCases must
        // look in the right class, or it would compare records the applier never writes.
        const std::string classCode = std::wstring(g.group) == L"ductFittingGroup" ? "MSG" : "PSI";
        // Capturing g by reference is enough, because RunCases uses the function only before it
        // returns.
        RunCases(test::Parse(g.node), classCode.c_str(), g.cases, [&g](CTabula& tb, const Json& node) {
            return SyncSizeTableExceptPipeAndGroupTableItem(&tb, g.group, node);
        });
    }
}

TEST_F(ApplierMalformedRowsTest, AGroupNameNoApplierKnowsWritesNothing) {
    ASSERT_TRUE(Applied([](CTabula& tb) {
        // The capital C makes this an unknown group. It is answered with true, so it does not
        // count as a failure, and the node's missing keys do not matter because nothing reads them
        // into a record.
        EXPECT_TRUE(SyncSizeTableExceptPipeAndGroupTableItem(&tb, L"CableTray", test::Parse(R"({"ID": "x"})")));
        EXPECT_FALSE(SyncSizeTableExceptPipeAndGroupTableItem(nullptr, L"cableTray", test::Parse("{}")));
        EXPECT_FALSE(SyncPipeSizeTableItem(&tb, MEPDiscipline_Plumbing, Json::null()));
    }));
    // Looks through the three classes that tree nodes are written to, so a record under the wrong
    // class would show up too.
    for (const char* classCode : {"PSI", "MSG", "MTS"}) EXPECT_TRUE(Ids(AppliedPath(), classCode).empty());
}

}  // namespace
