#include "DuvoComponentSqlUtil.h"

#include <sqlite3.h>

#include <deque>
#include <set>
#include <utility>

#include "tesk/DebugMessageMgr.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

const wchar_t* const kAuthor = L"duvo";
const wchar_t* const kDate = L"2026-12-27";

// Bounds the walk below a category even when a foreign category tree never ends.
constexpr std::size_t kMaxCategoryWalk = 10000;

// Combined products get their tables now so later files need no migration.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS Component(
    ComponentId TEXT PRIMARY KEY NOT NULL,
    CategoryCode TEXT NOT NULL,
    Version INTEGER NOT NULL DEFAULT 1,
    PublicComponentId INTEGER NOT NULL DEFAULT 0,
    Name TEXT NOT NULL DEFAULT '',
    TypeId TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS ComponentByCategory ON Component(CategoryCode);
CREATE TABLE IF NOT EXISTS ComponentProperty(
    ComponentId TEXT NOT NULL,
    Name TEXT NOT NULL,
    Value TEXT NOT NULL,
    PRIMARY KEY(ComponentId, Name));
CREATE TABLE IF NOT EXISTS CombinedProduct(
    CategoryStandardCode TEXT NOT NULL,
    ProductId TEXT NOT NULL,
    CategoryText TEXT NOT NULL DEFAULT '',
    Name TEXT NOT NULL DEFAULT '',
    Data TEXT NOT NULL DEFAULT '',
    PRIMARY KEY(CategoryStandardCode, ProductId));
CREATE TABLE IF NOT EXISTS CombinedProductPart(
    CategoryStandardCode TEXT NOT NULL,
    ProductId TEXT NOT NULL,
    Role TEXT NOT NULL,
    Position INTEGER NOT NULL,
    PartCategoryStandardCode TEXT NOT NULL DEFAULT '',
    ComponentId TEXT NOT NULL DEFAULT '',
    ComponentTypeId TEXT NOT NULL DEFAULT '',
    PRIMARY KEY(CategoryStandardCode, ProductId, Role, Position));
PRAGMA user_version = 1;
)sql";

const char* const kComponentColumns =
    "SELECT ComponentId, CategoryCode, Version, PublicComponentId, Name, TypeId FROM Component";

void Warn(const wchar_t* function, const std::wstring& message) {
    TESK_DEBUG_WARN(function, message, kAuthor, kDate);
}

class Database {
public:
    Database(const std::wstring& path, int flags, const wchar_t* function) : m_function(function) {
        if (path.empty()) {
            Warn(m_function, L"构件库路径为空");
            return;
        }
        const std::string file = tesk::StringUtil::ToUtf8(path);
        if (sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
            Warn(m_function, L"无法打开构件库: " + path);
            Close();
            return;
        }
        sqlite3_busy_timeout(m_db, 2000);
    }
    ~Database() { Close(); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    explicit operator bool() const { return m_db != nullptr; }
    sqlite3* Handle() const { return m_db; }
    const wchar_t* Function() const { return m_function; }

    // Reports the database's last error; always false so callers can return it.
    bool Fail() const {
        Warn(m_function, L"构件库操作失败: " + tesk::StringUtil::FromUtf8(m_db ? sqlite3_errmsg(m_db) : ""));
        return false;
    }

    bool Exec(const char* sql) const {
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK || Fail();
    }

private:
    void Close() {
        if (m_db) sqlite3_close_v2(m_db);
        m_db = nullptr;
    }

    sqlite3* m_db = nullptr;
    const wchar_t* m_function;
};

// Every outside text reaches SQLite as a bound parameter.
class Statement {
public:
    Statement(const Database& db, const std::string& sql) : m_db(db) {
        if (sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK) {
            db.Fail();
            m_stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return m_stmt != nullptr; }

    void Bind(const std::wstring& text) {
        // SQLite reads the bytes in place until the statement is reset.
        const std::string& bytes = m_texts.emplace_back(tesk::StringUtil::ToUtf8(text));
        sqlite3_bind_text(m_stmt, ++m_next, bytes.data(), static_cast<int>(bytes.size()), nullptr);
    }
    void Bind(std::int64_t value) { sqlite3_bind_int64(m_stmt, ++m_next, value); }

    // True while a row is there; a failure is reported and ends the rows.
    bool Step() {
        int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) {
            m_db.Fail();
            m_failed = true;
        }
        return false;
    }
    // Runs a statement that yields no row.
    bool Run() {
        while (Step()) {
        }
        return !m_failed;
    }
    bool Failed() const { return m_failed; }

