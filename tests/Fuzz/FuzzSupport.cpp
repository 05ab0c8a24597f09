/*
 * Supplies random damage for fuzz loops and a way to compare record files before and after. A
 * FuzzRun owns the one random stream and the deadline; a loop asks it for the next round and
 * passes it to the mutators, which draw their choices from it. Any added, removed or reordered
 * draw therefore changes what an old seed replays. The dump and compare functions use no
 * randomness: they read rows straight through SQLite into a sorted map and list the differences.
 */
#include "FuzzSupport.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <vector>

namespace duvo::test {
namespace {

// Base 0 lets the seed be decimal or 0x hex, while a leading 0 means octal. An empty variable
// counts as unset, and text that is not a number gives seed 0.
std::uint64_t SeedFromEnvironment() {
    if (const char* text = std::getenv("DUVO_FUZZ_SEED"); text && *text) return std::strtoull(text, nullptr, 0);
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// Zero, negative or unreadable text falls back to the target's own budget, so the variable cannot
// switch the time budget off.
double SecondsFromEnvironment(double fallback) {
    if (const char* text = std::getenv("DUVO_FUZZ_SECONDS"); text && *text) {
        const double seconds = std::strtod(text, nullptr);
        if (seconds > 0) return seconds;
    }
    return fallback;
}

// Folds the target name into the seed byte by byte; the unsigned arithmetic wraps by design.
// Changing the formula or renaming a target gives old seeds a different stream.
std::uint64_t Mix(std::uint64_t seed, const char* target) {
    std::uint64_t h = seed ^ 0x9E3779B97F4A7C15ull;
    for (const char* p = target; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 0x100000001B3ull;
    return h;
}

// A place in the document: the value, and where it hangs so that it can be dropped.
struct Place {
    // These pointers hold only until the document's structure changes, so places are collected
    // anew for each mutation.
    web::json::value* value;
    web::json::value* parent;
    std::string key;  // member of an object parent
};

// Walks depth first and lists the value itself before its children, so the result holds at least
// the root. The root has a null parent; array items have a parent but an empty key.
void Collect(web::json::value& value, web::json::value* parent, const std::string& key, std::vector<Place>& places) {
    places.push_back({&value, parent, key});
    if (value.is_object()) {
        for (auto& member : value.as_object()) Collect(member.second, &value, member.first, places);
    } else if (value.is_array()) {
        for (auto& item : value.as_array()) Collect(item, &value, std::string(), places);
    }
}

web::json::value LongText(FuzzRun& run) {
    static const char* const pieces[] = {"x", "镀锌钢板", "\xF0\x9F\x94\xA7", "a\"b\\c", " "};
    // A minimum length in bytes: 70000, or 260 to 1059. Whole pieces are appended until it is
    // reached, so no UTF-8 character is cut: a 12-byte piece with length 260 ends at 264 bytes.
    const std::size_t length = run.OneIn(4) ? 70000 : 260 + run.Below(800);
    std::string text;
    const char* piece = pieces[run.Below(std::size(pieces))];
    while (text.size() < length) text += piece;
    return web::json::value::string(text);
}

// Most values sit at or just past the limit of a numeric type: 2147483648 is one above the 32-bit
// maximum, -32769 one below the 16-bit minimum, and 3.4e39 fits a double but not a float.
web::json::value OddNumber(FuzzRun& run) {
    switch (run.Below(12)) {
        case 0:
            return web::json::value::number(1e308);
        case 1:
            return web::json::value::number(-1e308);
        case 2:
            return web::json::value::number(static_cast<std::int64_t>(INT64_MAX));
        case 3:
            return web::json::value::number(static_cast<std::int64_t>(INT64_MIN));
        case 4:
            return web::json::value::number(static_cast<std::uint64_t>(UINT64_MAX));
        case 5:
            return web::json::value::number(-1);
        case 6:
            return web::json::value::number(static_cast<std::int64_t>(2147483648LL));
        case 7:
            return web::json::value::number(static_cast<std::int64_t>(-2147483649LL));
        case 8:
            return web::json::value::number(65536);
        case 9:
            return web::json::value::number(-0.5);
        case 10:
            return web::json::value::number(3.4e39);
        default:
            return web::json::value::number(static_cast<std::int32_t>(-32769));
    }
}

// The kind is drawn without looking at the old value, so the replacement can turn out to be of the
// same kind.
web::json::value OtherKind(FuzzRun& run) {
    switch (run.Below(7)) {
        case 0:
            return web::json::value::null();
        case 1:
            return web::json::value::boolean(run.OneIn(2));
        case 2:
            return web::json::value::number(0);
        case 3:
            return web::json::value::string("x");
        case 4:
            return web::json::value::array();
        case 5:
            return web::json::value::object();
        default:
            return web::json::value::string("");
    }
}

void MutateOnce(web::json::value& document, FuzzRun& run) {
    std::vector<Place> places;
    Collect(document, nullptr, std::string(), places);
    // The root is always collected, so the index is in range; the root itself can be picked and
    // replaced too.
    Place& place = places[run.Below(places.size())];
    web::json::value& value = *place.value;
    switch (run.Below(8)) {
        case 0:  // drop the member (or empty the array it sits in)
            if (place.parent && place.parent->is_object()) {
                // Erasing destroys the picked value, so value and place must not be used after
                // this.
                place.parent->erase(place.key);
            } else if (value.is_array() || value.is_object()) {
                value = value.is_array() ? web::json::value::array() : web::json::value::object();
            }
            return;
        case 1:
            value = OtherKind(run);
            return;
        case 2:  // a number as text, a text as a number
            if (value.is_number()) {
                value = web::json::value::string(value.serialize());
            } else if (value.is_string()) {
                value = OddNumber(run);
            } else {
                value = web::json::value::string("12.5");
            }
            return;
        case 3:
            value = OddNumber(run);
            return;
        case 4:  // an over-long list
            if (value.is_array() && value.size() > 0) {
                const std::size_t count = run.OneIn(8) ? 3000 : 301 + run.Below(200);
                // Taken as a copy, because growing the array in the loop can move its elements and
                // leave a reference dangling.
                const web::json::value first = value.at(run.Below(value.size()));
                for (std::size_t i = value.size(); i < count; ++i) value[i] = first;
            } else {
                // The list is built from copies of the value before it takes the value's place, so
                // the result does not contain itself.
                web::json::value list = web::json::value::array(301);
                for (std::size_t i = 0; i < 301; ++i) list[i] = value;
                value = std::move(list);
            }
            return;
        case 5:
            value = LongText(run);
            return;
        case 6:  // a member renamed: another letter case
            if (place.parent && place.parent->is_object() && !place.key.empty()) {
                // The value is copied out first, since the erase below destroys the member it
                // refers to. A key that does not start with a letter comes back under the same
                // name.
                web::json::value moved = value;
                std::string key = place.key;
                key[0] = static_cast<char>(std::isupper(static_cast<unsigned char>(key[0])) ? std::tolower(key[0])
                                                                                            : std::toupper(key[0]));
                web::json::value* parent = place.parent;
                parent->erase(place.key);
                (*parent)[key] = std::move(moved);
            }
            return;
        default:  // an element doubled or a stray member added
            if (value.is_array()) {
                value[value.size()] = value.size() > 0 ? value.at(0) : OtherKind(run);
            } else if (value.is_object()) {
                value["extra"] = OtherKind(run);
            } else {
                value = web::json::value::string(value.is_string() ? value.as_string() + value.as_string() : "");
            }
            return;
    }
}

}  // namespace

// The generator is built from m_seed, so m_seed must stay declared before m_rng. The deadline is
// set here, which means work between construction and the first round uses up the budget.
FuzzRun::FuzzRun(const char* target, double defaultSeconds)
    : m_seed(SeedFromEnvironment()), m_target(target), m_rng(Mix(m_seed, target)) {
    const double seconds = SecondsFromEnvironment(defaultSeconds);
    m_end = std::chrono::steady_clock::now() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    std::cout << "fuzz " << target << ": seed " << m_seed << ", " << seconds << " s (replay: DUVO_FUZZ_SEED=" << m_seed
              << ")" << std::endl;
}

// The call to Next that ends the loop has already raised the counter, so it equals the finished
// rounds. After an early exit the broken round is not counted, and -1, when Next never ran, prints
// as 0.
FuzzRun::~FuzzRun() {
    std::cout << "fuzz " << m_target << ": " << (m_round < 0 ? 0 : m_round) << " rounds" << std::endl;
}

// With minRounds 20, rounds 0 to 19 run even past the deadline. All rounds share one stream, so
// replaying a late failure means running through the earlier rounds again, if need be with a
// larger DUVO_FUZZ_SECONDS.
bool FuzzRun::Next(int minRounds) {
    ++m_round;
    return m_round < minRounds || std::chrono::steady_clock::now() < m_end;
}

std::string FuzzRun::Where() const {
    return "seed " + std::to_string(m_seed) + " round " + std::to_string(m_round);
}

void MutateJson(web::json::value& document, FuzzRun& run, int most) {
    // With most at 3 this gives 1 to 3 changes. Each works on the result of the one before, so a
    // later change can undo or remove an earlier one.
    const int count = 1 + static_cast<int>(run.Below(static_cast<std::size_t>(most)));
    for (int i = 0; i < count; ++i) MutateOnce(document, run);
}

std::string MutateText(std::string text, FuzzRun& run) {
    // The cases below index into the text and need at least one byte.
    if (text.empty()) return text;
    switch (run.Below(4)) {
        case 0:
            // The new length is below the old one, so the text always gets shorter and may become
            // empty.
            text.resize(run.Below(text.size()));
            return text;
        case 1:
            // Bytes are replaced without regard to UTF-8, and positions can repeat, so fewer than
            // three bytes may differ.
            for (int i = 0; i < 3; ++i) text[run.Below(text.size())] = static_cast<char>(run.Below(256));
            return text;
        case 2:
            text.erase(run.Below(text.size()), 1 + run.Below(4));
            return text;
        default: {
            const std::size_t at = run.Below(text.size());
            // substr makes a copy and stops at the end of the text, so up to 8 bytes appear twice
            // in a row.
            text.insert(at, text.substr(at, 1 + run.Below(8)));
            return text;
        }
    }
}

RecordDump DumpRecords(const std::string& path) {
    RecordDump dump;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed;
        // closing null does nothing.
        sqlite3_close(db);
        return dump;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT cls, oid, fields FROM tabkit_rec", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto text = [st](int column) {
                // A zero-length blob comes back as null, hence the fallback below. The explicit
                // length keeps zero bytes inside the fields.
                const void* bytes = sqlite3_column_blob(st, column);
                return std::string(static_cast<const char*>(bytes ? bytes : ""),
                                   static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
            };
            // If two rows share class and object id, the one read last stays.
            dump[{text(0), text(1)}] = text(2);
        }
    }
    // The statement must go before the connection, as sqlite3_close refuses while one is open.
    // Finalizing null after a failed prepare does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return dump;
}

// Two passes: the first finds removed and changed records, the second added ones, so additions
// come last, as in "SYS/a changed, MTS/b added". Ids are cut to 60 bytes to keep messages
// readable.
std::string ChangedRecords(const RecordDump& before, const RecordDump& after) {
    std::string changed;
    const auto note = [&changed](const RecordDump::key_type& key, const char* how) {
        changed += (changed.empty() ? "" : ", ") + key.first + "/" + key.second.substr(0, 60) + " " + how;
    };
    for (const auto& [key, fields] : before) {
        const auto found = after.find(key);
        if (found == after.end()) {
            note(key, "removed");
        } else if (found->second != fields) {
            note(key, "changed");
        }
    }
    for (const auto& [key, fields] : after) {
        if (!before.count(key)) note(key, "added");
    }
    return changed;
}

}  // namespace duvo::test
