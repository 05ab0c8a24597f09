// The definition file: record classes and their typed fields.

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "TabulaInternal.h"

namespace tabkit {

// Turns the text of a definition file into classes with typed fields and looks them up by code and
// id. loadDefinition checks the path with stat, answers from a process-wide cache while the file's
// stamps are unchanged, and otherwise reads the file and hands its text to parseDefinition. The
// parser goes line by line, adding fields to the class last named and keeping them in ascending id
// order, which the binary search in ClassDef::find depends on. Parsed definitions are shared as
// const objects, so sessions can hold one after the cache has replaced it.
const FieldDef* ClassDef::find(std::uint16_t id) const {
    auto it =
        std::lower_bound(fields.begin(), fields.end(), id, [](const FieldDef& f, std::uint16_t v) { return f.id < v; });
    return (it != fields.end() && it->id == id) ? &*it : nullptr;
}

const ClassDef* Definition::find(const char* code) const {
    if (!code) return nullptr;
    // The tests run left to right and stop at the first terminator, so a shorter code is not read
    // past its end. Codes of other lengths match nothing, and case counts.
    if (code[0] == '\0' || code[1] == '\0' || code[2] == '\0' || code[3] != '\0') return nullptr;
    for (const ClassDef& c : classes) {
        if (c.code[0] == code[0] && c.code[1] == code[1] && c.code[2] == code[2]) return &c;
    }
    return nullptr;
}

namespace {

std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative char values,
    // which UTF-8 bytes can be.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Accepts digits alone, since strtoul would also take signs and leading blanks. Ten digits at most
// still exceed max whether or not unsigned long can hold them, so too large a number fails the
// final comparison.
bool parseUnsigned(const std::string& token, unsigned long max, unsigned long& value) {
    if (token.empty() || token.size() > 10) return false;
    for (char c : token) {
        if (c < '0' || c > '9') return false;
    }
    value = std::strtoul(token.c_str(), nullptr, 10);
    return value <= max;
}

bool isNumber(const std::string& token) {
    if (token.empty()) return false;
    return std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool typeFromName(const std::string& name, FieldType& type) {
    static const std::pair<const char*, FieldType> names[] = {
        {"byte", FieldType::Byte},   {"short", FieldType::Short},           {"long", FieldType::Long},
        {"float", FieldType::Float}, {"floatarray", FieldType::FloatArray}, {"double", FieldType::Double},
        {"text", FieldType::Text},   {"textarray", FieldType::TextArray},   {"items", FieldType::Items},
        {"block", FieldType::Block},
    };
    const std::string l = lower(name);
    for (const auto& n : names) {
        if (l == n.first) {
            type = n.second;
            return true;
        }
    }
    return false;
}

}  // namespace

// On Bad, out may already hold the classes read before the faulty line, so callers must discard
// it.
DefinitionStatus parseDefinition(const std::string& text, Definition& out, std::string& error) {
    out.classes.clear();
    std::size_t pos = 0;
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
        pos = 3;  // UTF-8 byte order mark
    }
    if (!isValidUtf8(text.data() + pos, text.size() - pos)) {
        error = "not UTF-8 text";
        return DefinitionStatus::Bad;
    }
    ClassDef* current = nullptr;
    int lineNo = 0;
    // The bound includes text.size() so that empty text, or the empty rest after a final newline,
    // still makes one pass and leaves through the break. For "class ABC\n" the second pass starts
    // at 10, equal to the size.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        // Splitting on whitespace also drops the carriage return of CRLF line ends.
        std::istringstream in(line);
        std::vector<std::string> tokens;
        for (std::string t; in >> t;) tokens.push_back(t);
        if (tokens.empty()) {
            if (end == text.size()) break;
            continue;
        }
        const std::string keyword = lower(tokens[0]);
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (keyword == "class") {
            // The length is counted in bytes, and anything after the code is ignored.
            if (tokens.size() < 2 || tokens[1].size() != 3) {
                error = where + "class needs a three-character code";
                return DefinitionStatus::Bad;
            }
            const std::string& code = tokens[1];
            current = nullptr;
            for (ClassDef& c : out.classes) {
                if (code.compare(0, 3, c.code, 3) == 0) current = &c;  // a class may be continued
            }
            if (!current) {
                out.classes.emplace_back();
                // Growing the vector may move its classes, so current is set again right after; no
                // older pointer into it is used.
                current = &out.classes.back();
                std::copy(code.begin(), code.end(), current->code);
            }
        } else if (keyword == "field") {
            if (!current) {
                error = where + "field before any class";
                return DefinitionStatus::Bad;
            }
            unsigned long id = 0;
            if (tokens.size() < 3 || !parseUnsigned(tokens[1], 32767, id)) {
                error = where + "field needs an id (0-32767) and a type";
                return DefinitionStatus::Bad;
            }
            FieldDef f;
            f.id = static_cast<std::uint16_t>(id);
            if (!typeFromName(tokens[2], f.type)) {
                error = where + "unknown field type '" + tokens[2] + "'";
                return DefinitionStatus::Bad;
            }
            std::size_t next = 3;
            if (f.type == FieldType::Items || f.type == FieldType::Block) {
                unsigned long size = 0;
                // Sizes run from 1 to 16777216 (1 << 24).
                if (tokens.size() < 4 || !parseUnsigned(tokens[3], 1u << 24, size) || size == 0) {
                    error = where + "items and block fields need a size in bytes";
                    return DefinitionStatus::Bad;
                }
                f.size = static_cast<std::uint32_t>(size);
                next = 4;
            } else if (tokens.size() > 3 && isNumber(tokens[3])) {
                next = 4;  // a size given for another type carries no meaning
            }
            // Names are rejoined with single spaces: "field 7 long 4 Net   total" skips the 4 and
            // gives "Net total".
            for (std::size_t k = next; k < tokens.size(); ++k) {
                if (!f.name.empty()) f.name += ' ';
                f.name += tokens[k];
            }
            // Inserting at the lower bound keeps ids ascending whatever the order in the file:
            // with 3 and 9 present, 5 goes before 9.
            auto it = std::lower_bound(current->fields.begin(), current->fields.end(), f.id,
                                       [](const FieldDef& a, std::uint16_t v) { return a.id < v; });
            if (it != current->fields.end() && it->id == f.id) {
                if (it->type != f.type || it->size != f.size) {
                    error = where + "field " + std::to_string(id) + " declared twice with different types";
                    return DefinitionStatus::Bad;
                }
                // A repeated field with the same type and size is accepted, and the first name
                // stays. On the last line pos is already past text.size(), so the loop condition
                // ends the parse.
                continue;
            }
            current->fields.insert(it, std::move(f));
        } else {
            error = where + "unknown keyword '" + tokens[0] + "'";
            return DefinitionStatus::Bad;
        }
        if (end == text.size()) break;
    }
    if (out.classes.empty()) {
        error = "no class declared";
        return DefinitionStatus::Bad;
    }
    return DefinitionStatus::Ok;
}

