#pragma once
// Frame of the applier tests: a settings file written by the local writers and
// a second one the appliers write into, a byte-level snapshot of records, and
// cloud rows made from setting objects in the cloud's row formats.
#include <gtest/gtest.h>

// After gtest: the REST library defines a macro U.
#include <cpprest/json.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemType.h"
#include "Recorders.h"
#include "Tabula.h"
#include "TempDir.h"

namespace duvo::test {

// Every declared field of one record: field id to "type:value" (numbers as
// their bytes), read through the record library as the definition file declares it.
using RecordSnapshot = std::map<short, std::string>;

class SyncTest : public ::testing::Test {
protected:
    SyncTest();

    const std::wstring& LocalPath() const { return m_localPath; }
    const std::wstring& AppliedPath() const { return m_appliedPath; }
    const std::wstring& DdtPath() const { return m_ddtPath; }

    // Runs fn on one update session of the file (created when missing) and
    // closes it; false when the session cannot be opened or the commit fails.
    bool InSession(const std::wstring& path, const std::function<void(CTabula&)>& fn) const;
    bool Applied(const std::function<void(CTabula&)>& fn) const { return InSession(m_appliedPath, fn); }

    RecordSnapshot Snapshot(const std::wstring& path, const char* classCode, const std::wstring& id) const;
    std::vector<std::wstring> Ids(const std::wstring& path, const char* classCode) const;
    bool Exists(const std::wstring& path, const char* classCode, const std::wstring& id) const;

    TempDir m_dir;
    RecordingScope m_recorders;

private:
    std::wstring m_localPath;
    std::wstring m_appliedPath;
    std::wstring m_ddtPath;
};

// The text a snapshot holds for a text field, or empty.
std::wstring SnapshotText(const RecordSnapshot& snapshot, short field);

// The fields of `from` that the named ones are taken out of.
RecordSnapshot Without(RecordSnapshot from, std::initializer_list<short> fields);

// JSON helpers.
web::json::value Text(const std::wstring& text);
web::json::value Parse(const std::string& text);
// The row as it arrives: serialised and parsed again.
web::json::value OverTheWire(const web::json::value& row);
// A copy of the object with one member set, or taken out when value is absent.
web::json::value With(web::json::value object, const std::string& key, const web::json::value& value);
web::json::value WithoutKey(web::json::value object, const std::string& key);
// {"<table>": [rows...]}
web::json::value Table(const std::string& table, const std::vector<web::json::value>& rows);

// Rows in the cloud's formats, made from setting objects by the cloud client's encoders.
web::json::value SystemTypeRowOf(const IProjectSettingSystemType& systemType);
web::json::value MaterialSerieRowOf(const IProjectSettingMEPMaterialSerie& serie);
web::json::value MaterialNodeOf(const IProjectSettingMaterial& material, const std::wstring& groupName);
web::json::value SerieGroupNodeOf(const IProjectSettingMEPMaterialSerieGroup& group, const std::wstring& groupName);
web::json::value SizeModuleNodeOf(const IProjectSettingSizeModule& module, const std::wstring& groupName);

}  // namespace duvo::test