    void Reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_texts.clear();
        m_next = 0;
    }

    std::wstring Text(int column) const {
        const unsigned char* text = sqlite3_column_text(m_stmt, column);
        int size = sqlite3_column_bytes(m_stmt, column);
        return text ? tesk::StringUtil::FromUtf8(std::string(reinterpret_cast<const char*>(text), size)) : L"";
    }
    std::int64_t Int(int column) const { return static_cast<std::int64_t>(sqlite3_column_int64(m_stmt, column)); }

private:
    const Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    std::deque<std::string> m_texts;
    int m_next = 0;
    bool m_failed = false;
};

// The standard codes of the category and, when asked, of every category below it.
// The walk keeps no stack frame per level and visits each category once, so cyclic
// child data ends it.
std::vector<std::wstring> CategoryCodes(const IDuvoCategoryInfo* category, bool withChildCategories,
                                        const wchar_t* function) {
    std::vector<std::wstring> codes;
    std::set<std::wstring> seenCodes;
    std::set<const IDuvoCategoryInfo*> seen{category};
    std::vector<const IDuvoCategoryInfo*> pending{category};
    while (!pending.empty()) {
        const IDuvoCategoryInfo* current = pending.back();
        pending.pop_back();
        std::wstring code = current->GetStandardCode();
        if (seenCodes.insert(code).second) codes.push_back(code);
        if (!withChildCategories) break;
        for (const auto& child : current->GetChildCategories()) {
            if (!child.second || !seen.insert(child.second).second) continue;
            if (seen.size() > kMaxCategoryWalk) {
                Warn(function, L"分类层级过多, 只取前" +
                                   tesk::StringUtil::ToWString(static_cast<std::int64_t>(kMaxCategoryWalk)) + L"个");
                return codes;
            }
            pending.push_back(child.second);
        }
    }
    return codes;
}

std::string Placeholders(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += i ? ",?" : "?";
    return text;
}

// Reads the selected components with their properties.
bool ReadComponents(const Database& db, Statement& select,
                    std::vector<tesk::OwnerPtr<DuvoProjectSettingComponent>>& components) {
    Statement properties(db, "SELECT Name, Value FROM ComponentProperty WHERE ComponentId = ? ORDER BY Name");
    if (!select || !properties) return false;
    while (select.Step()) {
        auto component = tesk::MakeOwner<DuvoProjectSettingComponent>(select.Text(0), select.Text(1));
        component->SetVersion(static_cast<std::int32_t>(select.Int(2)));
        component->SetPublicComponentId(select.Int(3));
        component->SetName(select.Text(4));
        component->SetTypeId(select.Text(5));
        properties.Reset();
        properties.Bind(component->GetId());
        while (properties.Step()) component->SetProperty(properties.Text(0), properties.Text(1));
        if (properties.Failed()) return false;
        components.push_back(std::move(component));
    }
    return !select.Failed();
}

