/*
 * Loads disciplines and categories from a UTF-8 text file with bar-separated fields into a tree in
 * memory, and answers lookups on it. Loading first parses all lines into flat records, then links
 * them to their parents by index, and last creates nodes from the top categories downwards, so a
 * parent node exists before its children. One CategoryTree owns the nodes, which refer to each
 * other by plain pointers. The lookup object shares that tree with the handles it gives out, so a
 * handle stays usable after the lookup object is gone.
 */
#include "DuvoCategoryInfoUtils.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <deque>
#include <fstream>
#include <set>
#include <vector>

#include "tesk/DebugMessageMgr.h"
#include "tesk/FileUtility.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

const wchar_t* const kLoadFunction = L"duvo::LoadCategoryInfoUtils";

void Warn(const std::wstring& message) {
    TESK_DEBUG_WARN(kLoadFunction, message, L"duvo", L"2026-12-27");
}

// One category with its direct children. The child pointers own nothing; the nodes belong to
// CategoryTree::categories.
class CategoryNode final : public IDuvoCategoryInfo {
public:
    CategoryNode(MEPDisciplineId discipline, std::wstring code, std::wstring parentCode, std::wstring name,
                 std::wstring englishName)
        : m_discipline(discipline),
          m_code(std::move(code)),
          m_parentCode(std::move(parentCode)),
          m_name(std::move(name)),
          m_englishName(std::move(englishName)) {}

    MEPDisciplineId GetDisciplineId() const override { return m_discipline; }
    std::wstring GetParentStandardCode() const override { return m_parentCode; }
    // The map is a copy, but its pointers are plain ones. They stay valid only while a handle or
    // the utilities object keeps the tree alive.
    std::map<std::wstring, const IDuvoCategoryInfo*> GetChildCategories() const override { return m_children; }
    std::wstring GetStandardCode() const override { return m_code; }
    std::wstring GetEnglishName() const override { return m_englishName; }
    std::wstring GetName() const override { return m_name; }

    // Keyed by code, so children are listed in text order of their codes and not in file order:
    // "10" comes before "9".
    void AddChild(const CategoryNode* child) { m_children.emplace(child->m_code, child); }
    const std::map<std::wstring, const IDuvoCategoryInfo*>& Children() const { return m_children; }

private:
    MEPDisciplineId m_discipline;
    std::wstring m_code;
    std::wstring m_parentCode;
    std::wstring m_name;
    std::wstring m_englishName;
    std::map<std::wstring, const IDuvoCategoryInfo*> m_children;
};

class DisciplineNode final : public IDuvoDisciplineInfo {
public:
    DisciplineNode(MEPDisciplineId id, std::wstring key, std::wstring name)
        : m_id(id), m_key(std::move(key)), m_name(std::move(name)) {}

    MEPDisciplineId GetDisciplineId() const override { return m_id; }
    std::wstring GetKey() const override { return m_key; }
    std::wstring GetName() const override { return m_name; }
    std::map<std::wstring, const IDuvoCategoryInfo*> GetTopCategories() const override { return m_top; }

    void AddTop(const CategoryNode* category) { m_top.emplace(category->GetStandardCode(), category); }
    const std::map<std::wstring, const IDuvoCategoryInfo*>& Top() const { return m_top; }

private:
    MEPDisciplineId m_id;
    std::wstring m_key;
    std::wstring m_name;
    std::map<std::wstring, const IDuvoCategoryInfo*> m_top;
};

// Immutable once loaded; every handle handed out keeps it alive.
struct CategoryTree {
    std::wstring path;
    // Kept in file order. Each node has its own allocation, so its address stays the same while
    // the vector grows.
    std::vector<std::unique_ptr<DisciplineNode>> disciplines;
    std::map<std::wstring, std::unique_ptr<CategoryNode>> categories;

    // Gives a changeable node from a const tree because the loader needs it for AddTop. Null means
    // the id is unknown, which the loader also uses to detect duplicates.
    DisciplineNode* FindDiscipline(MEPDisciplineId id) const {
        for (const auto& d : disciplines) {
            if (d->GetDisciplineId() == id) return d.get();
        }
        return nullptr;
    }
};

class DuvoCategoryInfoUtils final : public IDuvoCategoryInfoUtils {
public:
    explicit DuvoCategoryInfoUtils(std::shared_ptr<CategoryTree> tree) : m_tree(std::move(tree)) {}

    bool ReadDisciplineList(std::map<std::wstring, tesk::OwnerPtr<IDuvoDisciplineInfo>>& disciplines) const override {
        disciplines.clear();
        for (const auto& d : m_tree->disciplines) disciplines[d->GetKey()] = Share<IDuvoDisciplineInfo>(d.get());
        return !disciplines.empty();
    }

