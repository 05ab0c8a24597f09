// The plain-SQLite floors of synchronisation: change data parsed with the REST
// library and written as rows, and the upload patch built from rows, the JSON
// made with the same library.
#include "PlainSync.h"

#include <cmath>
#include <string>
#include <vector>

#include "BenchProject.h"
#include "PlainSql.h"

namespace fs = std::filesystem;
using web::json::value;

namespace duvo::bench {
namespace {

// The rule arrays of a pipe serie row, with their rule groups.
constexpr std::pair<const char*, int> kFittingArrays[] = {{"Elbow", 1},      {"Tee", 2},   {"Cross", 3},
                                                          {"Transition", 4}, {"Union", 5}, {"Cap", 6}};

// PutAnsi takes wide text, while the JSON strings are UTF-8, so texts bound for a packed field
// pass through here.
std::wstring Wide(const std::string& utf8) {
    return FromUtf8(utf8.data(), utf8.size());
}

// Produces the same newline-separated form as the project writer, but from a JSON array: ["a","b"]
// becomes "a\nb". The strings are already UTF-8 and are joined without conversion. An empty array
// gives an empty text.
std::string Joined(const value& texts) {
    std::string joined;
    for (const value& text : texts.as_array()) {
        if (!joined.empty()) joined += '\n';
        joined += text.as_string();
    }
    return joined;
}

// Flattens the rule arrays of a serie into one blob of 106-byte items. The array a rule stands in
// decides its rule group, so a rule under "Tee" is stored with 2. Items follow the order of
// kFittingArrays, not that of the JSON members, and an array the row lacks adds nothing.
std::string FittingItems(const value& row) {
    std::string items;
    for (const auto& [key, ruleGroup] : kFittingArrays) {
        if (!row.has_field(key)) continue;
        for (const value& rule : row.at(key).as_array()) {
            const std::size_t at = items.size();
            // The blob grows one zeroed item at a time, as the total is not known beforehand. The
            // zeros also end the text fields. For the second item at is 106, which puts its
            // minimum at byte 204.
            items.resize(at + kFittingItem, '\0');
            PutAnsi(items, at, 50, Wide(rule.at("categoryCode").as_string()));
            Put(items, at + 50, static_cast<std::int32_t>(rule.at("FittingPartType").as_integer()));
            Put(items, at + 54, static_cast<std::int32_t>(ruleGroup));
            PutAnsi(items, at + 58, 40, Wide(rule.at("id").as_string()));
            Put(items, at + 98, static_cast<float>(rule.at("min").as_double()));
            Put(items, at + 102, static_cast<float>(rule.at("max").as_double()));
        }
    }
    return items;
}

// Holds the six inserts, prepared once and reused for the whole download. The tables must exist
// when it is constructed, and it must be gone before the connection is closed. Its methods bind
// every parameter of a statement before running it, because old bindings survive a run.
struct DownloadStatements {
    Statement psi;
    Statement mts;
    Statement sms;
    Statement cos;
    Statement msg;
    Statement sys;

    explicit DownloadStatements(sqlite3* db)
        : psi(db, "INSERT OR REPLACE INTO psi VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)"),
          mts(db, "INSERT OR REPLACE INTO mts VALUES(?1,?2,?3,?4)"),
          sms(db, "INSERT OR REPLACE INTO sms VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)"),
          cos(db, "INSERT OR REPLACE INTO cos VALUES(?1,?2,?3,?4,?5)"),
          msg(db, "INSERT OR REPLACE INTO msg VALUES(?1,?2,?3,?4)"),
          sys(db, "INSERT OR REPLACE INTO sys VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)") {}

    // Serves pipe and electrical system types alike, with the discipline deciding which list of
    // ids the row carries. The strings are bound by pointer into the JSON tree, which the caller
    // keeps alive.
    void SystemType(const value& row, int mepType, int discipline) {
        const bool electrical = discipline == MEPDiscipline_Electrical;
        sys.Utf8Text(1, row.at("ID").as_string())
            .Utf8Text(2, row.at("systemType").as_string())
            .Utf8Text(3, row.at("code").as_string())
            .Real(4, row.at("CreateTime").as_double())
            .Utf8Text(5, row.at("description").as_string())
            .Int(6, row.at("systemCategory").as_integer())
            .Int(7, discipline)
            .Int(8, mepType);
        // The list that does not apply is stored as empty text and not as NULL, and it reads back
        // as an empty list. Both strings are named so that they last until the run.
        const std::string series = electrical ? std::string() : Joined(row.at("fittingIds"));
        const std::string cables = electrical ? Joined(row.at("bindIDs")) : std::string();
        sys.Utf8Text(9, series).Utf8Text(10, cables).Run();
    }

