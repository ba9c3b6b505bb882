// fake_board_server.h -- a small HTTP server on 127.0.0.1 for the board's tests and frame
// measurement: each connection answered as told (a whole answer, garbage, an answer held back,
// nothing, a close without a word); every request it saw kept
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Answers each connection as told: a whole answer, garbage, nothing (the connection held open
// until the test ends or `holdMs` passed), the answer only after `holdMs`, or a close without
// a word. Connections are taken one at a time.
struct FakeServer {
  enum Mode { ANSWER, GARBAGE, HANG, CLOSE, SLOW };
  struct Seen {
    std::string method, path, head, body;
  };
  int listener = -1;
  int port = 0;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::mutex lock;
  Mode mode = ANSWER;
  std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
  int holdMs = 3000;
  std::vector<Seen> seen;
  // Whole answers by the start of the request line ("GET /api/v1/runs/"), before `mode`.
  std::vector<std::pair<std::string, std::string>> routes;

  FakeServer() {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, (sockaddr*)&a, sizeof a);
    socklen_t n = sizeof a;
    getsockname(listener, (sockaddr*)&a, &n);
    port = ntohs(a.sin_port);
    listen(listener, 8);
    thread = std::thread([this] { serve(); });
  }
  ~FakeServer() {
    stop = true;
    shutdown(listener, SHUT_RDWR);
    close(listener);
    thread.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
  void reply(int status, const std::string& body, const std::string& headers = "") {
    std::lock_guard<std::mutex> hold(lock);
    mode = ANSWER;
    answer = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\nConnection: close\r\n" + headers + "\r\n" + body;
  }
  void route(const std::string& start, int status, const std::string& body) {
    std::lock_guard<std::mutex> hold(lock);
    routes.emplace_back(start, "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  }
  void behave(Mode m) {
    std::lock_guard<std::mutex> hold(lock);
    mode = m;
  }
  size_t count() {
    std::lock_guard<std::mutex> hold(lock);
    return seen.size();
  }
  Seen last() {
    std::lock_guard<std::mutex> hold(lock);
    return seen.empty() ? Seen() : seen.back();
  }

  void serve() {
    while (!stop) {
      const int c = accept(listener, nullptr, nullptr);
      if (c < 0) continue;
      timeval t{2, 0};
      setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
      std::string in;
      char buffer[4096];
      size_t headEnd = std::string::npos, length = 0;
      for (;;) {
        const ssize_t n = recv(c, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        in.append(buffer, (size_t)n);
        if (headEnd == std::string::npos && (headEnd = in.find("\r\n\r\n")) != std::string::npos) {
          const size_t at = in.find("Content-Length: ");
          if (at != std::string::npos && at < headEnd) length = std::strtoul(in.c_str() + at + 16, nullptr, 10);
        }
        if (headEnd != std::string::npos && in.size() >= headEnd + 4 + length) break;
      }
      Seen s;
      if (headEnd != std::string::npos) {
        s.head = in.substr(0, headEnd);
        s.body = in.substr(headEnd + 4);
        s.method = s.head.substr(0, s.head.find(' '));
        const size_t p = s.head.find(' ') + 1;
        s.path = s.head.substr(p, s.head.find(' ', p) - p);
      }
      Mode m;
      std::string out;
      {
        std::lock_guard<std::mutex> hold(lock);
        seen.push_back(s);
        m = mode;
        out = answer;
        for (const auto& r : routes)
          if (s.head.compare(0, r.first.size(), r.first) == 0) {
            m = ANSWER;
            out = r.second;
          }
      }
      for (int waited = 0; m == SLOW && !stop && waited < holdMs; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (m == ANSWER || m == SLOW) send(c, out.data(), out.size(), MSG_NOSIGNAL);
      if (m == GARBAGE) send(c, "\x01\x02 garbage, no HTTP at all\r\n\r\n", 29, MSG_NOSIGNAL);
      for (int waited = 0; m == HANG && !stop && waited < holdMs; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      close(c);
    }
  }
};

