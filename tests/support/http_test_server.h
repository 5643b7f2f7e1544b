#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the tests' own use. Each path answers as its
// Response says: with or without a length, in blocks, closing early, stalling, or without end.
// Every answer closes the connection, unless the server is told to keep connections open (then
// a connection answers one request after another, as long as the client sends them). Requests
// are counted per path, and so are the 304 answers and the connections.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class HttpTestServer {
 public:
  struct Response {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool announceLength = true;      // send Content-Length; without it the body ends at the close
    long long announcedLength = -1;  // >= 0: announce this instead of the body's size
    size_t blockSize = 0;            // > 0: send the body in blocks of this size ...
    int pauseMs = 20;                // ... with this pause after each
    int headerPauseMs = 100;  // pause between the headers and a blocked body, so they arrive apart
    size_t closeAfter = static_cast<size_t>(-1);  // close after this many body bytes
    bool stall = false;    // read the request, then answer nothing until the client goes away
    bool endless = false;  // after the headers, send blocks of the body until the client goes
    int delayMs = 0;       // wait this long before answering
    // Sent as ETag / Last-Modified when not empty; a request whose If-None-Match or
    // If-Modified-Since matches is answered 304 with no body instead.
    std::string etag;
    std::string lastModified;
  };
  using Generator = std::function<Response()>;
  // Given the request's header block (after its request line).
  using RequestGenerator = std::function<Response(const std::string& requestHeaders)>;

  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  // Answers requests for `path` (the part before any '?') with `response`, or with what the
  // generator returns at each request.
  void Serve(const std::string& path, Response response);
  void Serve(const std::string& path, Generator generator);
  void Serve(const std::string& path, RequestGenerator generator);

  std::string Url(const std::string& path) const;
  int Port() const { return port_; }
  int Hits(const std::string& path) const;
  int NotModifiedHits(const std::string& path) const;
  // The most requests that were waiting for their answers at one time, over all paths.
  int MostAtOnce() const;
  // The header block of the last request for `path`.
  std::string LastRequestHeaders(const std::string& path) const;
  // From now on, answers that announce their length leave the connection open for the next
  // request.
  void KeepConnectionsOpen() { keepOpen_ = true; }
  // How many connections were accepted so far.
  int Connections() const;

 private:
  void AcceptLoop();
  void HandleConnection(int fd);
  // Answers one request (its line and headers); true when the connection stays open.
  bool AnswerRequest(int fd, const std::string& request);
  // True when the connection stays open for another request.
  bool Answer(int fd, const Response& response);
  bool Stopping() const { return stopping_.load(); }
  // Sleeps, but wakes up when the server is being stopped.
  void Pause(int ms) const;

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> keepOpen_{false};
  std::thread acceptThread_;

  mutable std::mutex mutex_;
  std::map<std::string, RequestGenerator> routes_;
  std::map<std::string, int> hits_;
  std::map<std::string, int> notModified_;
  int answering_ = 0;
  int connectionCount_ = 0;
  int mostAtOnce_ = 0;
  std::map<std::string, std::string> lastHeaders_;
  // One thread per connection; finished ones are joined as new ones come, so a server that
  // answers for hours (the soak) holds only the threads still answering.
  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Connection> connections_;
};
