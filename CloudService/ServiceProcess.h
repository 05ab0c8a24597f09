#pragma once
// The local cloud service (DuvoCloudService) run as a child process on a free port
// of 127.0.0.1, for the sample host's demo and for tests. Start-up and shutdown are
// bounded; the destructor stops a service still running (SIGTERM, then SIGKILL), and
// a service whose starter dies without stopping it gets SIGTERM from the system.
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace duvo::cloud {

class ServiceProcess {
public:
    // `program`: the service binary; `arguments` follow it (the port is always 0).
    ServiceProcess(std::string program, std::vector<std::string> arguments);
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // Starts the service and waits for its "listening on" line; false when it
    // did not come within the time or the service ended first.
    bool Start(std::chrono::milliseconds timeOut = std::chrono::seconds(60));
    // Sends the signal (SIGTERM by default) and waits; the exit status, or nullopt
    // when it had to be killed.
    std::optional<int> Stop(std::chrono::milliseconds timeOut = std::chrono::seconds(60), int stopSignal = SIGTERM);
    void Kill();

    bool Running() const { return m_pid > 0; }
    int Port() const { return m_port; }
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>"
    std::wstring WideBaseUrl() const;

private:
    std::optional<int> WaitForExit(std::chrono::milliseconds timeOut);

    std::string m_program;
    std::vector<std::string> m_arguments;
    pid_t m_pid = -1;
    int m_output = -1;
    int m_port = 0;
};

}  // namespace duvo::cloud
