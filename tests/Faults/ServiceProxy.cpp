/*
 * Relays HTTP requests to a real service and counts them, so that a test can spoil one picked by
 * its number. Reset comes first, then FaultAt, KillAt or WhenAnswered, because Reset clears the
 * chosen numbers. Answer compares its count with them and gives the fault either instead of
 * forwarding or after the service has done its work.
 */
#include "ServiceProxy.h"

#include <signal.h>

#include <cpprest/http_client.h>

namespace duvo::test {

ScriptedResponse ForwardTo(const std::string& serviceUrl, const RecordedRequest& request) {
    try {
        web::http::client::http_client service(serviceUrl);
        web::http::http_request forwarded(request.method);
        forwarded.set_request_uri(request.target);
        for (const auto& [name, value] : request.headers) {
            if (name == "Host" || name == "Content-Length" || name == "Connection") continue;
            forwarded.headers().add(name, value);
        }
        forwarded.set_body(request.body);
        const web::http::http_response answer = service.request(forwarded).get();
        ScriptedResponse response;
        response.status = answer.status_code();
        // True ignores the content type, so an answer not marked as text is still read.
        response.body = answer.extract_utf8string(true).get();
        return response;
    } catch (const std::exception&) {
        return ScriptedResponse::Text("text/plain", "proxy failed", 502);
    }
}

ServiceProxy::ServiceProxy(std::string serviceUrl) : m_serviceUrl(std::move(serviceUrl)) {
    m_server.Handle([this](const RecordedRequest& request) { return Answer(request); });
}

ServiceProxy::~ServiceProxy() {
    m_server.Handle({});
}

void ServiceProxy::FaultAt(int number, ScriptedResponse answer, bool afterService) {
    m_fault = std::move(answer);
    m_process = nullptr;
    m_afterService = afterService;
    // Stored last: a request that matches this number finds the fault already in place.
    m_faultAt = number;
}

void ServiceProxy::KillAt(int number, bool afterService, std::atomic<pid_t>* process) {
    m_fault = ScriptedResponse::Dropped();
    m_process = process;
    m_afterService = afterService;
    m_faultAt = number;
}

void ServiceProxy::WhenAnswered(int number, std::function<void()> done) {
    m_call = std::move(done);
    m_callAt = number;
}

void ServiceProxy::Reset() {
    // Counting starts at 1, so 0 matches no request and a leftover fault or callback stays idle.
    m_callAt = 0;
    m_faultAt = 0;
    m_count = 0;
    std::lock_guard lock(m_refusalsMutex);
    m_refusals.clear();
}

std::vector<std::string> ServiceProxy::Refusals() const {
    std::lock_guard lock(m_refusalsMutex);
    return m_refusals;
}

ScriptedResponse ServiceProxy::Answer(const RecordedRequest& request) {
    const int number = ++m_count;
    const bool faulted = number == m_faultAt.load();
    const auto fault = [this] {
        // kill with 0 or a negative pid would signal whole process groups.
        if (m_process && *m_process > 0) ::kill(*m_process, SIGKILL);
        return *m_fault;
    };
    if (faulted && !m_afterService) return fault();
    ScriptedResponse answer = ForwardTo(m_serviceUrl, request);
    // A plain text search: {"code":10000} without quotes counts as a refusal, an answer without
    // "code" does not.
    if (answer.body.find("\"code\"") != std::string::npos && answer.body.find("\"10000\"") == std::string::npos) {
        std::lock_guard lock(m_refusalsMutex);
        m_refusals.push_back(request.target + " " + answer.body);
    }
    // Runs while the client still waits for its answer.
    if (number == m_callAt.load() && m_call) m_call();
    if (faulted) return fault();
    return answer;
}

}  // namespace duvo::test
