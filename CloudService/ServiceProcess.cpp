/*
 * Runs the service as a child process and learns its port from the line it prints when ready.
 * Start forks, executes the program with port 0 and reads its output through a pipe until that
 * line is complete or time runs out. Stop and Kill send a signal and leave the reaping to
 * WaitForExit. They share m_pid and m_output, which go back to -1 once the child has been reaped.
 */
#include "ServiceProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace duvo::cloud {
namespace {

constexpr char kReadyPrefix[] = "listening on http://127.0.0.1:";

}  // namespace

ServiceProcess::ServiceProcess(std::string program, std::vector<std::string> arguments)
    : m_program(std::move(program)), m_arguments(std::move(arguments)) {}

ServiceProcess::~ServiceProcess() {
    // Asks for an orderly stop first and allows it 30 seconds.
    if (Running() && !Stop(std::chrono::seconds(30))) Kill();
}

bool ServiceProcess::Start(std::chrono::milliseconds timeOut) {
    if (Running()) return false;
    int pipeEnds[2];
    // Both ends close on exec; the copy dup2 makes does not inherit the flag, so the program keeps
    // only its standard output.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;

    std::vector<std::string> words = {m_program, "--port", "0"};
    words.insert(words.end(), m_arguments.begin(), m_arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // fork and exec rather than posix_spawn: only the child can ask to be stopped
    // when its starter dies, so a killed demo or test leaves no service behind.
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would come; the changed parent id
        // reveals that.
        if (getppid() != parent) _exit(127);
        execv(m_program.c_str(), argv.data());
        _exit(127);
    }
    // Without this the read below would never see the end of output when the child exits early.
    close(pipeEnds[1]);
    m_output = pipeEnds[0];
    if (m_pid < 0) {
        m_pid = -1;
        close(m_output);
        m_output = -1;
        return false;
    }

    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeOut;
    // The line may arrive in pieces, so reading goes on until a newline.
    while (line.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{m_output, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[256];
        const ssize_t count = read(m_output, buffer, sizeof(buffer));
        if (count <= 0) break;
        line.append(buffer, static_cast<size_t>(count));
    }
    const auto start = line.find(kReadyPrefix);
    if (start == std::string::npos) {
        Kill();
        return false;
    }
    // sizeof counts the closing zero, so minus 1 lands on the first digit; stoi stops at the
    // newline.
    m_port = std::stoi(line.substr(start + sizeof(kReadyPrefix) - 1));
    return true;
}

std::optional<int> ServiceProcess::WaitForExit(std::chrono::milliseconds timeOut) {
    const auto deadline = std::chrono::steady_clock::now() + timeOut;
    while (true) {
        int status = 0;
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_pid = -1;
            close(m_output);
            m_output = -1;
            // A child ended by a signal gives nullopt, as a timeout does, but here m_pid is
            // already -1.
            return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
        }
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<int> ServiceProcess::Stop(std::chrono::milliseconds timeOut, int stopSignal) {
    if (!Running()) return std::nullopt;
    kill(m_pid, stopSignal);
    const std::optional<int> status = WaitForExit(timeOut);
    // Still running means the wait timed out; the caller then gets nullopt although the child is
    // killed.
    if (Running()) Kill();
    return status;
}

void ServiceProcess::Kill() {
    if (!Running()) return;
    kill(m_pid, SIGKILL);
    WaitForExit(std::chrono::seconds(30));
    m_pid = -1;
}

std::string ServiceProcess::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::wstring ServiceProcess::WideBaseUrl() const {
    const std::string url = BaseUrl();
    return std::wstring(url.begin(), url.end());
}

}  // namespace duvo::cloud