    void Serie(const value& row) {
        const std::string& id = row.at("ID").as_string();
        // The change data has no id for the connection, so one is derived from the serie: "abc"
        // gives "abc-cos". The serie row and the connection row must use the same text, or the
        // reader cannot join them.
        const std::string connectionId = id + "-cos";
        sms.Utf8Text(1, id)
            .Utf8Text(2, row.at("name").as_string())
            .Real(3, static_cast<float>(row.at("minSize").as_double()))
            .Real(4, static_cast<float>(row.at("maxSize").as_double()))
            .Int(5, MEPObjectType_Pipe)
            .Int(6, MEPDiscipline_Plumbing)
            .Real(7, row.at("CreateTime").as_double())
            .Int(8, row.at("preferredConnect").as_integer())
            .Utf8Text(9, row.at("PipeSegmentId").as_string())
            .Utf8Text(10, connectionId)
            .Utf8Text(11, row.at("parentID").as_string())
            .Run();
        const std::string fittings = FittingItems(row);
        // The connection gets a NULL name, which ColumnText later delivers as an empty string.
        cos.Utf8Text(1, connectionId)
            .Null(2)
            .Int(3, row.at("connective").as_integer())
            .Int(4, MEPObjectType_Pipe)
            .Blob(5, fittings)
            .Run();
    }

