/*
 * Gives the Tabkit tests a definition file on disk, raw file access, a shortcut for opening under
 * a lock, and a child process to compete with for locks. Helper joins the child's standard input
 * and output to two pipes: send() writes to one, line() reads the other through a buffer. wait()
 * reaps the child once and remembers its status, and the destructor kills a child not yet reaped,
 * so a failing test leaves none running.
 */
#include "TabkitTestUtil.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tabkit_test {

// The numbers must match the F_ constants in the header. Field 1101 is short in AAA but long in
// BBB, so one id can be tried with two types.
const char* const kDefinitionText = R"(# Test definition of the Tabkit tests.
class AAA   # main test class
field 1001 byte      Flag
field 1101 short     Kind
field 1104 short     Object type
field 1181 short     Discipline
field 1200 long      Count
field 1301 float     Width
field 1302 floatarray Values
field 1401 double    Created
field 1501 text      Name
field 1502 text      Reference
field 1607 textarray Names
field 1611 items 106 Fittings
field 1612 items 4   Small items
field 1617 block 12  Time point

class BBB
field 1501 text  Name
field 1101 long  Kind as long

class 000
field 1200 long  LocalVersion
field 1617 block 12 LastUpdateTimePoint
)";

Fixture::Fixture() {
    m_def = writeDefinition("test.ddt", kDefinitionText);
}

std::wstring Fixture::writeDefinition(const std::string& name, const std::string& text) const {
    writeAll(m_dir.File(name), text);
    return m_dir.WFile(name);
}

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Keeps the low byte of each character, which is enough for the plain ASCII paths and ids used
// here.
std::string narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w) s.push_back(static_cast<char>(c));
    return s;
}

// When the lock is refused the database is closed again, so a false result leaves no session open.
bool openLocked(CTabula& tb, const Fixture& fx, const std::wstring& file, bool update, bool create) {
    if (!tb.openDatabase(fx.def(), file, create)) return false;
    const bool locked = update ? tb.lockForUpdate() : tb.lockForRead();
    if (!locked) {
        const int e = tb.getLastError();
        tb.closeDatabase();
        (void)e;
        return false;
    }
    return true;
}

Helper::Helper(const std::vector<std::string>& args) {
    ::signal(SIGPIPE, SIG_IGN);  // a helper that died must not take the test with it
    int fds[2];
    int ins[2];
    if (pipe(fds) != 0 || pipe(ins) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> all;
    all.push_back(TABKIT_HELPER);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into the strings of all, which must not change until execv has run.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid < 0) throw std::runtime_error("fork failed");
    // The child drops its spare pipe ends after dup2. If it kept the write end of its own input,
    // it would never see end of input when the parent closes.
    if (m_pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(ins[0], STDIN_FILENO);
        close(fds[0]);
        close(fds[1]);
        close(ins[0]);
        close(ins[1]);
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit skips the exit handlers and buffers inherited from
        // the test, and wait() then returns 127.
        _exit(127);
    }
    // Without this close, reading would never report end of output after the helper exits.
    close(fds[1]);
    close(ins[0]);
    m_out = fds[0];
    m_in = ins[1];
}

void Helper::send(const std::string& text) {
    const std::string l = text + "\n";
    // A failed write closes the pipe, and later sends do nothing.
    if (m_in >= 0 && write(m_in, l.data(), l.size()) < 0) {
        close(m_in);
        m_in = -1;
    }
}

Helper::~Helper() {
    if (m_in >= 0) close(m_in);
    m_in = -1;
    if (!m_reaped && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        wait();
    }
    if (m_out >= 0) close(m_out);
    if (m_in >= 0) close(m_in);
}

// With "OPENED\nDO" buffered, this returns "OPENED" and keeps "DO" for the next call. The deadline
// covers the whole call, however many reads it takes.
std::string Helper::line(std::chrono::milliseconds waitFor) {
    const auto until = std::chrono::steady_clock::now() + waitFor;
    for (;;) {
        const std::size_t nl = m_buffer.find('\n');
        if (nl != std::string::npos) {
            std::string l = m_buffer.substr(0, nl);
            m_buffer.erase(0, nl + 1);
            return l;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return "";
        pollfd p{m_out, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[256];
        const ssize_t n = read(m_out, buf, sizeof buf);
        // End of output also gives "", and an unfinished line stays in the buffer.
        if (n <= 0) return "";
        m_buffer.append(buf, static_cast<std::size_t>(n));
    }
}

// Repeated calls return the stored status; a helper killed by SIGKILL gives 128 + 9 = 137.
int Helper::wait() {
    if (!m_reaped) {
        int st = 0;
        while (waitpid(m_pid, &st, 0) < 0 && errno == EINTR) {
        }
        m_reaped = true;
        m_status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    return m_status;
}

void Helper::kill9() {
    ::kill(m_pid, SIGKILL);
    wait();
}

long long msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace tabkit_test