namespace {

// Modification time, size and inode must all match for a hit; the inode catches a file replaced by
// another with equal time and size.
struct CachedDefinition {
    long long mtimeNs = 0;
    long long size = 0;
    long long inode = 0;
    std::shared_ptr<const Definition> definition;
};

std::mutex g_definitionMutex;
// Callers hold g_definitionMutex while they use the returned map.
std::map<std::string, CachedDefinition>& definitionCache() {
    // Freed when the library unloads, so a host that unloads the add-in leaks nothing.
    static std::map<std::string, CachedDefinition> cache;
    return cache;
}

}  // namespace

DefinitionStatus loadDefinition(const std::string& path, std::shared_ptr<const Definition>& out, std::string& error) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "definition file cannot be read";
        return DefinitionStatus::Missing;
    }
    const long long mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    {
        // The lock is released before reading and parsing, so a slow file does not block other
        // threads. Two threads may parse the same file; the later store wins.
        std::lock_guard<std::mutex> lock(g_definitionMutex);
        auto it = definitionCache().find(path);
        if (it != definitionCache().end() && it->second.mtimeNs == mtimeNs && it->second.size == st.st_size &&
            it->second.inode == static_cast<long long>(st.st_ino)) {
            out = it->second.definition;
            return DefinitionStatus::Ok;
        }
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "definition file cannot be read";
        return DefinitionStatus::Missing;
    }
    std::ostringstream buffer;
    buffer << file.rdbuf();
    if (file.bad()) {
        error = "definition file cannot be read";
        return DefinitionStatus::Missing;
    }
    auto parsed = std::make_shared<Definition>();
    const DefinitionStatus status = parseDefinition(buffer.str(), *parsed, error);
    // A failed parse leaves out and the cache untouched, so the next call reads the file again.
    if (status != DefinitionStatus::Ok) return status;
    out = parsed;
    std::lock_guard<std::mutex> lock(g_definitionMutex);
    // The stamps come from the stat made before reading. If the file is rewritten in between, the
    // entry carries the old stamps, and the next call sees the difference and reads again.
    definitionCache()[path] =
        CachedDefinition{mtimeNs, static_cast<long long>(st.st_size), static_cast<long long>(st.st_ino), parsed};
    return DefinitionStatus::Ok;
}

}  // namespace tabkit
