/*
 * Serves scripted HTTP answers on the loopback address and records what clients send. One thread
 * accepts connections and starts a worker for each, which reads one request, picks the answer,
 * records the request, sends the answer and closes. Tests and workers share the script and the
 * recorded requests under m_mutex, and m_changed wakes those waiting for a request or for the
 * stop. Threads poll in short slices so that the destructor can end and join them.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include <gtest/gtest.h>

#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

// The longest a thread stays in one poll before it looks at the stop flag again, so it also bounds
// how long an idle thread delays the destructor.
constexpr std::chrono::milliseconds kSlice{50};
// A client that stays silent this long is dropped.
constexpr std::chrono::seconds kIdleLimit{5};
// 1,048,576 bytes. The limit applies while the blank line that ends the headers is still missing;
// the body is not measured against it.
constexpr std::size_t kMaxHeaderBytes = 1 << 20;

// The parameter is an unsigned char because tolower is undefined for negative values, which a
// plain char can hold.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

const char* ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

void CloseSocket(int socket) {
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

}  // namespace

// Ignores case and returns the first match. A header that is present but empty gives an empty
// string, an absent one nullopt.
std::optional<std::string> RecordedRequest::Header(const std::string& name) const {
    const std::string wanted = Lower(name);
    for (const auto& [key, value] : headers)
        if (Lower(key) == wanted) return value;
    return std::nullopt;
}

// "/a?b=1" gives "/a"; without a question mark find returns npos and the whole target is kept.
std::string RecordedRequest::Path() const {
    return target.substr(0, target.find('?'));
}

ScriptedResponse ScriptedResponse::Json(std::string body, int status) {
    ScriptedResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

ScriptedResponse ScriptedResponse::Text(std::string contentType, std::string body, int status) {
    ScriptedResponse response;
    response.status = status;
    response.contentType = std::move(contentType);
    response.body = std::move(body);
    return response;
}

// The connection closes without a single byte of answer, but the request is still read and
// recorded.
ScriptedResponse ScriptedResponse::Dropped() {
    ScriptedResponse response;
    response.dropConnection = true;
    return response;
}

// Works on a copy, so the original answer stays usable and calls can be chained, as in
// Json("{}").Delayed(wait).CutAfter(1).
ScriptedResponse ScriptedResponse::Delayed(std::chrono::milliseconds wait) const {
    ScriptedResponse response = *this;
    response.delay = wait;
    return response;
}

// Only the bytes sent are cut, not the announced length: a body of 10 bytes with CutAfter(4) says
// Content-Length 10 and delivers 4. A cut beyond the body sends all of it.
ScriptedResponse ScriptedResponse::CutAfter(std::size_t bodyBytes) const {
    ScriptedResponse response = *this;
    response.cutAfter = bodyBytes;
    return response;
}

LoopbackHttpServer::LoopbackHttpServer() {
    m_listenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenSocket < 0) {
        ADD_FAILURE() << "loopback server: no socket, errno " << errno;
        return;
    }
    const int yes = 1;
    ::setsockopt(m_listenSocket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so servers running side by side don't collide;
    // getsockname then tells which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(m_listenSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenSocket, 16) != 0 ||
        ::getsockname(m_listenSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "loopback server: cannot listen, errno " << errno;
        ::close(m_listenSocket);
        m_listenSocket = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    // Started last, because the loop uses the listening socket at once. After a failed setup no
    // thread exists, which the destructor allows for.
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    {
        // Setting the flag under the mutex keeps a worker from missing the wake-up between its
        // check of the flag and its wait in Pause.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    // The acceptor must end before its socket is closed, or it could poll a descriptor that is no
    // longer its own. The joins run without the mutex, since workers need it to finish.
    if (m_acceptor.joinable()) m_acceptor.join();
    if (m_listenSocket >= 0) ::close(m_listenSocket);
    // The acceptor is gone, so the worker list no longer grows.
    for (auto& worker : m_workers)
        if (worker.joinable()) worker.join();
}

std::string LoopbackHttpServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::wstring LoopbackHttpServer::WideBaseUrl() const {
    return tesk::StringUtil::FromUtf8(BaseUrl());
}

// Each queued answer is used once, in the order added, by requests that neither a handler nor a
// path answer takes.
void LoopbackHttpServer::Enqueue(ScriptedResponse response) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(response));
}

// A path answer is reused for every match, and a second call for the same path replaces it. The
// path must not contain a query, as it is compared with Path().
void LoopbackHttpServer::AnswerPath(const std::string& path, ScriptedResponse response) {
    std::lock_guard lock(m_mutex);
    m_byPath[path] = std::move(response);
}

std::vector<RecordedRequest> LoopbackHttpServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t LoopbackHttpServer::RequestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

// Counts the requests recorded since the last clear and returns at once when there are already
// enough; false means the time ran out.
bool LoopbackHttpServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

void LoopbackHttpServer::ClearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void LoopbackHttpServer::Pause(std::chrono::milliseconds wait) {
    std::unique_lock lock(m_mutex);
    // The wait releases the mutex, so other workers go on meanwhile. The condition runs with the
    // mutex held, so Stopping() must not lock it.
    m_changed.wait_for(lock, wait, [this] { return Stopping(); });
}

// An empty function removes the handler and brings the path and queue answers back into use.
void LoopbackHttpServer::Handle(std::function<ScriptedResponse(const RecordedRequest&)> handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

ScriptedResponse LoopbackHttpServer::NextResponse(const RecordedRequest& request) {
    std::function<ScriptedResponse(const RecordedRequest&)> handler;
    {
        std::lock_guard lock(m_mutex);
        handler = m_handler;
    }
    // The handler runs without the mutex, so it can call Requests(), Enqueue() or Pause() without
    // deadlock. Several workers may be inside it at the same time.
    if (handler) return handler(request);
    std::lock_guard lock(m_mutex);
    if (auto found = m_byPath.find(request.Path()); found != m_byPath.end()) return found->second;
    if (!m_queue.empty()) {
        ScriptedResponse next = std::move(m_queue.front());
        m_queue.pop_front();
        return next;
    }
    return ScriptedResponse::Text("text/plain", "not scripted", 404);
}

void LoopbackHttpServer::AcceptLoop() {
    while (!Stopping()) {
        pollfd ready{m_listenSocket, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(kSlice.count())) <= 0) continue;
        const int socket = ::accept4(m_listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) continue;
        std::lock_guard lock(m_mutex);
        // With a thread per connection, a delayed answer doesn't hold up other clients.
        m_workers.emplace_back([this, socket] { Serve(socket); });
    }
}

void LoopbackHttpServer::Serve(int socket) {
    std::string received;
    // Fixed once for the whole request, headers and body together; arriving bytes don't extend it.
    const auto deadline = std::chrono::steady_clock::now() + kIdleLimit;
    // Reads more bytes; false on end of stream, stop, time-out or error.
    auto readMore = [&]() {
        while (!Stopping() && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{socket, POLLIN, 0};
            const int polled = ::poll(&ready, 1, static_cast<int>(kSlice.count()));
            if (polled < 0 && errno != EINTR) return false;
            if (polled <= 0) continue;
            char chunk[4096];
            const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
            if (got <= 0) return false;
            received.append(chunk, static_cast<std::size_t>(got));
            return true;
        }
        return false;
    };

    std::size_t headerEnd;
    // The whole buffer is searched again after each read, because the blank line may arrive split
    // over two chunks.
    while ((headerEnd = received.find("\r\n\r\n")) == std::string::npos) {
        if (received.size() > kMaxHeaderBytes || !readMore()) {
            CloseSocket(socket);
            return;
        }
    }

    RecordedRequest request;
    std::size_t lineStart = 0;
    std::size_t lineEnd = received.find("\r\n");
    {
        const std::string requestLine = received.substr(0, lineEnd);
        const auto firstSpace = requestLine.find(' ');
        const auto lastSpace = requestLine.rfind(' ');
        // "GET /a?x=1 HTTP/1.1" splits at its first and last space into method "GET" and target
        // "/a?x=1". With fewer than two spaces the connection is closed and nothing is recorded.
        if (firstSpace == std::string::npos || lastSpace == firstSpace) {
            CloseSocket(socket);
            return;
        }
        request.method = requestLine.substr(0, firstSpace);
        request.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    }
    std::size_t contentLength = 0;
    // The last header line ends exactly at headerEnd, which stops the loop; a request without
    // headers starts there and skips it.
    while (lineEnd < headerEnd) {
        lineStart = lineEnd + 2;
        lineEnd = received.find("\r\n", lineStart);
        const std::string line = received.substr(lineStart, lineEnd - lineStart);
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        std::string value = Trim(line.substr(colon + 1));
        if (Lower(name) == "content-length") contentLength = std::strtoull(value.c_str(), nullptr, 10);
        request.headers.emplace_back(std::move(name), std::move(value));
    }
    const std::size_t bodyStart = headerEnd + 4;
    // Part of the body may have come with the headers, so only the rest is awaited. Without a
    // Content-Length the body is empty.
    while (received.size() < bodyStart + contentLength) {
        if (!readMore()) {
            CloseSocket(socket);
            return;
        }
    }
    request.body = received.substr(bodyStart, contentLength);

    // The answer is chosen before the request is recorded. A test woken by WaitForRequests can
    // therefore change the script without affecting this request, and a handler doesn't find its
    // own request in Requests().
    const ScriptedResponse response = NextResponse(request);
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
    }
    m_changed.notify_all();

    // The delay follows the recording, so a test can see the request while its client is still
    // waiting.
    if (response.delay.count() > 0) Pause(response.delay);
    if (response.dropConnection || Stopping()) {
        CloseSocket(socket);
        return;
    }

    std::string answer = "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonPhrase(response.status) + "\r\n";
    if (!response.contentType.empty()) answer += "Content-Type: " + response.contentType + "\r\n";
    answer += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    answer += "Connection: close\r\n\r\n";
    answer += response.cutAfter ? response.body.substr(0, *response.cutAfter) : response.body;

    std::size_t sent = 0;
    const auto sendDeadline = std::chrono::steady_clock::now() + kIdleLimit;
    while (sent < answer.size() && !Stopping() && std::chrono::steady_clock::now() < sendDeadline) {
        pollfd ready{socket, POLLOUT, 0};
        if (::poll(&ready, 1, static_cast<int>(kSlice.count())) <= 0) continue;
        // MSG_NOSIGNAL turns a client that has gone away into an error instead of a SIGPIPE that
        // would end the test process. A send may take only part of the data, so the loop continues
        // from sent.
        const ssize_t put = ::send(socket, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) break;
        sent += static_cast<std::size_t>(put);
    }
    // Let the client read to the end before the socket goes away.
    ::shutdown(socket, SHUT_WR);
    char drain[256];
    // Closing a socket with unread input can reset the connection and cost the client the end of
    // the answer. Leftover bytes are therefore discarded until the client closes, for one second
    // at most.
    const auto drainDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!Stopping() && std::chrono::steady_clock::now() < drainDeadline) {
        pollfd ready{socket, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(kSlice.count())) <= 0) continue;
        if (::recv(socket, drain, sizeof drain, 0) <= 0) break;
    }
    ::close(socket);
}

}  // namespace duvo::test