    // Sorts a tree node into one of three tables. A "pipeFittingGroup" node goes to msg and a
    // "MaterialSeries" node without a parent goes to mts. The rest are size modules in psi: a pipe
    // module if the group is "MaterialSeries", otherwise a cable module.
    void Node(const value& node) {
        const std::string& group = node.at("groupName").as_string();
        const std::string& id = node.at("ID").as_string();
        const std::string& text = node.at("text").as_string();
        if (group == "pipeFittingGroup") {
            msg.Utf8Text(1, id).Utf8Text(2, text).Int(3, MEPObjectType_Pipe).Int(4, MEPDiscipline_Plumbing).Run();
            return;
        }
        const std::string& parent = node.at("parentID").as_string();
        if (group == "MaterialSeries" && parent.empty()) {
            mts.Utf8Text(1, id).Utf8Text(2, text).Int(3, MEPObjectType_Pipe).Int(4, MEPDiscipline_Plumbing).Run();
            return;
        }
        // Read only after the two returns above, because group and material nodes need no size
        // list. PlainBuildPatch, for one, gives them an empty content object, on which this lookup
        // would throw.
        const value& content = node.at("content");
        const web::json::array& list = content.at("sizeList").as_array();
        // Binds what both kinds of module share. Each branch below binds the remaining nine
        // parameters, so nothing is left over from the previous row.
        psi.Utf8Text(1, id).Utf8Text(2, text).Real(5, node.at("CreateTime").as_double());
        if (group == "MaterialSeries") {
            std::string sizes(list.size() * kPipeItem, '\0');
            for (std::size_t i = 0; i < list.size(); ++i) {
                const value& size = list.at(i);
                // The casts set the width. A JSON number comes out as an eight-byte double, which
                // would spill over the next field and, in the last item, past the end of the
                // string.
                Put(sizes, i * kPipeItem, static_cast<float>(size.at("DN").as_double()));
                Put(sizes, i * kPipeItem + 4, static_cast<float>(size.at("OD").as_double()));
                Put(sizes, i * kPipeItem + 8, static_cast<float>(size.at("ID").as_double()));
                Put(sizes, i * kPipeItem + 12, static_cast<float>(size.at("Thickness").as_double()));
            }
            psi.Int(3, MEPObjectType_Pipe).Int(4, MEPDiscipline_Plumbing);
            // The node's parent is its material, so the parent id becomes the material id of the
            // module.
            psi.Real(6, content.at("roughness").as_double()).Blob(7, sizes).Utf8Text(8, parent);
            psi.Null(9).Null(10).Null(11).Null(12).Run();
        } else {
            std::string specs(list.size() * kCableItem, '\0');
            for (std::size_t i = 0; i < list.size(); ++i) {
                const value& spec = list.at(i);
                PutAnsi(specs, i * kCableItem, 50, Wide(spec.at("area").as_string()));
                Put(specs, i * kCableItem + 50, static_cast<std::int32_t>(spec.at("current").as_integer()));
                // Two bytes at offset 54 complete the 56-byte item.
                Put(specs, i * kCableItem + 54, static_cast<std::int16_t>(spec.at("temperature").as_integer()));
            }
            psi.Int(3, MEPObjectType_Cable).Int(4, MEPDiscipline_Electrical).Null(6).Null(7).Null(8);
            // The node's text is stored both as the name and as the spec type. SizeModule takes
            // the text of a cable node from the spec type, so it comes back unchanged.
            psi.Utf8Text(9, text).Int(10, content.at("currentUseTemperature").as_integer());
            psi.Int(11, content.at("series").as_integer()).Blob(12, specs).Run();
        }
    }
};

// --- the patch ---------------------------------------------------------------------

value Text(const std::wstring& text) {
    return value::string(Utf8(text));
}

// Undoes the newline joining: "a\nb" gives an array of two strings and an empty text an empty
// array. Assigning to the index just past the end makes the JSON array grow by one.
value Texts(const std::string& joined) {
    value texts = value::array();
    std::size_t next = 0;
    for (std::size_t start = 0; start < joined.size();) {
        std::size_t end = joined.find('\n', start);
        if (end == std::string::npos) end = joined.size();
        texts[next++] = value::string(joined.substr(start, end - start));
        start = end + 1;
    }
    return texts;
}

// The stored double is truncated, so 12.9 becomes 12, and a negative time becomes 0. Without that
// clamp the unsigned cast would turn -1 into 18446744073709551615.
value CreateTime(double stored) {
    const auto time = static_cast<std::int64_t>(stored);
    return value::number(static_cast<std::uint64_t>(time < 0 ? 0 : time));
}

double Decimals(double scaled, double scale) {
    return static_cast<double>(static_cast<std::int32_t>(std::round(scaled))) / scale;
}

// Builds the node shape shared by size modules, materials and groups, which differ in group name,
// content and parent. The child lists are the text "[]" and not JSON arrays. An empty parent id
// marks a top-level node.
value Node(const std::string& id, const std::string& text, const wchar_t* group, double createTime, value content,
           const std::string& parentId) {
    value node = value::object();
    node["ID"] = value::string(id);
    node["text"] = value::string(text);
    node["groupName"] = Text(group);
    node["CreateTime"] = CreateTime(createTime);
    node["nodeID"] = value::string("");
    node["tableName"] = value::string("");
    node["order"] = value::number(0);
    node["display"] = value::number(1);
    node["Nodes"] = value::string("[]");
    node["Children"] = value::string("[]");
    node["content"] = std::move(content);
    node["parentID"] = value::string(parentId);
    return node;
}

// Holds the lookups for the patch, with status on the log's connection and the others on the
// settings file. The methods share these statements, so a lookup moves the current row for
// whichever method reads it next. As with the download, the object must be destroyed before either
// connection is closed.
struct PatchStatements {
    Statement status;
    Statement sys;
    Statement sms;
    Statement psi;
    Statement mts;
    Statement cos;
    Statement msg;
    std::wstring componentDbPath;

    // These selects leave out the id, which the caller already knows, so column numbers are one
    // lower than in WalkPipeSystemTypes: the sizes blob is column 5 here and column 6 there.
    PatchStatements(sqlite3* db, sqlite3* log, std::wstring componentDb)
        : status(log, "SELECT id, status, mep_type, discipline FROM status WHERE cls=?1 ORDER BY rowid"),
          sys(db,
              "SELECT name, code, created, description, classification, discipline, mep_type, serie_ids, cable_ids"
              " FROM sys WHERE id=?1"),
          sms(db,
              "SELECT name, min_size, max_size, mep_type, discipline, created, junction, psi_id, cos_id, msg_id"
              " FROM sms WHERE id=?1"),
          psi(db,
              "SELECT name, mep_type, discipline, created, roughness, sizes, material_id, spec_type, temperature,"
              " cable_material, specs FROM psi WHERE id=?1"),
          mts(db, "SELECT name, mep_type, discipline FROM mts WHERE id=?1"),
          cos(db, "SELECT name, connector, object_type, fittings FROM cos WHERE id=?1"),
          msg(db, "SELECT name, mep_type, discipline FROM msg WHERE id=?1"),
          componentDbPath(std::move(componentDb)) {}