    bool FindDiscipline(MEPDisciplineId discipline, tesk::OwnerPtr<IDuvoDisciplineInfo>& info) const override {
        DisciplineNode* found = m_tree->FindDiscipline(discipline);
        // An unknown discipline also empties the caller's handle, so no earlier result remains in
        // it.
        info = found ? Share<IDuvoDisciplineInfo>(found) : tesk::OwnerPtr<IDuvoDisciplineInfo>();
        return found != nullptr;
    }

    // Appends without clearing. An unknown discipline gives false and leaves the vector alone,
    // while a known one without categories gives true and adds nothing.
    bool ReadCategoryList(MEPDisciplineId discipline,
                          std::vector<tesk::OwnerPtr<IDuvoCategoryInfo>>& categories) const override {
        const DisciplineNode* d = m_tree->FindDiscipline(discipline);
        if (!d) return false;
        // Depth first without recursion; the loader has made the data a forest.
        std::vector<CategoryNode*> stack;
        auto pushAll = [&](const std::map<std::wstring, const IDuvoCategoryInfo*>& level) {
            // Pushed in reverse so that the lowest code is popped first. With tops A and B and a
            // child A1 of A, the stack gets B, A; A is popped and A1 pushed, which gives the order
            // A, A1, B.
            for (auto it = level.rbegin(); it != level.rend(); ++it) stack.push_back(Node(it->first));
        };
        pushAll(d->Top());
        while (!stack.empty()) {
            CategoryNode* node = stack.back();
            stack.pop_back();
            categories.push_back(Share<IDuvoCategoryInfo>(node));
            pushAll(node->Children());
        }
        return true;
    }

    bool HasCategory(const std::wstring& standardCode) const override {
        return m_tree->categories.count(standardCode) != 0;
    }

    bool FindCategoryByCode(std::wstring standardCode, tesk::OwnerPtr<IDuvoCategoryInfo>& category) const override {
        auto it = m_tree->categories.find(standardCode);
        if (it == m_tree->categories.end()) {
            category = tesk::OwnerPtr<IDuvoCategoryInfo>();
            return false;
        }
        category = Share<IDuvoCategoryInfo>(it->second.get());
        return true;
    }

    std::wstring GetDataFilePath() const override { return m_tree->path; }

private:
    // The find is not checked because the loader puts each linked category into the categories map
    // too. Use it only for codes taken from the tree, never for a code from a caller.
    CategoryNode* Node(const std::wstring& code) const { return m_tree->categories.find(code)->second.get(); }

    // The handle owns nothing itself: releasing it only lets go of the tree.
    template <class T>
    tesk::OwnerPtr<T> Share(T* node) const {
        // The node must belong to m_tree: the captured copy keeps the tree alive, and the empty
        // body leaves the deletion to the tree.
        return tesk::OwnerPtr<T>(node, [keep = m_tree](T*) {});
    }

    std::shared_ptr<CategoryTree> m_tree;
};

// A parsed category line whose parent has not been looked up yet, since the parent may stand
// further down in the file.
struct CategoryRecord {
    MEPDisciplineId discipline = MEPDiscipline_None;
    std::wstring code;
    std::wstring parentCode;
    std::wstring name;
    std::wstring englishName;
};

// Empty fields are kept, so n bars give n + 1 fields: "a| b||" gives "a", "b", "" and "".
std::vector<std::wstring> SplitFields(const std::wstring& line) {
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t bar = line.find(L'|', start);
        // After the last bar, bar is npos and the length exceeds what is left; substr then stops
        // at the end of the line.
        fields.push_back(tesk::StringUtil::TrimSpace(line.substr(start, bar - start)));
        if (bar == std::wstring::npos) break;
        start = bar + 1;
    }
    return fields;
}

bool ParseDisciplineId(const std::wstring& text, MEPDisciplineId& id) {
    if (text.empty()) return false;
    wchar_t* end = nullptr;
    errno = 0;
    long value = std::wcstol(text.c_str(), &end, 10);
    // The whole text must be a positive number that fits an int: "12" passes, while "12a", "0" and
    // "-3" are refused. errno is cleared beforehand because wcstol sets it on overflow but does
    // not reset it.
    if (errno != 0 || end != text.c_str() + text.size() || value <= 0 || value > INT_MAX) return false;
    id = static_cast<MEPDisciplineId>(value);
    return true;
}

bool ReadLines(const std::wstring& path, std::vector<std::wstring>& lines) {
    std::ifstream in(tesk::ToFsPath(path), std::ios::binary);
    if (!in) return false;
    std::string bytes;
    char buffer[4096];
    // The last, shorter block makes read fail although it delivered bytes, hence the look at
    // gcount. A file of 5000 bytes comes as 4096 and then 904, and the next round ends with 0.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return false;
    // A byte order mark left in place would become part of the first line's first field, which
    // would then match no keyword.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        // Drops the carriage return of a Windows line end. Blank lines are still added, so that an
        // index plus one is the line number used in warnings.
        std::size_t stop = end > start && bytes[end - 1] == '\r' ? end - 1 : end;
        lines.push_back(tesk::StringUtil::FromUtf8(bytes.substr(start, stop - start)));
        start = end + 1;
    }
    return true;
}

}  // namespace