// Components of the categories whose properties hold every condition, in stored order.
bool SelectComponents(const Database& db, const std::vector<std::wstring>& codes,
                      const DuvoComponentSqlUtil::TextMap& conditions, const std::int64_t* publicComponentId,
                      std::vector<tesk::OwnerPtr<DuvoProjectSettingComponent>>& components) {
    std::string sql = std::string(kComponentColumns) + " WHERE CategoryCode IN (" + Placeholders(codes.size()) + ")";
    if (publicComponentId) sql += " AND PublicComponentId = ?";
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        sql +=
            " AND EXISTS (SELECT 1 FROM ComponentProperty p WHERE p.ComponentId = Component.ComponentId"
            " AND p.Name = ? AND p.Value = ?)";
    }
    sql += " ORDER BY rowid";
    Statement select(db, sql);
    if (!select) return false;
    for (const auto& code : codes) select.Bind(code);
    if (publicComponentId) select.Bind(*publicComponentId);
    for (const auto& condition : conditions) {
        select.Bind(condition.first);
        select.Bind(condition.second);
    }
    return ReadComponents(db, select, components);
}

// Renames in two steps through ids no component has, so that swapped ids do not clash.
bool RenameAll(const Database& db, const DuvoComponentSqlUtil::TextMap& renames,
               const std::vector<std::pair<const char*, const char*>>& columns) {
    std::vector<std::pair<std::wstring, std::wstring>> steps;
    for (const auto& rename : renames) {
        if (rename.first.empty() || rename.second.empty() || rename.first == rename.second) continue;
        steps.emplace_back(rename.first,
                           L"\x01renumber\x01" + tesk::StringUtil::ToWString(static_cast<std::int64_t>(steps.size())));
    }
    std::vector<std::pair<std::wstring, std::wstring>> finals;
    for (const auto& step : steps) finals.emplace_back(step.second, renames.at(step.first));
    for (const auto* phase : {&steps, &finals}) {
        for (const auto& column : columns) {
            Statement update(db, std::string("UPDATE ") + column.first + " SET " + column.second + " = ? WHERE " +
                                     column.second + " = ?");
            if (!update) return false;
            for (const auto& rename : *phase) {
                update.Reset();
                update.Bind(rename.second);
                update.Bind(rename.first);
                if (!update.Run()) return false;
            }
        }
    }
    return true;
}

}  // namespace

std::map<int, DuvoComponentSqlUtil::ComponentHandle> DuvoComponentSqlUtil::ReadOneComponent(
    const std::wstring& databasePath, const IDuvoCategoryInfo* category, std::int64_t publicComponentId,
    const std::vector<int>& versions) {
    const wchar_t* function = L"duvo::DuvoComponentSqlUtil::ReadOneComponent";
    std::map<int, ComponentHandle> result;
    if (!category) {
        Warn(function, L"pCategory为空");
        return result;
    }
    Database db(databasePath, SQLITE_OPEN_READONLY, function);
    std::vector<tesk::OwnerPtr<DuvoProjectSettingComponent>> found;
    if (!db || !SelectComponents(db, CategoryCodes(category, true, function), {}, &publicComponentId, found)) {
        return result;
    }
    const std::set<int> wanted(versions.begin(), versions.end());
    for (auto& component : found) {
        int version = component->GetVersion();
        if (!wanted.empty() && !wanted.count(version)) continue;
        if (!result.count(version)) result.emplace(version, std::move(component));
    }
    return result;
}

bool DuvoComponentSqlUtil::ReadComponentList(const std::wstring& databasePath,
                                             const std::vector<const IDuvoCategoryInfo*>& categories,
                                             std::map<std::wstring, std::vector<ComponentHandle>>& components,
                                             bool withChildCategories) {
    const wchar_t* function = L"duvo::DuvoComponentSqlUtil::ReadComponentList";
    Database db(databasePath, SQLITE_OPEN_READONLY, function);
    if (!db) return false;
    std::set<std::wstring> done;
    for (const IDuvoCategoryInfo* category : categories) {
        if (!category) {
            Warn(function, L"categoryList[i]为空");
            continue;
        }
        const std::wstring code = category->GetStandardCode();
        if (!done.insert(code).second) continue;
        std::vector<tesk::OwnerPtr<DuvoProjectSettingComponent>> found;
        if (!SelectComponents(db, CategoryCodes(category, withChildCategories, function), {}, nullptr, found)) {
            return false;
        }
        auto& list = components[code];
        for (auto& component : found) list.push_back(std::move(component));
    }
    return true;
}