    // The created ids of one class in log order.
    std::vector<std::string> Created(const char* classCode) {
        std::vector<std::string> ids;
        // Find binds the class and fetches the first row, and Step fetches the rest. The length of
        // -1 lets SQLite measure the literal. The ids are copied into a vector, so the statement
        // is free again when the caller starts its lookups.
        for (bool more = status.Find(classCode, -1); more; more = status.Step()) {
            if (status.ColumnInt(1) == 1) ids.push_back(status.ColumnBytes(0));
        }
        return ids;
    }

    static bool Find(Statement& st, const std::string& id) { return st.Find(id.data(), static_cast<int>(id.size())); }

    // Builds the patch row of one system type and reports through electrical which table it
    // belongs to. The same flag picks the id list: cable modules for electrical types, series for
    // the others. An id that is in the log but not in the settings file stops the bench.
    value SystemType(const std::string& id, bool& electrical) {
        if (!Find(sys, id)) std::abort();
        value row = value::object();
        row["ID"] = value::string(id);
        row["code"] = value::string(sys.ColumnBytes(1));
        row["description"] = value::string(sys.ColumnBytes(3));
        row["systemType"] = value::string(sys.ColumnBytes(0));
        row["systemCategory"] = value::number(sys.ColumnInt(4));
        row["CreateTime"] = CreateTime(sys.ColumnReal(2));
        electrical = sys.ColumnInt(5) == MEPDiscipline_Electrical;
        if (electrical) {
            row["bindIDs"] = Texts(sys.ColumnBytes(8));
        } else {
            row["fittingIds"] = Texts(sys.ColumnBytes(7));
        }
        return row;
    }

    // The parts a serie's reader reads beside it, decoded.
    void ReadParts() {
        // Expects sms to stand on the serie's row and moves psi, mts and msg to the rows it refers
        // to. PipeModuleContent reads the current psi row, so it may run only after a hit. The
        // results are dropped, as the patch row for a serie needs just the ids.
        if (Find(psi, sms.ColumnBytes(7))) {
            PipeModuleContent();
            if (!psi.IsNull(6) && Find(mts, psi.ColumnBytes(6))) mts.ColumnText(0);
        }
        if (!sms.IsNull(9) && Find(msg, sms.ColumnBytes(9))) msg.ColumnText(0);
    }

    // Builds the patch row of one serie from its own row and that of its connection. Size module
    // and group appear merely as ids, with an empty string where the column is NULL.
    value Serie(const std::string& id) {
        if (!Find(sms, id)) std::abort();
        value row = value::object();
        row["ID"] = value::string(id);
        row["name"] = value::string(sms.ColumnBytes(0));
        row["CreateTime"] = CreateTime(sms.ColumnReal(5));
        // The lookup is done once and leaves cos on the connection's row, from which both the
        // connector type and the fittings blob are read. A serie without a connection reports 0.
        const bool hasConnection = !sms.IsNull(8) && Find(cos, sms.ColumnBytes(8));
        row["connective"] = value::number(hasConnection ? cos.ColumnInt(1) : 0);
        // The detour through float gives the same value that the writers stored, since they narrow
        // the sizes as well.
        row["minSize"] = value::number(static_cast<double>(static_cast<float>(sms.ColumnReal(1))));
        row["maxSize"] = value::number(static_cast<double>(static_cast<float>(sms.ColumnReal(2))));
        row["preferredConnect"] = value::number(sms.ColumnInt(6));
        row["PipeSegmentId"] = value::string(sms.IsNull(7) ? std::string() : sms.ColumnBytes(7));
        row["parentID"] = value::string(sms.IsNull(9) ? std::string() : sms.ColumnBytes(9));
        // All six arrays are present in the row even though they stay empty. The check below
        // aborts if a fitting does resolve, because the row would then lack it.
        for (const char* key : {"Cross", "Union", "Elbow", "Tee", "Transition", "Cap"}) row[key] = value::array();
        if (hasConnection) {
            // The fittings of components the component database holds, as every reader keeps them.
            tesk::OwnerPtr<IProjectSettingConnectionSerie> connection = Factory().CreateConnectionSerie();
            AddFittings(*connection, cos.ColumnBytes(3), componentDbPath);
            if (!connection->GetProducts().empty()) std::abort();  // the bench's fittings are never found
        }
        ReadParts();
        return row;
    }

