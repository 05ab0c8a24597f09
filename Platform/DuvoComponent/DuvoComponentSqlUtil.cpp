/*
 * Reads components from the component database and writes them back, a call working on a
 * connection of its own. For a read, a category becomes a list of codes, the codes and filters
 * become one SELECT with a placeholder per value, and its rows become components filled with their
 * properties. Results gather in a local list and reach the caller once that query has succeeded.
 * Renaming and saving do their row changes inside InTransaction, where a false from a step undoes
 * the changes made before it.
 */
#include "DuvoComponentSqlUtil.h"

#include <set>
#include <utility>

#include "ComponentDatabase.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

using component_db::Database;
using component_db::Statement;
using component_db::Warn;

// Bounds the walk below a category even when a foreign category tree never ends.
constexpr std::size_t kMaxCategoryWalk = 10000;

// ReadComponents fetches these columns by position, 0 for ComponentId up to 5 for TypeId, so a
// change of order here needs the same change there. SelectComponents appends its WHERE text
// directly, which is why that text starts with a space.
const char* const kComponentColumns =
    "SELECT ComponentId, CategoryCode, Version, PublicComponentId, Name, TypeId FROM Component";

// The standard codes of the category and, when asked, of every category below it.
// The walk keeps no stack frame per level and visits each category once, so cyclic
// child data ends it.
std::vector<std::wstring> CategoryCodes(const IDuvoCategoryInfo* category, bool withChildCategories,
                                        const wchar_t* function) {
    std::vector<std::wstring> codes;
    std::set<std::wstring> seenCodes;
    // Categories are marked by pointer when they are found, not when they are visited, so one
    // reachable by two paths enters pending once. Codes have a set of their own because two
    // different categories can carry the same code.
    std::set<const IDuvoCategoryInfo*> seen{category};
    std::vector<const IDuvoCategoryInfo*> pending{category};
    while (!pending.empty()) {
        const IDuvoCategoryInfo* current = pending.back();
        pending.pop_back();
        std::wstring code = current->GetStandardCode();
        if (seenCodes.insert(code).second) codes.push_back(code);
        // Leaving here gives exactly one code, that of the category asked for.
        if (!withChildCategories) break;
        for (const auto& child : current->GetChildCategories()) {
            if (!child.second || !seen.insert(child.second).second) continue;
            // The count includes the starting category, so finding the 10001st distinct one ends
            // the walk with the codes gathered up to then. The seen set alone stops cycles; this
            // bound is for trees that keep yielding new pointers.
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

// Builds the inside of an IN list: a count of 3 gives "?,?,?", and 0 gives an empty text.
std::string Placeholders(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += i ? ",?" : "?";
    return text;
}

// Reads the selected components with their properties.
bool ReadComponents(const Database& db, Statement& select,
                    std::vector<tesk::OwnerPtr<DuvoProjectSettingComponent>>& components) {
    // Prepared once and run again for each component row while the outer select is still open,
    // which works because they are two statements on one connection.
    Statement properties(db, "SELECT Name, Value FROM ComponentProperty WHERE ComponentId = ? ORDER BY Name");
    if (!select || !properties) return false;
    while (select.Step()) {
        auto component = tesk::MakeOwner<DuvoProjectSettingComponent>(select.Text(0), select.Text(1));
        component->SetVersion(static_cast<std::int32_t>(select.Int(2)));
        component->SetPublicComponentId(select.Int(3));
        component->SetName(select.Text(4));
        component->SetTypeId(select.Text(5));
        // The reset comes before the bind: it ends the previous component's run and makes the
        // statement ready for the next id.
        properties.Reset();
        properties.Bind(component->GetId());
        while (properties.Step()) component->SetProperty(properties.Text(0), properties.Text(1));
        // Step answers false both at the end of the rows and on an error, so Failed has to tell
        // them apart; without it a broken read would pass for a component with few properties.
        if (properties.Failed()) return false;
        components.push_back(std::move(component));
    }
    return !select.Failed();
}

// Components of the categories whose properties hold every condition, in stored order.
bool SelectComponents(const Database& db, const std::vector<std::wstring>& codes,
                      const DuvoComponentSqlUtil::TextMap& conditions, const std::int64_t* publicComponentId,
                      std::vector<tesk::OwnerPtr<DuvoProjectSettingComponent>>& components) {
    // The text grows with the input but holds placeholders in place of values. Two codes and one
    // condition give "CategoryCode IN (?,?)" and one EXISTS with two more placeholders, four
    // values to bind. Each condition gets its own EXISTS because a property row holds one name and
    // one value, so no single row could meet two conditions on different names.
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
    // Values are bound by position, so this order must match the text built above: codes, then the
    // public id if there is one, then name and value of each condition.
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
    // Takes the swap A to B and B to A as an example: the steps are A to placeholder 0 and B to
    // placeholder 1, and the finals are placeholder 0 to B and placeholder 1 to A. Going straight
    // from A to B would mix the two ids, and the second update would then catch both.
    std::vector<std::pair<std::wstring, std::wstring>> steps;
    for (const auto& rename : renames) {
        if (rename.first.empty() || rename.second.empty() || rename.first == rename.second) continue;
        steps.emplace_back(rename.first,
                           L"\x01renumber\x01" + tesk::StringUtil::ToWString(static_cast<std::int64_t>(steps.size())));
    }
    std::vector<std::pair<std::wstring, std::wstring>> finals;
    for (const auto& step : steps) finals.emplace_back(step.second, renames.at(step.first));
    // The first phase finishes in all the columns before the second begins, so the old ids are out
    // of the way when the new ones are written.
    for (const auto* phase : {&steps, &finals}) {
        for (const auto& column : columns) {
            // Table and column names cannot be bound parameters in SQLite, so they are joined into
            // the text; they come from the literals in UpdateAllComponentId.
            Statement update(db, std::string("UPDATE ") + column.first + " SET " + column.second + " = ? WHERE " +
                                     column.second + " = ?");
            if (!update) return false;
            for (const auto& rename : *phase) {
                update.Reset();
                // The new id is bound first because SET stands before WHERE. An old id that
                // matches no row is not an error.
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
    // With versions 1 and 3 wanted and 1, 2 and 3 stored, the result has the keys 1 and 3. A
    // wanted version that is not stored simply has no entry.
    const std::set<int> wanted(versions.begin(), versions.end());
    for (auto& component : found) {
        int version = component->GetVersion();
        if (!wanted.empty() && !wanted.count(version)) continue;
        // When two rows share a version, the first in stored order is kept.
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
        // A code asked for twice is read once, otherwise its components would be appended twice to
        // the same list.
        if (!done.insert(code).second) continue;
        std::vector<tesk::OwnerPtr<DuvoProjectSettingComponent>> found;
        // On a failure here the lists of the categories before this one stay in the caller's map.
        if (!SelectComponents(db, CategoryCodes(category, withChildCategories, function), {}, nullptr, found)) {
            return false;
        }
        // Indexing creates the entry even when nothing was found. Components of child categories
        // are filed under the code asked for, not under their own, so asking for both a parent and
        // its child lists the child's components under both.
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
    // Reached after a complete read, so a failed call leaves the caller's list as it was.
    for (auto& component : found) components.push_back(std::move(component));
    return true;
}

bool DuvoComponentSqlUtil::UpdateAllComponentId(const std::wstring& databasePath, const TextMap& componentIds,
                                                const TextMap& typeIds) {
    const wchar_t* function = L"duvo::DuvoComponentSqlUtil::UpdateAllComponentId";
    // Opened without the create flag, so a missing file fails instead of leaving an empty database
    // behind.
    Database db(databasePath, SQLITE_OPEN_READWRITE, function);
    return db && db.InTransaction([&] {
        // The component id is stored in three tables and has to change in all of them together, or
        // properties and product parts would lose their component. A failure in the type ids also
        // takes back the component ids.
        return RenameAll(db, componentIds,
                         {{"Component", "ComponentId"},
                          {"ComponentProperty", "ComponentId"},
                          {"CombinedProductPart", "ComponentId"}}) &&
               RenameAll(db, typeIds, {{"Component", "TypeId"}, {"CombinedProductPart", "ComponentTypeId"}});
    });
}

bool DuvoComponentSqlUtil::SaveComponentList(const std::wstring& databasePath,
                                             const std::vector<const DuvoProjectSettingComponent*>& components) {
    const wchar_t* function = L"duvo::DuvoComponentSqlUtil::SaveComponentList";
    Database db(databasePath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, function);
    // The tables must exist before the statements below are prepared, since SQLite refuses to
    // prepare a statement on a missing table.
    if (!db || !db.Exec(component_db::kSchema)) return false;
    return db.InTransaction([&] {
        Statement insert(db,
                         "INSERT OR REPLACE INTO Component(ComponentId, CategoryCode, Version, PublicComponentId, "
                         "Name, TypeId) VALUES(?, ?, ?, ?, ?, ?)");
        Statement clearProperties(db, "DELETE FROM ComponentProperty WHERE ComponentId = ?");
        Statement insertProperty(db, "INSERT INTO ComponentProperty(ComponentId, Name, Value) VALUES(?, ?, ?)");
        if (!insert || !clearProperties || !insertProperty) return false;
        for (const DuvoProjectSettingComponent* component : components) {
            // One bad entry rejects the whole list: the false rolls back the components stored
            // before it.
            if (!component || component->GetId().empty()) {
                Warn(function, L"构件为空或构件ID为空");
                return false;
            }
            insert.Reset();
            insert.Bind(component->GetId());
            insert.Bind(component->GetCategoryCode());
            insert.Bind(static_cast<std::int64_t>(component->GetVersion()));
            insert.Bind(component->GetPublicComponentId());
            insert.Bind(component->GetName());
            insert.Bind(component->GetTypeId());
            // Old properties are deleted first, so that a property dropped since the last save
            // does not linger and the plain INSERT below does not meet the old rows.
            clearProperties.Reset();
            clearProperties.Bind(component->GetId());
            if (!insert.Run() || !clearProperties.Run()) return false;
            for (const auto& property : component->GetProperties()) {
                insertProperty.Reset();
                insertProperty.Bind(component->GetId());
                insertProperty.Bind(property.first);
                insertProperty.Bind(property.second);
                if (!insertProperty.Run()) return false;
            }
        }
        return true;
    });
}

}  // namespace duvo
