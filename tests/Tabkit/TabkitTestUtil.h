#pragma once
// Shared pieces of the Tabkit tests: a definition file, a temp folder and a
// helper process.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "LockTimeoutGuard.h"
#include "Tabula.h"
#include "TempDir.h"

namespace tabkit_test {

// Field ids of the test definition (class AAA unless said).
enum : short {
    F_BYTE = 1001,
    F_KIND = 1101,  // short in AAA, long in BBB
    F_TYPE = 1104,
    F_DISC = 1181,
    F_LONG = 1200,
    F_FLOAT = 1301,
    F_FLOATS = 1302,
    F_DOUBLE = 1401,
    F_NAME = 1501,
    F_REF = 1502,  // object id of a BBB record
    F_TEXTS = 1607,
    F_ITEMS = 1611,  // 106-byte items
    F_SMALL = 1612,  // 4-byte items
    F_BLOCK = 1617,  // 12-byte block
};

extern const char* const kDefinitionText;

// A temp folder with the test definition file in it.
class Fixture {
public:
    Fixture();
    std::wstring def() const { return m_def; }
    std::wstring file(const std::string& name) const { return m_dir.WFile(name); }
    std::filesystem::path path(const std::string& name) const { return m_dir.File(name); }
    const std::filesystem::path& dir() const { return m_dir.Path(); }
    std::wstring writeDefinition(const std::string& name, const std::string& text) const;

private:
    duvo::test::TempDir m_dir;
    std::wstring m_def;
};

std::string readAll(const std::filesystem::path& p);
void writeAll(const std::filesystem::path& p, const std::string& bytes);
std::string narrow(const std::wstring& w);

// Opens and takes a lock; false when either fails.
bool openLocked(CTabula& tb, const Fixture& fx, const std::wstring& file, bool update, bool create);

using duvo::test::LockTimeoutGuard;

// A child process running the helper program; its standard output is read
// line by line, its standard input is ours to write.
class Helper {
public:
    explicit Helper(const std::vector<std::string>& args);
    ~Helper();
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    // Next output line, or "" when none came within the time.
    std::string line(std::chrono::milliseconds wait = std::chrono::seconds(20));
    void send(const std::string& line);  // one line to the helper's standard input
    int wait();                          // exit status (or 128 + signal)
    void kill9();
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_in = -1;
    std::string m_buffer;
    bool m_reaped = false;
    int m_status = -1;
};

long long msSince(std::chrono::steady_clock::time_point t);

}  // namespace tabkit_test
