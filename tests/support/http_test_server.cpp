/*
 * An accept thread polls the loopback listener and gives each connection a thread of its own,
 * which collects bytes up to a blank line, looks up the route and writes the answer that the route
 * describes. Routes, counters and the connection list are shared between these threads and the
 * test under mutex_, while the stop and keep-open flags are atomic. Waits for requests and
 * scripted pauses are cut into short steps that look at stopping_, so that the destructor can join
 * the threads soon after setting it.
 */
#include "http_test_server.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// send may take only part of the data, so the loop moves on by what was taken: of 10 bytes with 4
// taken, 6 are left for the next round.
bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // Without MSG_NOSIGNAL, a client that has gone away would end the whole test program with
    // SIGPIPE; with it, send fails and the caller gets false.
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool SendAll(int fd, const std::string& text) { return SendAll(fd, text.data(), text.size()); }

// Waits up to `ms` for the peer; false once it has closed its side.
bool PeerStillThere(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  // Silence for the whole time counts as still there, and so does a failed poll.
  if (poll(&p, 1, ms) <= 0) return true;
  char c;
  // MSG_PEEK leaves the byte in the socket for a later read. recv gives 0 after an orderly close
  // and -1 on an error such as a reset, and both mean the peer is gone.
  return recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 410:
      return "Gone";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// The value of a request header, by name in any letter case; empty when it is not there.
std::string RequestHeader(const std::string& headers, const std::string& name) {
  for (size_t pos = 0; pos < headers.size();) {
    const size_t end = headers.find("\r\n", pos);
    const std::string line =
        headers.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? headers.size() : end + 2;
    const size_t colon = line.find(':');
    // Equal lengths let the loop below compare by index without running past either string. A line
    // without a colon gives npos here and is skipped too.
    if (colon != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < colon && same; ++i)
      same = std::tolower(static_cast<unsigned char>(line[i])) ==
             std::tolower(static_cast<unsigned char>(name[i]));
    if (!same) continue;
    const size_t start = line.find_first_not_of(' ', colon + 1);
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return std::string();
}

}  // namespace

HttpTestServer::HttpTestServer() {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("socket failed");
  const int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, so servers running side by side do not collide;
  // getsockname below tells which one it was.
  addr.sin_port = 0;
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      listen(listenFd_, 64) != 0) {
    throw std::runtime_error("bind/listen failed");
  }
  socklen_t len = sizeof(addr);
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started in the body, when all members are built and the socket listens. mutex_ is declared
  // after acceptThread_, so a thread started in the initializer list could use it too early.
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
  stopping_ = true;
  shutdown(listenFd_, SHUT_RDWR);
  // The accept thread ends first, so no connection can be added once the list is taken below.
  acceptThread_.join();
  close(listenFd_);
  // The list is moved out and joined without the lock: connection threads take mutex_ while they
  // finish an answer, so joining them under it could deadlock.
  std::vector<Connection> connections;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connections.swap(connections_);
  }
  for (Connection& c : connections)
    c.thread.join();
}

// The two simpler forms are wrapped until they are a RequestGenerator, so routes_ holds a single
// kind. Serving a path again replaces its earlier answer.
void HttpTestServer::Serve(const std::string& path, Response response) {
  Serve(path, Generator([response] { return response; }));
}

void HttpTestServer::Serve(const std::string& path, Generator generator) {
  Serve(path, RequestGenerator(
                  [generator = std::move(generator)](const std::string&) { return generator(); }));
}

void HttpTestServer::Serve(const std::string& path, RequestGenerator generator) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = std::move(generator);
}

std::string HttpTestServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int HttpTestServer::NotModifiedHits(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = notModified_.find(path);
  return it == notModified_.end() ? 0 : it->second;
}

int HttpTestServer::MostAtOnce() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mostAtOnce_;
}

int HttpTestServer::Hits(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

std::string HttpTestServer::LastRequestHeaders(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = lastHeaders_.find(path);
  return it == lastHeaders_.end() ? std::string() : it->second;
}

int HttpTestServer::Connections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connectionCount_;
}

void HttpTestServer::AcceptLoop() {
  while (!Stopping()) {
    pollfd p{listenFd_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const int one = 1;
    // Keeps the kernel from holding small blocks back to merge them, so blocks sent with pauses
    // reach the client apart.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    std::lock_guard<std::mutex> lock(mutex_);
    ++connectionCount_;
    // A thread must be joined before its object is erased, since destroying a joinable one ends
    // the program. Joining under mutex_ cannot deadlock, because done is set after the thread's
    // last use of the mutex.
    auto finished = std::remove_if(connections_.begin(), connections_.end(), [](Connection& c) {
      if (!c.done->load()) return false;
      c.thread.join();
      return true;
    });
    connections_.erase(finished, connections_.end());
    // Shared with the thread rather than held in the Connection, whose place in memory changes
    // when the vector grows or is compacted.
    auto done = std::make_shared<std::atomic<bool>>(false);
    connections_.push_back({std::thread([this, fd, done] {
                              HandleConnection(fd);
                              close(fd);
                              done->store(true);
                            }),
                            done});
  }
}

void HttpTestServer::HandleConnection(int fd) {
  std::string received;  // what came beyond the requests answered so far
  for (;;) {
    // A client may send its next request early; those bytes are already in received, so they are
    // searched before the socket is read.
    size_t end = received.find("\r\n\r\n");
    char buffer[4096];
    // After 64 KiB without a blank line the reading stops, and all that was received is handed on
    // as the request.
    while (end == std::string::npos && received.size() < 65536) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) {
        if (Stopping()) return;
        continue;
      }
      const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
      if (n <= 0) return;
      received.append(buffer, static_cast<size_t>(n));
      end = received.find("\r\n\r\n");
    }
    // The 4 takes in the blank line: for GET /a HTTP/1.1 with no headers, end is 15 and the
    // request is 19 bytes long.
    const size_t length = end == std::string::npos ? received.size() : end + 4;
    const std::string request = received.substr(0, length);
    received.erase(0, length);
    if (!AnswerRequest(fd, request)) return;
  }
}

