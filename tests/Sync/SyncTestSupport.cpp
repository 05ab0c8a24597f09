/*
 * Gives the sync tests access to settings files, to records in comparable form and to rows as the
 * cloud client encodes them. Writing goes through InSession, which opens an update session, runs
 * the caller's function and commits on close; the reading helpers each open and close a session of
 * their own, so they belong after InSession has returned. Snapshot walks the declared fields of a
 * record and turns each into tagged text. The row helpers lend a setting to the real encoder
 * through a handle that does not own it and unwrap the single row that comes back.
 */
#include "SyncTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "DataSetFilePath.h"
#include "DeclaredFields.h"
#include "IDuvoProjectSettingComponent.h"
#include "IProjectSettingConnectionSerie.h"
#include "MepProjectSettingHttpEncoders.h"
#include "MepTabulaUtil.h"
#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

// Two lowercase digits per byte in memory order, so a float 1.0 reads 0000803f on a little-endian
// machine. The buffer has a third place for the terminating zero.
std::string Hex(const void* bytes, std::size_t length) {
    std::string text;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < length; ++i) {
        char two[3];
        std::snprintf(two, sizeof(two), "%02x", p[i]);
        text += two;
    }
    return text;
}

// The type name from the definition file chooses the getter and stays as a prefix, so equal values
// of different types do not compare equal. Locals start at zero or empty, so a getter that sets
// nothing yields, for example, "short:0".
std::string FieldText(const CTabula& tb, short id, const std::string& type) {
    if (type == "short") {
        short v = 0;
        tb.getShort(id, v);
        return "short:" + std::to_string(v);
    }
    if (type == "long") {
        int v = 0;
        tb.getLong(id, v);
        return "long:" + std::to_string(v);
    }
    if (type == "byte") {
        unsigned char v = 0;
        tb.getByte(id, v);
        return "byte:" + std::to_string(v);
    }
    if (type == "float") {
        float v = 0;
        tb.getFloat(id, v);
        // Bytes instead of decimal text keep the comparison exact: nothing is rounded, and 0.0 and
        // -0.0 stay different.
        return "float:" + Hex(&v, sizeof(v));
    }
    if (type == "double") {
        double v = 0;
        tb.getDouble(id, v);
        return "double:" + Hex(&v, sizeof(v));
    }
    if (type == "text") {
        std::wstring v;
        tb.getWsz(id, v);
        return "text:" + tesk::StringUtil::ToUtf8(v);
    }
    if (type == "textarray") {
        CWszArray v;
        tb.getWszArray(id, v);
        std::string text = "textarray:";
        // The brackets keep item borders visible: items a and b give [a][b], one item ab gives
        // [ab], and an empty item gives [].
        for (const std::wstring& item : v.items()) text += "[" + tesk::StringUtil::ToUtf8(item) + "]";
        return text;
    }
    if (type == "floatarray") {
        CFloatArray v;
        tb.getFloatArray(id, v);
        // length() counts floats, so it is scaled to bytes; each element takes eight digits.
        return "floatarray:" + Hex(v.data(), static_cast<std::size_t>(v.length()) * sizeof(float));
    }
    // Types not handled above are read as raw bytes. Only "items" needs the array getter, and the
    // prefix still shows the declared type.
    CByteBuffer v;
    if (type == "items") {
        tb.getBinaryArray(id, v);
    } else {
        tb.getBinary(id, v);
    }
    return type + ":" + Hex(v.data(), static_cast<std::size_t>(v.dataLen()));
}

// A handle on the caller's setting that never deletes it: the encoders take
// owning handles, the tests keep their settings.
template <class Setting>
std::vector<tesk::OwnerPtr<Setting>> Viewed(const Setting& setting) {
    std::vector<tesk::OwnerPtr<Setting>> handles;
    // The cast is needed because the handle holds a non-const pointer. The setting must outlive
    // the returned vector, as nothing here keeps it alive.
    handles.emplace_back(const_cast<Setting*>(&setting), [](Setting*) {});
    return handles;
}

// The one row of an encoder's {"rows": [row]}.
web::json::value OnlyRow(const web::json::value& encoded) {
    // Returns a copy, because callers pass a temporary document that is gone after their
    // statement. at() throws when "rows" is missing or empty, so an encoder that produced nothing
    // does not pass for a null row.
    return encoded.at("rows").at(0);
}

}  // namespace

// m_dir is declared before the paths and so exists when they are built. Only names are made here;
// a file appears once a session creates it.
SyncTest::SyncTest()
    : m_localPath(m_dir.WFile("local.zset")),
      m_appliedPath(m_dir.WFile("applied.zset")),
      m_ddtPath(duvo::DataSetFilePath::DUVODDTFilePath) {}

bool SyncTest::InSession(const std::wstring& path, const std::function<void(CTabula&)>& fn) const {
    CTabula tb;
    // fn is not run when the session cannot be opened.
    if (!MepTabulaUtil::OpenTabulaSession(path, m_ddtPath, &tb, true, true)) return false;
    fn(tb);
    // The result of closing is the result of the commit, so true means that the changes made by fn
    // were stored.
    return tb.closeDatabase();
}