bool DuvoComponentSqlUtil::ReadComponentListWithCondition(const std::wstring& databasePath,
                                                          const IDuvoCategoryInfo* category, const TextMap& conditions,
                                                          std::vector<ComponentHandle>& components,
                                                          bool withChildCategories) {
    const wchar_t* function = L"duvo::DuvoComponentSqlUtil::ReadComponentListWithCondition";
    if (!category) {
        Warn(function, L"pCategory为空");
        return false;
    }
    Database db(databasePath, SQLITE_OPEN_READONLY, function);
    std::vector<tesk::OwnerPtr<DuvoProjectSettingComponent>> found;
    if (!db ||
        !SelectComponents(db, CategoryCodes(category, withChildCategories, function), conditions, nullptr, found)) {
        return false;
    }
    for (auto& component : found) components.push_back(std::move(component));
    return true;
}

bool DuvoComponentSqlUtil::UpdateAllComponentId(const std::wstring& databasePath, const TextMap& componentIds,
                                                const TextMap& typeIds) {
    const wchar_t* function = L"duvo::DuvoComponentSqlUtil::UpdateAllComponentId";
    Database db(databasePath, SQLITE_OPEN_READWRITE, function);
    if (!db || !db.Exec("BEGIN IMMEDIATE")) return false;
    bool ok = RenameAll(db, componentIds,
                        {{"Component", "ComponentId"},
                         {"ComponentProperty", "ComponentId"},
                         {"CombinedProductPart", "ComponentId"}}) &&
              RenameAll(db, typeIds, {{"Component", "TypeId"}, {"CombinedProductPart", "ComponentTypeId"}});
    if (ok && db.Exec("COMMIT")) return true;
    sqlite3_exec(db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool DuvoComponentSqlUtil::SaveComponentList(const std::wstring& databasePath,
                                             const std::vector<const DuvoProjectSettingComponent*>& components) {
    const wchar_t* function = L"duvo::DuvoComponentSqlUtil::SaveComponentList";
    Database db(databasePath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, function);
    if (!db || !db.Exec(kSchema) || !db.Exec("BEGIN IMMEDIATE")) return false;
    bool ok = true;
    {
        Statement insert(db,
                         "INSERT OR REPLACE INTO Component(ComponentId, CategoryCode, Version, PublicComponentId, "
                         "Name, TypeId) VALUES(?, ?, ?, ?, ?, ?)");
        Statement clearProperties(db, "DELETE FROM ComponentProperty WHERE ComponentId = ?");
        Statement insertProperty(db, "INSERT INTO ComponentProperty(ComponentId, Name, Value) VALUES(?, ?, ?)");
        ok = insert && clearProperties && insertProperty;
        for (const DuvoProjectSettingComponent* component : components) {
            if (!ok) break;
            if (!component || component->GetId().empty()) {
                Warn(function, L"构件为空或构件ID为空");
                ok = false;
                break;
            }
            insert.Reset();
            insert.Bind(component->GetId());
            insert.Bind(component->GetCategoryCode());
            insert.Bind(static_cast<std::int64_t>(component->GetVersion()));
            insert.Bind(component->GetPublicComponentId());
            insert.Bind(component->GetName());
            insert.Bind(component->GetTypeId());
            clearProperties.Reset();
            clearProperties.Bind(component->GetId());
            ok = insert.Run() && clearProperties.Run();
            for (const auto& property : component->GetProperties()) {
                if (!ok) break;
                insertProperty.Reset();
                insertProperty.Bind(component->GetId());
                insertProperty.Bind(property.first);
                insertProperty.Bind(property.second);
                ok = insertProperty.Run();
            }
        }
    }
    if (ok && db.Exec("COMMIT")) return true;
    sqlite3_exec(db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

}  // namespace duvo
