#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: it records every request as it
// arrived and answers as the test scripted. One request per connection (it
// answers with "Connection: close"). Every wait is bounded; the destructor stops it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace duvo::test {

struct RecordedRequest {
    std::string method;
    std::string target;                                        // as sent, still percent-encoded
    std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
    std::string body;

    // The first header of that name (any letter case); nullopt when absent.
    std::optional<std::string> Header(const std::string& name) const;
    // The target without its query.
    std::string Path() const;
};

struct ScriptedResponse {
    int status = 200;
    std::string contentType = "application/json";  // empty: no Content-Type header
    std::string body;
    std::chrono::milliseconds delay{0};  // wait this long before answering
    bool dropConnection = false;         // close without answering
    // Close after this many bytes of the body, its full length announced: an
    // answer dropped half way.
    std::optional<std::size_t> cutAfter;

    static ScriptedResponse Json(std::string body, int status = 200);
    static ScriptedResponse Text(std::string contentType, std::string body, int status = 200);
    static ScriptedResponse Dropped();
    ScriptedResponse Delayed(std::chrono::milliseconds wait) const;
    ScriptedResponse CutAfter(std::size_t bodyBytes) const;
};

class LoopbackHttpServer {
public:
    // Listens on 127.0.0.1 on a free port and serves at once.
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return m_port; }
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>"
    std::wstring WideBaseUrl() const;

    // Answers for the coming requests, one each, in order.
    void Enqueue(ScriptedResponse response);
    // The answer to every request whose path equals `path` (percent-encoded, no query);
    // wins over the queue. Without either, a request gets 404.
    void AnswerPath(const std::string& path, ScriptedResponse response);

    // Answers every request through the handler (run on the serving thread);
    // wins over paths and queue. An empty handler removes it.
    void Handle(std::function<ScriptedResponse(const RecordedRequest&)> handler);

    std::vector<RecordedRequest> Requests() const;
    std::size_t RequestCount() const;
    // Waits until at least `count` requests have arrived or the time is up.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    void ClearRequests();

private:
    void AcceptLoop();
    void Serve(int socket);
    ScriptedResponse NextResponse(const RecordedRequest& request);
    bool Stopping() const { return m_stopping.load(); }
    // Sleeps up to `wait`, but wakes when the server stops.
    void Pause(std::chrono::milliseconds wait);

    int m_listenSocket = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<RecordedRequest> m_requests;
    std::deque<ScriptedResponse> m_queue;
    std::map<std::string, ScriptedResponse> m_byPath;
    std::function<ScriptedResponse(const RecordedRequest&)> m_handler;
    std::vector<std::thread> m_workers;

    std::thread m_acceptor;
};

}  // namespace duvo::test
