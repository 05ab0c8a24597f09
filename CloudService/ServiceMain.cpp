// The local cloud project-settings service.
//   DuvoCloudService [--port N] [--state FILE] [--template FILE] [--user ID:TOKEN]... [--patch-gate PATH]
// Listens on 127.0.0.1 only; port 0 (the default) takes a free port. Prints one
// line "listening on http://127.0.0.1:PORT" when ready, and stops on SIGTERM or SIGINT.
#include <arpa/inet.h>
#include <cpprest/http_listener.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "ChangeSet.h"
#include "CloudRoutes.h"
#include "CloudStore.h"
#include "CloudTables.h"

namespace {

using namespace duvo::cloud;

struct CommandLine {
    int port = 0;
    std::string statePath = ":memory:";
    std::string templatePath;
    ServiceOptions options;
};

constexpr char kUsage[] =
    "usage: DuvoCloudService [--port N] [--state FILE] [--template FILE] [--user ID:TOKEN]... [--patch-gate PATH]\n";

std::optional<CommandLine> ParseCommandLine(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return std::nullopt;
        const std::string argument = argv[++i];
        if (option == "--port") {
            if (argument.empty() || argument.size() > 5 ||
                argument.find_first_not_of("0123456789") != std::string::npos) {
                return std::nullopt;
            }
            line.port = std::stoi(argument);
            if (line.port > 65535) return std::nullopt;
        } else if (option == "--state") {
            line.statePath = argument;
        } else if (option == "--template") {
            line.templatePath = argument;
        } else if (option == "--user") {
            const auto colon = argument.find(':');
            if (colon == 0 || colon == std::string::npos || colon + 1 == argument.size()) return std::nullopt;
            line.options.users.emplace_back(argument.substr(0, colon), argument.substr(colon + 1));
        } else if (option == "--patch-gate") {
            line.options.patchGate = argument;
        } else {
            return std::nullopt;
        }
    }
    return line;
}

// The template file: {table: [rows]}, checked like created rows.
ChangeSet ReadTemplate(const std::string& path) {
    ChangeSet rows;
    if (path.empty()) return rows;
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read the template " + path);
    std::stringstream text;
    text << file.rdbuf();
    const web::json::value tables = web::json::value::parse(text.str());
    if (!tables.is_object()) throw std::runtime_error("the template is not an object of tables");
    for (const auto& [name, tableRows] : tables.as_object()) {
        const TableRule* table = FindTable(name);
        if (table == nullptr) throw std::runtime_error("the template names table " + name);
        if (auto error = ReadRowList(*table, tableRows, ChangeKind::Create, rows)) {
            throw std::runtime_error("template: " + *error);
        }
    }
    return rows;
}

// A port that nothing on 127.0.0.1 listens on just now.
int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

}  // namespace

// The REST library's listener can leave its own connection tasks behind when it
// is closed while a client still holds a connection; those stay out of the leak
// report of sanitizer builds. Leaks of our own allocations are still reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libcpprest.so\n";
}

int main(int argc, char** argv) {
    const std::optional<CommandLine> line = ParseCommandLine(argc, argv);
    if (!line) {
        std::cerr << kUsage;
        return 2;
    }

    // Blocked before any thread starts, so that only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        CloudStore store(line->statePath);
        CloudRoutes routes(store, line->options, ReadTemplate(line->templatePath));

        std::optional<web::http::experimental::listener::http_listener> listener;
        int port = line->port;
        // A free port can be taken by someone else before we listen on it; try another.
        for (int attempt = 0; !listener; ++attempt) {
            const int tryPort = line->port != 0 ? line->port : FreeLoopbackPort();
            listener.emplace("http://127.0.0.1:" + std::to_string(tryPort));
            listener->support([&routes](const web::http::http_request& request) { routes.Handle(request); });
            try {
                listener->open().wait();
                port = tryPort;
            } catch (const std::exception&) {
                listener.reset();
                if (line->port != 0 || attempt >= 10) throw;
            }
        }
        std::cout << "listening on http://127.0.0.1:" << port << std::endl;

        int received = 0;
        sigwait(&stopSignals, &received);
        listener->close().wait();
        std::cout << "stopped" << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "DuvoCloudService: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
