// Combined products in the component database: one CombinedProduct row per product
// and one CombinedProductPart row per part, so that renumbering component ids
// reaches the parts. The remaining fields travel in the row's Data text.
#include <charconv>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "ComponentDatabase.h"
#include "DuvoCombinedProduct.h"
#include "DuvoComponentSqlUtil.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

using component_db::Database;
using component_db::Statement;
using component_db::Warn;

// The role names are stored in the part table and also begin the part keys inside Data. After
// renaming one, rows already stored under the old name would be passed over on reading.
constexpr wchar_t kListRole[] = L"List";
constexpr wchar_t kEquipmentRole[] = L"Equipment";
constexpr wchar_t kSupplyAirTerminalRole[] = L"SupplyAirTerminal";
constexpr wchar_t kReturnAirTerminalRole[] = L"ReturnAirTerminal";

// A part with its role and position, as the part table keys it.
struct PlacedPart {
    std::wstring role;
    std::int64_t position = 0;
    // Points into the product given to PlaceParts, so it holds only while that product lives and
    // its List is not resized.
    CombinedProductPart* part = nullptr;
};

// Lists every part with its key: the List entries by index, then the three single parts at
// position 0. Two list parts give List 0, List 1, Equipment 0, SupplyAirTerminal 0 and
// ReturnAirTerminal 0. Storing, encoding and decoding all go through here, which keeps their keys
// the same. The product is not const because DecodeData writes through the pointers.
std::vector<PlacedPart> PlaceParts(DuvoCombinedProduct& product) {
    std::vector<PlacedPart> placed;
    for (std::size_t i = 0; i < product.List.size(); ++i)
        placed.push_back({kListRole, static_cast<std::int64_t>(i), &product.List[i]});
    placed.push_back({kEquipmentRole, 0, &product.Equipment});
    placed.push_back({kSupplyAirTerminalRole, 0, &product.SupplyAirTerminal});
    placed.push_back({kReturnAirTerminalRole, 0, &product.ReturnAirTerminal});
    return placed;
}

// The second list part's field CategoryText2 gets the key List.1.CategoryText2.
std::wstring PartTextKey(const PlacedPart& placed, const wchar_t* field) {
    return placed.role + L"." + std::to_wstring(placed.position) + L"." + field;
}