    // Reads the current psi row, so a lookup must have put it on a pipe module first. SizeModule
    // and ReadParts both do so before calling.
    value PipeModuleContent() const {
        value content = value::object();
        // Roughness is rounded to four decimals: 0.04567 becomes 456.7, then 457, then 0.0457.
        content["roughness"] = value::number(Decimals(psi.ColumnReal(4) * 10000.0, 10000.0));
        const std::string sizes = psi.ColumnBytes(5);
        value list = value::array(sizes.size() / kPipeItem);
        // The integer division counts whole items, so a trailing fragment of the blob is ignored.
        for (std::size_t i = 0; i < sizes.size() / kPipeItem; ++i) {
            value item = value::object();
            // The order of the keys is the order in the packed item, so the index gives the
            // offset: OD of the third item is at 2 * 16 + 4 = 36.
            const char* keys[] = {"DN", "OD", "ID", "Thickness"};
            for (std::size_t k = 0; k < 4; ++k) {
                // The product is formed in float before it is rounded to three decimals, so
                // 21.3456 comes out as 21.346. Multiplying in double instead could tip a value
                // lying near a half the other way.
                item[keys[k]] = value::number(Decimals(Get<float>(sizes, i * kPipeItem + 4 * k) * 1000.0f, 1000.0));
            }
            list[i] = std::move(item);
        }
        content["sizeList"] = std::move(list);
        return content;
    }

    // The counterpart of PipeModuleContent for a cable row, with psi again already in place. It
    // unpacks the 56-byte items that both writers produce.
    value CableModuleContent() const {
        value content = value::object();
        content["series"] = value::number(psi.ColumnInt(9));
        content["currentUseTemperature"] = value::number(psi.ColumnInt(8));
        const std::string specs = psi.ColumnBytes(10);
        value list = value::array(specs.size() / kCableItem);
        for (std::size_t i = 0; i < specs.size() / kCableItem; ++i) {
            const std::size_t at = i * kCableItem;
            thread_local AnsiText converter(tesk::StringUtil::AnsiCodePage());
            value item = value::object();
            // The length stops at the first zero byte or after 50 bytes, so the text cannot run
            // into the current that follows it.
            item["area"] = Text(converter.From(specs.data() + at, strnlen(specs.data() + at, 50)));
            item["current"] = value::number(Get<std::int32_t>(specs, at + 50));
            item["temperature"] = value::number(Get<std::int16_t>(specs, at + 54));
            list[i] = std::move(item);
        }
        content["sizeList"] = std::move(list);
        return content;
    }

    // Builds the tree node of one module and tells the caller through cable which kind it is.
    // Cable nodes have no parent, while pipe nodes name their material as parent. A NULL material
    // id therefore yields an empty parent.
    value SizeModule(const std::string& id, bool& cable) {
        if (!Find(psi, id)) std::abort();
        cable = psi.ColumnInt(1) == MEPObjectType_Cable;
        if (cable) {
            return Node(id, psi.ColumnBytes(7), L"electricWireType", psi.ColumnReal(3), CableModuleContent(), "");
        }
        std::string material;
        if (!psi.IsNull(6)) {
            material = psi.ColumnBytes(6);
            // The material's name is read and dropped. The node needs nothing but the id, which
            // comes from the module's own row.
            if (Find(mts, material)) mts.ColumnText(0);
        }
        // Pipe modules and materials share the group name "MaterialSeries". What tells them apart
        // on the way back in is the parent id, which DownloadStatements::Node tests.
        return Node(id, psi.ColumnBytes(0), L"MaterialSeries", psi.ColumnReal(3), PipeModuleContent(), material);
    }

    // The mts table has no creation time, so the node carries 0, and its content is an empty
    // object.
    value Material(const std::string& id) {
        if (!Find(mts, id)) std::abort();
        return Node(id, mts.ColumnBytes(0), L"MaterialSeries", 0, value::object(), "");
    }

