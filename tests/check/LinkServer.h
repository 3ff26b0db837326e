// The test's own web server (link_server.py) on 127.0.0.1 and a free port, started for a test and
// ended with it; and a port on which nothing listens.
#pragma once

#include <curl/curl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare this; it hands the test's environment on to the
// server.
extern char** environ;

namespace velmora::testing {

// What reached the server since it started or was last reset.
struct ServerStats {
    // A count since the last reset, filled from the "requests=" line.
    int requests = 0;
    int maxInFlight = 0;
    std::vector<std::string> log;  // "METHOD PATH SECONDS" per request, in order of arrival
};

class LinkServer {
public:
    // Starts the script with its standard output on a pipe and waits until it prints its port as
    // the first thing there. Once the constructor returns, the port is known and Url() can be
    // used.
    LinkServer() {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        // argv takes writable char pointers, hence strings of our own instead of literals.
        std::string python = "python3";
        std::string script = VELMORA_SOURCE_DIR "/tests/check/link_server.py";
        char* argv[] = {python.data(), script.data(), nullptr};
        // Returns an error number instead of setting errno; zero means the child was started.
        const int spawned = posix_spawnp(&m_pid, "python3", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write end: while it stayed open, a child that died without
        // printing would never give end of file, and the read below would hang.
        close(pipeEnds[1]);
        if (spawned != 0) {
            close(pipeEnds[0]);
            throw std::runtime_error("cannot start python3");
        }
        FILE* output = fdopen(pipeEnds[0], "r");
        if (output == nullptr || std::fscanf(output, "%d", &m_port) != 1) {
            throw std::runtime_error("the test server gave no port");
        }
        std::fclose(output);
    }
    ~LinkServer() {
        // Waiting after the signal reaps the child, so no zombie is left and the server is gone
        // when the test ends.
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    // A copy would signal and wait for the same process a second time.
    LinkServer(const LinkServer&) = delete;
    LinkServer& operator=(const LinkServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

    // Reads the "/stats" text line by line: "requests=8" gives 8 from position 9 on,
    // "max_in_flight=3" gives 3 from position 14 on, and any other line that is not empty is a log
    // entry.
    ServerStats Stats() const {
        ServerStats stats;
        std::istringstream lines(Fetch("/stats"));
        std::string line;
        while (std::getline(lines, line)) {
            if (line.starts_with("requests=")) {
                stats.requests = std::stoi(line.substr(9));
            } else if (line.starts_with("max_in_flight=")) {
                stats.maxInFlight = std::stoi(line.substr(14));
            } else if (!line.empty()) {
                stats.log.push_back(line);
            }
        }
        return stats;
    }
    void Reset() const { Fetch("/reset"); }

private:
    // libcurl may call this several times for one body, so it appends. Returning anything but the
    // full byte count would make libcurl abort the transfer.
    static size_t Append(char* data, size_t size, size_t count, void* out) {
        static_cast<std::string*>(out)->append(data, size * count);
        return size * count;
    }

    std::string Fetch(const std::string& path) const {
        std::string body;
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, Url(path).c_str());
        // Keeps proxy settings in the environment from diverting requests meant for the loopback
        // server.
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, 10L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &LinkServer::Append);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        const CURLcode result = curl_easy_perform(easy);
        curl_easy_cleanup(easy);
        // Only a failed transfer throws; an HTTP error status still counts as an answer, as
        // CURLOPT_FAILONERROR is not set.
        if (result != CURLE_OK) {
            throw std::runtime_error("the test server does not answer");
        }
        return body;
    }

    pid_t m_pid = -1;
    int m_port = 0;
};

// A loopback port that refuses connections: bound, and closed again without listening.
inline int RefusingPort() {
    // The port stays zero in the address, so the system picks a free one at bind and getsockname
    // reads it back.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

}  // namespace velmora::testing
