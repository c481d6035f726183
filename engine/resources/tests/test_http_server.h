// A tiny HTTP/1.1 server on 127.0.0.1 for offline tests: one thread accepts,
// one thread per connection answers through a handler, and every connection
// is closed after its response.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace qor::testing {

struct TestHttpRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Values of every header of that name (compared case-insensitively).
  std::vector<std::string> headerValues(std::string_view name) const;
};

struct TestHttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // No Content-Length: the body ends when the connection closes.
  bool omitLength = false;
  // Send nothing and hold the connection until the client or the server
  // closes it.
  bool stall = false;
  // Send the headers and the first `trickle` bytes of the body, then stall.
  bool stallAfterHeaders = false;
  std::size_t trickle = 0;
  // Send the headers and the first `trickle` bytes of the body, then close.
  bool cutShort = false;
  // Close the connection with a reset instead of answering.
  bool reset = false;
};

class TestHttpServer {
 public:
  using Handler = std::function<TestHttpResponse(const TestHttpRequest&)>;

  explicit TestHttpServer(Handler handler);
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;
  ~TestHttpServer();

  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path) const;
  int port() const { return port_; }

  std::vector<TestHttpRequest> requests() const;
  // Stalled connections that the client closed.
  int clientDisconnects() const;
  // Connections accepted so far, whatever was sent on them.
  int acceptedConnections() const;
  // Waits until `done` holds (checked whenever something happens).
  bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

 private:
  void acceptLoop();
  void serve(int fd);
  void notify();

  Handler handler_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<TestHttpRequest> requests_;
  int disconnects_ = 0;
  int accepted_ = 0;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace qor::testing