// Data holds one "key=value" line per field; a value's backslashes and line breaks are escaped.
std::wstring EscapeValue(const std::wstring& value) {
    // Goes character by character, so a backslash it adds is never escaped again. A line break
    // becomes a backslash and n, while a backslash and n already in the text become two
    // backslashes and n; the two cases stay distinct when read back.
    std::wstring escaped;
    for (wchar_t c : value) {
        if (c == L'\\') {
            escaped += L"\\\\";
        } else if (c == L'\n') {
            escaped += L"\\n";
        } else if (c == L'\r') {
            escaped += L"\\r";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::wstring UnescapeValue(const std::wstring& value) {
    std::wstring text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A single backslash at the very end has nothing to combine with and is kept as it is.
        if (value[i] != L'\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const wchar_t next = value[++i];
        // Any character other than n or r stands for itself, which also turns a doubled backslash
        // back into one.
        text += next == L'n' ? L'\n' : next == L'r' ? L'\r' : next;
    }
    return text;
}

// Splits at raw line breaks, which works because EscapeValue leaves none inside a value. A last
// line without a break still counts, a line without an equals sign is skipped, and of two lines
// with the same key the later one wins.
std::map<std::wstring, std::wstring> ParseData(const std::wstring& data) {
    std::map<std::wstring, std::wstring> fields;
    std::size_t begin = 0;
    while (begin < data.size()) {
        std::size_t end = data.find(L'\n', begin);
        if (end == std::wstring::npos) end = data.size();
        const std::wstring line = data.substr(begin, end - begin);
        const std::size_t equals = line.find(L'=');
        // Only the first equals sign separates, so a value may contain more of them: Key=a=b gives
        // a=b. Keys are not escaped and therefore must contain neither an equals sign nor a line
        // break.
        if (equals != std::wstring::npos) fields[line.substr(0, equals)] = UnescapeValue(line.substr(equals + 1));
        begin = end + 1;
    }
    return fields;
}

// Shortest text that reads back as the same double.
std::wstring NumberText(double value) {
    char buffer[64];
    // to_chars ignores the locale, so the decimal sign is a point on every machine. The shortest
    // form of a double is far below 64 characters, so the buffer cannot run out.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return tesk::StringUtil::FromUtf8(std::string(buffer, result.ptr));
}

// Changes value only when the whole text is a number that fits the type. With a missing key, an
// empty text, 12mm or an overflow, the product keeps what it had.
template <typename Number>
void ReadNumber(const std::map<std::wstring, std::wstring>& fields, const wchar_t* key, Number& value) {
    const auto found = fields.find(key);
    if (found == fields.end()) return;
    const std::string text = tesk::StringUtil::ToUtf8(found->second);
    Number parsed{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // from_chars stops at the first character it cannot use and still reports success; comparing
    // the end pointer is what turns 12mm down.
    if (result.ec == std::errc() && result.ptr == text.data() + text.size()) value = parsed;
}

// A missing key leaves value alone, but a key with nothing after the equals sign sets it to empty.
void ReadText(const std::map<std::wstring, std::wstring>& fields, const std::wstring& key, std::wstring& value) {
    const auto found = fields.find(key);
    if (found != fields.end()) value = found->second;
}

// Writes the fields that have no column of their own. Each key must be spelled as in DecodeData,
// since a key that is not found there is ignored without a warning.
std::wstring EncodeData(DuvoCombinedProduct& product) {
    std::wstring data;
    auto add = [&data](const std::wstring& key, const std::wstring& value) {
        data += key + L"=" + EscapeValue(value) + L"\n";
    };
    add(L"CategoryText2", product.CategoryText2);
    add(L"Spacing", std::to_wstring(product.Spacing));
    add(L"SupplySystemTypeId", product.SupplySystemTypeId);
    add(L"SupplyDuctTypeId", product.SupplyDuctTypeId);
    add(L"SupplyHoseLength", NumberText(product.SupplyHoseLength));
    add(L"SupplyAirTerminalNumber", std::to_wstring(product.SupplyAirTerminalNumber));
    add(L"SupplyAirTerminalDist1", NumberText(product.SupplyAirTerminalDist1));
    add(L"SupplyAirTerminalDist2", NumberText(product.SupplyAirTerminalDist2));
    add(L"ReturnSystemTypeId", product.ReturnSystemTypeId);
    add(L"ReturnDuctTypeId", product.ReturnDuctTypeId);
    add(L"ReturnHoseLength", NumberText(product.ReturnHoseLength));
    for (const PlacedPart& placed : PlaceParts(product)) {
        // The part table has no columns for these two texts, so they travel here. Empty ones are
        // left out to keep Data short.
        if (!placed.part->CategoryText1.empty()) add(PartTextKey(placed, L"CategoryText1"), placed.part->CategoryText1);
        if (!placed.part->CategoryText2.empty()) add(PartTextKey(placed, L"CategoryText2"), placed.part->CategoryText2);
    }
    return data;
}

// Fills what Data holds; the parts must already be in place.
void DecodeData(const std::wstring& data, DuvoCombinedProduct& product) {
    const auto fields = ParseData(data);
    ReadText(fields, L"CategoryText2", product.CategoryText2);
    ReadNumber(fields, L"Spacing", product.Spacing);
    ReadText(fields, L"SupplySystemTypeId", product.SupplySystemTypeId);
    ReadText(fields, L"SupplyDuctTypeId", product.SupplyDuctTypeId);
    ReadNumber(fields, L"SupplyHoseLength", product.SupplyHoseLength);
    ReadNumber(fields, L"SupplyAirTerminalNumber", product.SupplyAirTerminalNumber);
    ReadNumber(fields, L"SupplyAirTerminalDist1", product.SupplyAirTerminalDist1);
    ReadNumber(fields, L"SupplyAirTerminalDist2", product.SupplyAirTerminalDist2);
    ReadText(fields, L"ReturnSystemTypeId", product.ReturnSystemTypeId);
    ReadText(fields, L"ReturnDuctTypeId", product.ReturnDuctTypeId);
    ReadNumber(fields, L"ReturnHoseLength", product.ReturnHoseLength);
    // The keys are built from the current length of List, so a text under List.2 is picked up only
    // when a third list part is already there.
    for (const PlacedPart& placed : PlaceParts(product)) {
        ReadText(fields, PartTextKey(placed, L"CategoryText1"), placed.part->CategoryText1);
        ReadText(fields, PartTextKey(placed, L"CategoryText2"), placed.part->CategoryText2);
    }
}

// Writes the product row and replaces all its part rows. It must run inside the caller's
// transaction: a false return can leave the old parts deleted and only some of the new ones
// written. The Bind calls follow the order of the question marks in each statement.
bool StoreProduct(Statement& upsert, Statement& clearParts, Statement& insertPart, DuvoCombinedProduct& product) {
    upsert.Reset();
    upsert.Bind(product.CategoryStandardCode);
    upsert.Bind(product.ID);
    upsert.Bind(product.CategoryText1);
    upsert.Bind(product.Name);
    upsert.Bind(EncodeData(product));
    // Old parts go first because the new rows reuse their keys, and because a list cut from three
    // parts to one would otherwise keep List 1 and List 2.
    clearParts.Reset();
    clearParts.Bind(product.CategoryStandardCode);
    clearParts.Bind(product.ID);
    if (!upsert.Run() || !clearParts.Run()) return false;
    for (const PlacedPart& placed : PlaceParts(product)) {
        insertPart.Reset();
        insertPart.Bind(product.CategoryStandardCode);
        insertPart.Bind(product.ID);
        insertPart.Bind(placed.role);
        insertPart.Bind(placed.position);
        insertPart.Bind(placed.part->CategoryStandardCode);
        insertPart.Bind(placed.part->ComponentId);
        insertPart.Bind(placed.part->ComponentTypeId);
        if (!insertPart.Run()) return false;
    }
    return true;
}

// Puts a stored part row back where it came from; rows of unknown roles are passed over.
void PlaceStoredPart(DuvoCombinedProduct& product, const std::wstring& role, CombinedProductPart part) {
    if (role == kListRole) {
        // The stored position is not passed in; the reading query sorts by it, so appending
        // restores the order. The text keys count by index, so this relies on positions without
        // gaps, as StoreProduct writes them.
        product.List.push_back(std::move(part));
    } else if (role == kEquipmentRole) {
        product.Equipment = std::move(part);
    } else if (role == kSupplyAirTerminalRole) {
        product.SupplyAirTerminal = std::move(part);
    } else if (role == kReturnAirTerminalRole) {
        product.ReturnAirTerminal = std::move(part);
    }
}

}  // namespace

// Stores the whole batch or nothing. An existing product with the same category code and ID is
// overwritten; createdIds receives only the IDs that were new, and stays empty on failure.
bool DuvoComponentSqlUtil::InsertCombinedProduct(std::wstring databasePath, std::vector<DuvoCombinedProduct> products,
                                                 std::vector<std::wstring>& createdIds) {
    const wchar_t* function = L"duvo::DuvoComponentSqlUtil::InsertCombinedProduct";
    createdIds.clear();
    // Checks the whole batch before the database is opened, so one product with half a key means
    // that no file is created or changed.
    for (const DuvoCombinedProduct& product : products) {
        if (product.CategoryStandardCode.empty() || product.ID.empty()) {
            Warn(function, L"组合设备的分类编码或ID为空");
            return false;
        }
    }
    Database db(databasePath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, function);
    // The schema only creates what is absent, so it can run on every call and also prepares a new
    // file.
    if (!db || !db.Exec(component_db::kSchema)) return false;

    // Collected apart from createdIds, because the IDs are not final until the transaction has
    // been committed.
    std::vector<std::wstring> created;
    const bool stored = db.InTransaction([&] {
        // The upsert does not tell an insert from an update, so this query has to run before it.
        Statement exists(db, "SELECT 1 FROM CombinedProduct WHERE CategoryStandardCode = ? AND ProductId = ?");
        // An update in place keeps the product's first position in the list order.
        Statement upsert(db,
                         "INSERT INTO CombinedProduct(CategoryStandardCode, ProductId, CategoryText, Name, Data) "
                         "VALUES(?, ?, ?, ?, ?) ON CONFLICT(CategoryStandardCode, ProductId) DO UPDATE SET "
                         "CategoryText = excluded.CategoryText, Name = excluded.Name, Data = excluded.Data");
        Statement clearParts(db, "DELETE FROM CombinedProductPart WHERE CategoryStandardCode = ? AND ProductId = ?");
        Statement insertPart(db,
                             "INSERT INTO CombinedProductPart(CategoryStandardCode, ProductId, Role, Position, "
                             "PartCategoryStandardCode, ComponentId, ComponentTypeId) VALUES(?, ?, ?, ?, ?, ?, ?)");
        if (!exists || !upsert || !clearParts || !insertPart) return false;
        // The same ID under two categories makes two rows but is reported once. A product that
        // occurs twice in the batch is known the second time, since the query sees the row just
        // written in this transaction.
        std::set<std::wstring> reported;
        for (DuvoCombinedProduct& product : products) {
            exists.Reset();
            exists.Bind(product.CategoryStandardCode);
            exists.Bind(product.ID);
            const bool known = exists.Step();
            // Step answers false both for no row and for an error; without this check an error
            // would pass for a new product.
            if (exists.Failed()) return false;
            if (!known && reported.insert(product.ID).second) created.push_back(product.ID);
            if (!StoreProduct(upsert, clearParts, insertPart, product)) return false;
        }
        return true;
    });
    if (stored) createdIds = std::move(created);
    return stored;
}

// Deletes by category code and ID; the category text is not used. An ID that is not stored deletes
// nothing and still counts as success. The file is not created when it is missing, so that case
// answers false.
bool DuvoComponentSqlUtil::RemoveCombinedProduct(std::wstring databasePath, std::wstring /*categoryText*/,
                                                 std::wstring categoryCode, std::vector<std::wstring> ids) {
    const wchar_t* function = L"duvo::DuvoComponentSqlUtil::RemoveCombinedProduct";
    Database db(databasePath, SQLITE_OPEN_READWRITE, function);
    if (!db) return false;
    return db.InTransaction([&] {
        Statement removeProduct(db, "DELETE FROM CombinedProduct WHERE CategoryStandardCode = ? AND ProductId = ?");
        // The schema has no foreign keys, so the parts do not vanish with their product and need
        // their own delete in the same transaction.
        Statement removeParts(db, "DELETE FROM CombinedProductPart WHERE CategoryStandardCode = ? AND ProductId = ?");
        if (!removeProduct || !removeParts) return false;
        for (const std::wstring& id : ids) {
            for (Statement* statement : {&removeProduct, &removeParts}) {
                statement->Reset();
                statement->Bind(categoryCode);
                statement->Bind(id);
                if (!statement->Run()) return false;
            }
        }
        return true;
    });
}

// Appends the products of one category in row order, without clearing the vector first. If a later
// row fails, the answer is false and the products read before it remain in the vector.
bool DuvoComponentSqlUtil::ReadCombinedProductList(const std::wstring& databasePath, const std::wstring& categoryCode,
                                                   std::vector<DuvoCombinedProduct>& products) {
    const wchar_t* function = L"duvo::DuvoComponentSqlUtil::ReadCombinedProductList";
    Database db(databasePath, SQLITE_OPEN_READONLY, function);
    if (!db) return false;
    Statement select(db,
                     "SELECT ProductId, CategoryText, Name, Data FROM CombinedProduct "
                     "WHERE CategoryStandardCode = ? ORDER BY rowid");
    Statement parts(db,
                    "SELECT Role, PartCategoryStandardCode, ComponentId, ComponentTypeId FROM CombinedProductPart "
                    "WHERE CategoryStandardCode = ? AND ProductId = ? ORDER BY Role, Position");
    if (!select || !parts) return false;
    select.Bind(categoryCode);
    while (select.Step()) {
        DuvoCombinedProduct product;
        product.CategoryStandardCode = categoryCode;
        product.ID = select.Text(0);
        product.CategoryText1 = select.Text(1);
        product.Name = select.Text(2);
        // One prepared statement serves every product; Reset drops the previous product's rows and
        // bindings before the next pair is bound.
        parts.Reset();
        parts.Bind(categoryCode);
        parts.Bind(product.ID);
        while (parts.Step())
            PlaceStoredPart(product, parts.Text(0),
                            CombinedProductPart(parts.Text(1), L"", L"", parts.Text(2), parts.Text(3)));
        if (parts.Failed()) return false;
        DecodeData(select.Text(3), product);
        products.push_back(std::move(product));
    }
    // The loop ends the same way at the last row and at an error, and only Failed tells them
    // apart.
    return !select.Failed();
}

}  // namespace duvo