std::unique_ptr<IDuvoCategoryInfoUtils> LoadCategoryInfoUtils(const std::wstring& path) {
    std::vector<std::wstring> lines;
    if (path.empty() || !ReadLines(path, lines)) {
        Warn(L"无法读取分类数据文件: " + path);
        return nullptr;
    }

    auto tree = std::make_shared<CategoryTree>();
    tree->path = path;
    std::vector<CategoryRecord> records;
    std::map<std::wstring, std::size_t> recordByCode;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::wstring text = tesk::StringUtil::TrimSpace(lines[i]);
        if (text.empty() || text[0] == L'#') continue;
        const std::wstring lineNo = tesk::StringUtil::ToWString(static_cast<std::int64_t>(i + 1));
        std::vector<std::wstring> f = SplitFields(text);
        MEPDisciplineId discipline = MEPDiscipline_None;
        // The field count must match exactly, and an empty field needs its bar:
        // "category|A1|1||Pump|" has six fields, with no parent and no English name.
        // ParseDisciplineId fills discipline as part of the condition.
        if (f[0] == L"discipline" && f.size() == 4 && ParseDisciplineId(f[1], discipline) && !f[2].empty()) {
            bool duplicate = tree->FindDiscipline(discipline) != nullptr;
            // The key must be unique as well as the id, because ReadDisciplineList returns a map
            // by key, where a second one would replace the first.
            for (const auto& d : tree->disciplines) duplicate = duplicate || d->GetKey() == f[2];
            if (duplicate) {
                Warn(L"专业重复, 第" + lineNo + L"行");
                continue;
            }
            tree->disciplines.push_back(std::make_unique<DisciplineNode>(discipline, f[2], f[3]));
        } else if (f[0] == L"category" && f.size() == 6 && !f[1].empty() && ParseDisciplineId(f[2], discipline)) {
            // The first line with a code wins, even if its category is dropped later for a bad
            // parent.
            if (recordByCode.count(f[1])) {
                Warn(L"分类编码重复: " + f[1]);
                continue;
            }
            recordByCode[f[1]] = records.size();
            records.push_back({discipline, f[1], f[3], f[4], f[5]});
        } else {
            Warn(L"分类数据第" + lineNo + L"行无法识别");
        }
    }
    if (tree->disciplines.empty()) {
        Warn(L"分类数据中没有专业: " + path);
        return nullptr;
    }

    // Children by parent, in file order; a category whose parent is missing is dropped.
    std::vector<std::vector<std::size_t>> children(records.size());
    std::deque<std::size_t> pending;
    // Marks records that became a node or already had their own warning; the rest is reported at
    // the end.
    std::vector<bool> settled(records.size(), false);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CategoryRecord& r = records[i];
        if (r.parentCode.empty()) {
            if (tree->FindDiscipline(r.discipline)) {
                pending.push_back(i);
            } else {
                Warn(L"分类的专业不存在: " + r.code);
                settled[i] = true;
            }
            continue;
        }
        auto parent = recordByCode.find(r.parentCode);
        if (parent == recordByCode.end()) {
            Warn(L"分类的上级不存在: " + r.code);
            settled[i] = true;
        } else if (records[parent->second].discipline != r.discipline) {
            // With equal disciplines on each link, a whole branch shares that of its top category.
            // That is why only top categories are checked for an existing discipline.
            Warn(L"分类与上级的专业不一致: " + r.code);
            settled[i] = true;
        } else {
            children[parent->second].push_back(i);
        }
    }

    // Only what hangs below a discipline is kept. A category in a parent cycle can never
    // be reached from a top category, so the kept data is a forest.
    std::vector<CategoryNode*> nodes(records.size(), nullptr);
    while (!pending.empty()) {
        std::size_t i = pending.front();
        pending.pop_front();
        settled[i] = true;
        const CategoryRecord& r = records[i];
        auto node = std::make_unique<CategoryNode>(r.discipline, r.code, r.parentCode, r.name, r.englishName);
        nodes[i] = node.get();
        if (r.parentCode.empty()) {
            tree->FindDiscipline(r.discipline)->AddTop(node.get());
        } else {
            // The parent's node is there already, because children are queued only after their
            // parent has been taken from the queue and its node entered in nodes.
            nodes[recordByCode[r.parentCode]]->AddChild(node.get());
        }
        // Moving the owner does not move the node, so the pointers stored above stay valid. The
        // links must be made first, as node is empty afterwards.
        tree->categories.emplace(r.code, std::move(node));
        for (std::size_t child : children[i]) pending.push_back(child);
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        // If X names Y as parent and Y names X, neither is ever queued, so both end up here, as do
        // the descendants of a dropped category.
        if (!settled[i]) Warn(L"分类的上级形成循环或已被舍弃: " + records[i].code);
    }

    return std::make_unique<DuvoCategoryInfoUtils>(std::move(tree));
}

}  // namespace duvo