RecordSnapshot SyncTest::Snapshot(const std::wstring& path, const char* classCode, const std::wstring& id) const {
    RecordSnapshot snapshot;
    CTabula tb;
    // An unopened file and a missing record both give an empty snapshot; Exists can tell whether
    // the record is there.
    if (!MepTabulaUtil::OpenTabulaSession(path, m_ddtPath, &tb, false, false)) return snapshot;
    if (tb.fetchEqualRec(classCode, id)) {
        for (const DeclaredField& field : DeclaredFields(m_ddtPath, classCode)) {
            // Fields the record does not carry are left out, so an absent field differs from one
            // that holds zero.
            if (tb.hasField(field.id)) snapshot[field.id] = FieldText(tb, field.id, field.type);
        }
    }
    tb.closeDatabase();
    return snapshot;
}

std::vector<std::wstring> SyncTest::Ids(const std::wstring& path, const char* classCode) const {
    std::vector<std::wstring> ids;
    CTabula tb;
    if (!MepTabulaUtil::OpenTabulaSession(path, m_ddtPath, &tb, false, false)) return ids;
    // Visits the members of the class in the library's own order, so a test that depends on
    // another order must sort the ids.
    for (bool more = tb.fetchFirstMember(classCode); more; more = tb.fetchNextMember()) {
        std::wstring id;
        tb.getObjId(id);
        ids.push_back(id);
    }
    tb.closeDatabase();
    return ids;
}

bool SyncTest::Exists(const std::wstring& path, const char* classCode, const std::wstring& id) const {
    CTabula tb;
    // False also covers a file that cannot be opened, not just a missing record.
    if (!MepTabulaUtil::OpenTabulaSession(path, m_ddtPath, &tb, false, false)) return false;
    const bool found = tb.existRec(classCode, id);
    tb.closeDatabase();
    return found;
}

std::wstring SnapshotText(const RecordSnapshot& snapshot, short field) {
    const auto found = snapshot.find(field);
    // rfind from position 0 tests the start only. The colon matters: "textarray:" also begins with
    // "text" but must not be taken for a text field.
    if (found == snapshot.end() || found->second.rfind("text:", 0) != 0) return {};
    // Skips the five characters of the prefix, so "text:Pipe" gives Pipe.
    return tesk::StringUtil::FromUtf8(found->second.substr(5));
}

// The snapshot is taken by value, so the caller's stays whole; naming a field it does not hold has
// no effect.
RecordSnapshot Without(RecordSnapshot from, std::initializer_list<short> fields) {
    for (short field : fields) from.erase(field);
    return from;
}

web::json::value Text(const std::wstring& text) {
    return web::json::value::string(tesk::StringUtil::ToUtf8(text));
}

web::json::value Parse(const std::string& text) {
    return web::json::value::parse(text);
}

web::json::value OverTheWire(const web::json::value& row) {
    // Values built in memory carry the number kinds they were made with; after this round trip
    // they have those the parser picks, as a received row would.
    return web::json::value::parse(row.serialize());
}

web::json::value With(web::json::value object, const std::string& key, const web::json::value& value) {
    // Adds the member or replaces an existing one; the caller's object is untouched because the
    // parameter is a copy.
    object[key] = value;
    return object;
}

web::json::value WithoutKey(web::json::value object, const std::string& key) {
    // Erasing an absent key throws, so a misspelt key shows up instead of leaving the row
    // complete.
    object.erase(key);
    return object;
}

// An empty row list still yields the table with an empty array, which is not the same as a
// document without the table.
web::json::value Table(const std::string& table, const std::vector<web::json::value>& rows) {
    web::json::value array = web::json::value::array(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) array[i] = rows[i];
    web::json::value object = web::json::value::object();
    object[table] = array;
    return object;
}

web::json::value SystemTypeRowOf(const IProjectSettingSystemType& systemType) {
    // The flags are the same in all five row helpers, so their rows come from the same mode of the
    // encoders.
    return OnlyRow(GetCreatedOrEditedSystemTypeListJasonValue(false, true, Viewed(systemType)));
}

web::json::value MaterialSerieRowOf(const IProjectSettingMEPMaterialSerie& serie) {
    return OnlyRow(GetCreatedOrEditedMEPMaterialListJasonValue(false, true, Viewed(serie)));
}

web::json::value MaterialNodeOf(const IProjectSettingMaterial& material, const std::wstring& groupName) {
    return OnlyRow(GetCreatedOrEditedMateriaListJasonValue(false, true, groupName, Viewed(material)));
}

web::json::value SerieGroupNodeOf(const IProjectSettingMEPMaterialSerieGroup& group, const std::wstring& groupName) {
    return OnlyRow(GetCreatedOrEditedMaterieSerieGroupJasonValue(false, true, groupName, Viewed(group)));
}

web::json::value SizeModuleNodeOf(const IProjectSettingSizeModule& module, const std::wstring& groupName) {
    // The MEP type is read from the module itself, so a caller cannot pass one that contradicts
    // it; the group name remains the caller's choice.
    return OnlyRow(GetCreatedOrEditedSizeModelListJasonValue(false, true, groupName,
                                                             static_cast<int>(module.GetMEPType()), Viewed(module)));
}

}  // namespace duvo::test