    // Built like a material node, with 0 for the time that msg does not store either, under the
    // group name that DownloadStatements::Node recognises first.
    value Group(const std::string& id) {
        if (!Find(msg, id)) std::abort();
        return Node(id, msg.ColumnBytes(0), L"pipeFittingGroup", 0, value::object(), "");
    }
};

// Indexing an object by a missing name creates a null member, which becomes an array on first use.
// A table thus appears in the patch only if it has at least one row.
void Append(value& list, const char* member, value row) {
    value& rows = list[member];
    if (rows.is_null()) rows = value::array();
    rows[rows.size()] = std::move(row);
}

}  // namespace

// Writes the "add" part of the change data into a new settings file. No status file is involved,
// so downloaded rows are not logged as created.
void PlainApplyDownload(const std::string& changeText, const fs::path& file) {
    // Parsing comes before the file is opened, so malformed text throws before anything is created
    // on disk.
    const value data = value::parse(changeText);
    sqlite3* db = Open(file, true);
    Exec(db, "BEGIN EXCLUSIVE");
    Exec(db, kSettingsSchema);
    {
        DownloadStatements st(db);
        // The member name chooses the method, and a name other than the three tested is handled as
        // pipe series. The schema declares no foreign keys, so a serie may be inserted before the
        // module or group it refers to.
        for (const auto& [table, rows] : data.at("add").as_object()) {
            for (const value& row : rows.as_array()) {
                if (table == "ConfigTree") {
                    st.Node(row);
                } else if (table == "PipeSystemType") {
                    st.SystemType(row, MEPObjectType_Pipe, MEPDiscipline_Plumbing);
                } else if (table == "ElectricalSystemType") {
                    st.SystemType(row, MEPObjectType_ElectricalSystemType, MEPDiscipline_Electrical);
                } else {
                    st.Serie(row);
                }
            }
        }
    }
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

// Turns the ids logged as created into the rows of an upload patch, reading both files without
// changing them. The status log decides which settings go in and in what order, and the settings
// file supplies their values.
value PlainBuildPatch(const fs::path& file, const fs::path& statusFile, const std::wstring& componentDbPath,
                      const PatchFrame& frame) {
    sqlite3* db = Open(file, false);
    sqlite3* log = Open(statusFile, false);
    Exec(db, "BEGIN");
    Exec(log, "BEGIN");
    value created = value::object();
    {
        PatchStatements st(db, log, componentDbPath);
        for (const std::string& id : st.Created("SYS")) {
            bool electrical = false;
            value row = st.SystemType(id, electrical);
            Append(created, electrical ? "ElectricalSystemType" : "PipeSystemType", std::move(row));
        }
        for (const std::string& id : st.Created("SMS")) Append(created, "PipeType", st.Serie(id));
        // Size modules go by group: the pipe modules' group before the cables'.
        std::vector<value> cables;
        // Cable nodes are held back until the pipe nodes are in: a log order of P1, C1, P2 gives
        // P1, P2, C1. Within each kind the log order is kept.
        for (const std::string& id : st.Created("PSI")) {
            bool cable = false;
            value node = st.SizeModule(id, cable);
            if (cable) {
                cables.push_back(std::move(node));
            } else {
                Append(created, "ConfigTree", std::move(node));
            }
        }
        for (value& node : cables) Append(created, "ConfigTree", std::move(node));
        // PlainWrite logs system types, series and size modules but no materials or groups, so
        // with its status file these last two loops add nothing.
        for (const std::string& id : st.Created("MTS")) Append(created, "ConfigTree", st.Material(id));
        for (const std::string& id : st.Created("MSG")) Append(created, "ConfigTree", st.Group(id));
    }
    // The statements were finalized at the end of the block above, so both connections can be
    // closed. The rows gathered in created own their data and do not depend on either of them.
    Exec(log, "COMMIT");
    Exec(db, "COMMIT");
    sqlite3_close(log);
    sqlite3_close(db);

    value body = value::object();
    body["duvo_version"] = Text(frame.productVersion);
    body["version"] = value::number(frame.localVersion);
    body["force"] = value::number(1);
    body["userID"] = Text(frame.userId);
    body["createList"] = std::move(created);
    // The three other lists are sent as empty objects, since nothing but creations is gathered
    // here.
    body["recoveryList"] = value::object();
    body["editList"] = value::object();
    body["removeList"] = value::object();
    return body;
}

}  // namespace duvo::bench
