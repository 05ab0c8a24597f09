#pragma once
// A loopback server in front of the local cloud service: every request is passed
// on and its answer passed back, except where the test's hook steps in.
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"

namespace duvo::test {

// The service's answer to the request; a 502 when the service cannot be reached.
ScriptedResponse ForwardTo(const std::string& serviceUrl, const RecordedRequest& request);

class ServiceProxy {
public:
    explicit ServiceProxy(std::string serviceUrl);
    ~ServiceProxy();
    ServiceProxy(const ServiceProxy&) = delete;
    ServiceProxy& operator=(const ServiceProxy&) = delete;

    std::string BaseUrl() const { return m_server.BaseUrl(); }
    std::wstring WideBaseUrl() const { return m_server.WideBaseUrl(); }

    // Request `number` (1 for the first after Reset) gets `answer` instead of
    // the service's; with afterService the service still gets the request first.
    void FaultAt(int number, ScriptedResponse answer, bool afterService = false);
    // Request `number` kills the process: before it reaches the service, or
    // after the service answered it and before the answer goes back.
    void KillAt(int number, bool afterService, std::atomic<pid_t>* process);
    // Calls done once the service answered request `number`, before the answer goes back.
    void WhenAnswered(int number, std::function<void()> done);
    // Counts from 1 again and drops any fault and call.
    void Reset();
    int Requests() const { return m_count; }
    // The service's answers since Reset whose "code" was not success, each after
    // its request's path: why the service refused.
    std::vector<std::string> Refusals() const;

private:
    ScriptedResponse Answer(const RecordedRequest& request);

    std::string m_serviceUrl;
    std::atomic<int> m_count{0};
    std::atomic<int> m_faultAt{0};
    std::atomic<bool> m_afterService{false};
    std::optional<ScriptedResponse> m_fault;  // written only while no request is served
    std::atomic<pid_t>* m_process = nullptr;
    std::atomic<int> m_callAt{0};
    std::function<void()> m_call;  // written only while no request is served
    mutable std::mutex m_refusalsMutex;
    std::vector<std::string> m_refusals;
    LoopbackHttpServer m_server;
};

}  // namespace duvo::test