bool HttpTestServer::AnswerRequest(int fd, const std::string& request) {
  const size_t lineEnd = request.find("\r\n");
  const std::string line = request.substr(0, lineEnd);
  const size_t first = line.find(' ');
  const size_t second = line.find(' ', first + 1);
  // A request line without two spaces gets no answer, and false closes the connection.
  if (first == std::string::npos || second == std::string::npos) return false;
  std::string path = line.substr(first + 1, second - first - 1);
  // A request for /feed?page=2 is counted and routed as /feed; without a '?' find gives npos and
  // the whole path stays.
  path = path.substr(0, path.find('?'));

  // Copied under the lock but called without it, so a slow generator does not hold up other
  // connections, and one that calls Hits or Serve does not deadlock.
  RequestGenerator generator;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the route is looked up, so paths answered 404 have hits as well.
    ++hits_[path];
    lastHeaders_[path] = request.substr(lineEnd + 2);
    const auto it = routes_.find(path);
    if (it != routes_.end()) generator = it->second;
  }
  Response response;
  if (generator) {
    response = generator(request.substr(lineEnd + 2));
  } else {
    response.status = 404;
    response.body = "no such path";
  }
  const std::string headers = request.substr(lineEnd + 2);
  const std::string etag = RequestHeader(headers, "If-None-Match");
  const std::string since = RequestHeader(headers, "If-Modified-Since");
  // Added before the comparison below, so a 304 carries the same ETag and Last-Modified as the
  // full answer.
  if (!response.etag.empty()) response.headers.emplace_back("ETag", response.etag);
  if (!response.lastModified.empty()) {
    response.headers.emplace_back("Last-Modified", response.lastModified);
  }
  if ((!response.etag.empty() && etag == response.etag) ||
      (!response.lastModified.empty() && since == response.lastModified)) {
    response.status = 304;
    response.body.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    ++notModified_[path];
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Paired with the decrement in Answer. A return added between the two would leave the count
    // raised for the rest of the run.
    mostAtOnce_ = std::max(mostAtOnce_, ++answering_);
  }
  return Answer(fd, response);
}

// Sleeps in steps of at most 5 ms, the last one cut to what is left: Pause(12) takes about 5, 5
// and 2. Zero returns at once.
void HttpTestServer::Pause(int ms) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (auto now = std::chrono::steady_clock::now(); !Stopping() && now < end;
       now = std::chrono::steady_clock::now()) {
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(5)));
  }
}

bool HttpTestServer::Answer(int fd, const Response& r) {
  // The request still counts as waiting during this delay, which lets overlapping requests show up
  // in MostAtOnce.
  Pause(r.delayMs);
  {
    // Counted until the answer starts: a client that has its answer may already have asked
    // again before this thread sees its connection close.
    std::lock_guard<std::mutex> lock(mutex_);
    --answering_;
  }
  if (r.stall) {
    while (!Stopping() && PeerStillThere(fd, 50)) {
    }
    return false;
  }
  // The connection can stay open only if the client can tell where the body ends, so the announced
  // length must be the real one and the whole body must go out. The default closeAfter is the
  // largest size_t and passes; 10 with a 20-byte body does not.
  const bool keepOpen = keepOpen_ && r.announceLength && r.announcedLength < 0 && !r.endless &&
                        r.closeAfter >= r.body.size();
  std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
  if (!keepOpen) head += "Connection: close\r\n";
  if (r.announceLength) {
    const long long length =
        r.announcedLength >= 0 ? r.announcedLength : static_cast<long long>(r.body.size());
    head += "Content-Length: " + std::to_string(length) + "\r\n";
  }
  for (const auto& [name, value] : r.headers)
    head += name + ": " + value + "\r\n";
  head += "\r\n";
  if (!SendAll(fd, head)) return false;

  // Falls back to 1 for an empty body, so the step of the loop below is never 0.
  const size_t block = r.blockSize > 0 ? r.blockSize : (r.body.empty() ? 1 : r.body.size());
  if (r.endless) {
    while (!Stopping() && SendAll(fd, r.body)) {
    }
    return false;
  }
  if (r.blockSize > 0) Pause(r.headerPauseMs);
  const size_t end = std::min(r.body.size(), r.closeAfter);
  // A 10-byte body with blockSize 4 goes out as 4, 4 and 2 bytes; with closeAfter 6 it is 4 and 2.
  for (size_t sent = 0; sent < end && !Stopping(); sent += block) {
    if (!SendAll(fd, r.body.data() + sent, std::min(block, end - sent))) return false;
    if (r.blockSize > 0) Pause(r.pauseMs);
  }
  if (keepOpen) return !Stopping();
  // Tells the client that the body is over while the receiving side stays open for the wait below.
  // The connection's thread closes the socket itself.
  shutdown(fd, SHUT_WR);
  // Let the client read everything before the socket goes away.
  PeerStillThere(fd, 1000);
  return false;
}
