// Helper process of the Tabkit tests: holds locks, tries locks, and writes
// records until it is killed.
//   hold  DEF FILE read|update MS     take the lock, print LOCKED, hold it MS ms, close
//   holdon DEF FILE read|update       take the lock, print LOCKED, hold it until a line
//                                     (or the end) comes on standard input, close
//   overwrite DEF FILE                print OPENED, wait for the update lock, set Count of
//                                     "a" to 100, delete "b", close, print DONE
//   try   DEF FILE read|update MS     wait at most MS ms for the lock; print OK or FAIL code
//   hang  DEF FILE N                  update session writing N records, print WRITTEN, wait to be killed
//   count DEF FILE                    print the number of records under a read lock
//   write DEF FILE ID MS [CLASS]      update session creating record ID (class AAA unless given),
//                                     print WRITTEN, hold MS ms, commit

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Tabula.h"

namespace {

std::wstring wide(const char* s) {
    std::wstring w;
    for (; *s; ++s) w.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*s)));
    return w;
}

void say(const std::string& s) {
    std::fputs((s + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 64;
    const std::string cmd = argv[1];
    const std::wstring def = wide(argv[2]);
    const std::wstring file = wide(argv[3]);
    CTabula tb;
    if (cmd == "hold" && argc == 6) {
        const bool update = std::string(argv[4]) == "update";
        if (!tb.openDatabase(def, file, false) || !(update ? tb.lockForUpdate() : tb.lockForRead())) {
            say("FAIL " + std::to_string(tb.getLastError()));
            return 2;
        }
        say("LOCKED");
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[5])));
        const bool closed = tb.closeDatabase();
        say(closed ? "CLOSED" : "CLOSEFAIL");
        return closed ? 0 : 3;
    }
    if (cmd == "holdon" && argc == 5) {
        const bool update = std::string(argv[4]) == "update";
        if (!tb.openDatabase(def, file, false) || !(update ? tb.lockForUpdate() : tb.lockForRead())) {
            say("FAIL " + std::to_string(tb.getLastError()));
            return 2;
        }
        say("LOCKED");
        char line[64];
        (void)std::fgets(line, sizeof line, stdin);
        const bool closed = tb.closeDatabase();
        say(closed ? "CLOSED" : "CLOSEFAIL");
        return closed ? 0 : 3;
    }
    if (cmd == "overwrite" && argc == 4) {
        CTabula::setLockTimeout(120000);
        if (!tb.openDatabase(def, file, false)) {
            say("FAIL " + std::to_string(tb.getLastError()));
            return 2;
        }
        say("OPENED");
        const bool done = tb.lockForUpdate() && tb.fetchEqualRec("AAA", L"a") && tb.setLong(1200, 100) &&
                          tb.saveRec() && tb.deleteRec("AAA", L"b") && tb.closeDatabase();
        say(done ? "DONE" : "FAIL " + std::to_string(tb.getLastError()));
        return done ? 0 : 2;
    }
    if (cmd == "try" && argc == 6) {
        const bool update = std::string(argv[4]) == "update";
        CTabula::setLockTimeout(std::atoi(argv[5]));
        const auto start = std::chrono::steady_clock::now();
        const bool ok = tb.openDatabase(def, file, false) && (update ? tb.lockForUpdate() : tb.lockForRead());
        const long long ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        say(ok ? "OK " + std::to_string(ms) : "FAIL " + std::to_string(tb.getLastError()) + " " + std::to_string(ms));
        tb.closeDatabase();
        return ok ? 0 : 1;
    }
    if (cmd == "hang" && argc == 5) {
        if (!tb.openDatabase(def, file, true) || !tb.lockForUpdate()) {
            say("FAIL " + std::to_string(tb.getLastError()));
            return 2;
        }
        const int n = std::atoi(argv[4]);
        for (int i = 0; i < n; ++i) {
            const std::wstring id = L"hang-" + std::to_wstring(i);
            if (!tb.createRec("AAA", id) || !tb.setWsz(1501, id) || !tb.setLong(1200, i) || !tb.saveRec()) {
                say("FAIL " + std::to_string(tb.getLastError()));
                return 2;
            }
        }
        say("WRITTEN");
        for (;;) pause();
    }
    if (cmd == "write" && (argc == 6 || argc == 7)) {
        const char* classCode = argc == 7 ? argv[6] : "AAA";
        if (!tb.openDatabase(def, file, false) || !tb.lockForUpdate() || !tb.createRec(classCode, wide(argv[4])) ||
            !tb.saveRec()) {
            say("FAIL " + std::to_string(tb.getLastError()));
            return 2;
        }
        say("WRITTEN");
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[5])));
        const bool closed = tb.closeDatabase();
        say(closed ? "CLOSED" : "CLOSEFAIL");
        return closed ? 0 : 3;
    }
    if (cmd == "count" && argc == 4) {
        long n = -1;
        if (!tb.openDatabase(def, file, false) || !tb.lockForRead() || !tb.getNmbOfRecs(n)) {
            say("FAIL " + std::to_string(tb.getLastError()));
            return 2;
        }
        say("COUNT " + std::to_string(n));
        return tb.closeDatabase() ? 0 : 3;
    }
    return 64;
}
