/*
 * Accepts loopback connections on one thread and gives each a thread of its own, which reads a
 * single request, asks the handler for a response and sends, stalls, cuts or resets it as the
 * response's flags say. Waits for input run in short slices, so that setting stop_ ends them soon
 * and the destructor can join the threads. mutex_ guards the recorded requests, both counters and
 * the thread list; the handler and waitUntil's predicate run without it, so they may call the
 * locking getters.
 */
#include "engine/resources/tests/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace qor::testing {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Waits up to `ms` for input; false when the server stops first.
bool waitReadable(int fd, const std::atomic<bool>& stop, int ms) {
  // Sliced so that a stop is noticed in between; the time rounds up to whole slices, so 50 means
  // up to 60 ms. A hang-up also counts as readable, and the caller's recv then reports it.
  for (int waited = 0; waited < ms && !stop; waited += 20) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, 20) > 0) return true;
  }
  return false;
}

void sendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would end the test process. One send may take only part of the data, hence the loop.
    const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
}

}  // namespace

std::vector<std::string> TestHttpRequest::headerValues(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers) {
    if (sameName(key, name)) values.push_back(value);
  }
  return values;
}

TestHttpServer::TestHttpServer(Handler handler) : handler_(std::move(handler)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("socket");
  int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below.
  address.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 16) != 0) {
    ::close(listenFd_);
    throw std::runtime_error("bind/listen");
  }
  socklen_t length = sizeof address;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last: the loop uses the listening socket at once, and a constructor that throws must
  // leave no running thread behind.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
  stop_ = true;
  // The acceptor goes first, so that no connection thread is added after the swap. The joins
  // happen outside the lock, since serve may still need mutex_ to finish.
  acceptor_.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(connections_);
  }
  for (auto& thread : threads) thread.join();
  ::close(listenFd_);
}

std::string TestHttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<TestHttpRequest> TestHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int TestHttpServer::acceptedConnections() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

int TestHttpServer::clientDisconnects() const {
  std::lock_guard lock(mutex_);
  return disconnects_;
}

bool TestHttpServer::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // Called without the lock, as the getters take it. The wait is capped at 20 ms, so a change
    // that sends no notification, such as a newly accepted connection, is seen too.
    if (done()) return true;
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(20));
  }
  return done();
}

void TestHttpServer::notify() { changed_.notify_all(); }

void TestHttpServer::acceptLoop() {
  while (!stop_) {
    if (!waitReadable(listenFd_, stop_, 50)) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    ++accepted_;
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

void TestHttpServer::serve(int fd) {
  std::string input;
  char chunk[4096];
  std::size_t headerEnd = std::string::npos;
  while ((headerEnd = input.find("\r\n\r\n")) == std::string::npos) {
    if (!waitReadable(fd, stop_, 5000)) break;
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) break;
    input.append(chunk, static_cast<std::size_t>(got));
    // Not HTTP (a TLS handshake, say): hang up at once.
    if (std::isupper(static_cast<unsigned char>(input[0])) == 0) break;
  }
  if (headerEnd == std::string::npos) {
    ::close(fd);
    return;
  }
  TestHttpRequest request;
  std::size_t lineStart = 0;
  bool first = true;
  while (lineStart < headerEnd) {
    std::size_t lineEnd = input.find("\r\n", lineStart);
    const std::string line = input.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 2;
    if (first) {
      first = false;
      const auto space1 = line.find(' ');
      const auto space2 = line.find(' ', space1 + 1);
      request.method = line.substr(0, space1);
      // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4
      // on, "/a".
      request.target = line.substr(space1 + 1, space2 - space1 - 1);
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    request.headers.emplace_back(line.substr(0, colon), value);
  }
  std::string body = input.substr(headerEnd + 4);
  // Part of the body may have arrived with the headers, so only the rest is read. Without a
  // Content-Length nothing more is awaited.
  std::size_t expected = 0;
  if (auto lengths = request.headerValues("Content-Length"); !lengths.empty()) expected = std::stoul(lengths[0]);
  while (body.size() < expected && waitReadable(fd, stop_, 5000)) {
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) break;
    body.append(chunk, static_cast<std::size_t>(got));
  }
  request.body = body;

  TestHttpResponse response = handler_(request);
  {
    // Recorded after the handler but before anything is sent, so a client that has its answer
    // finds its request in requests().
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  notify();

  if (response.reset) {
    // Lingering for zero seconds makes close drop the connection with a reset rather than end it
    // in order.
    const linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
    return;
  }
  if (!response.stall) {
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " Status\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    // The whole body's size is announced even when less is sent: with 100 bytes and a trickle of
    // 10, the client is left 90 short.
    if (!response.omitLength) head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    sendAll(fd, head);
    if (response.stallAfterHeaders || response.cutShort) {
      sendAll(fd, std::string_view(response.body).substr(0, response.trickle));
    } else if (request.method != "HEAD") {
      sendAll(fd, response.body);
    }
  }
  if (response.stall || response.stallAfterHeaders) {
    // Hold the connection until the client closes it or the server stops.
    while (!stop_) {
      pollfd entry{fd, POLLIN, 0};
      if (::poll(&entry, 1, 20) > 0) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        // Bytes the client still sends are dropped; its close or an error counts as a disconnect,
        // the server's own stop does not.
        if (got <= 0) {
          {
            std::lock_guard lock(mutex_);
            ++disconnects_;
          }
          notify();
          break;
        }
      }
    }
  } else {
    ::shutdown(fd, SHUT_WR);
    // Let the client read everything before the socket goes away.
    waitReadable(fd, stop_, 1000);
  }
  ::close(fd);
}

}  // namespace qor::testing
