#include "mcp_http/http_front.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>  // before the networking headers: Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

namespace qv::mcp_http {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

std::optional<std::string_view> Request::header(std::string_view lower_name) const {
  std::optional<std::string_view> found;
  for (const Header& h : headers) {
    if (h.name != lower_name) continue;
    if (found) return std::nullopt;
    found = h.value;
  }
  return found;
}

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view view(beast::string_view s) { return {s.data(), s.size()}; }

std::string reason(unsigned status) {
  const beast::string_view text = http::obsolete_reason(static_cast<http::status>(status));
  return text.empty() || text.front() == '<' ? std::string("Unknown") : std::string(view(text));
}

// `http10`: the request was HTTP/1.0, whose connections close after each answer unless the
// answer says they stay.
std::string serialize(const Response& r, bool keep_alive, bool http10 = false) {
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
  for (const Header& h : r.headers) out += h.name + ": " + h.value + "\r\n";
  out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  if (!keep_alive) out += "Connection: close\r\n";
  if (keep_alive && http10) out += "Connection: keep-alive\r\n";
  out += "\r\n";
  out += r.body;
  return out;
}

std::string sse_event(std::string_view data) {
  std::string out = "event: message\n";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = data.find('\n', start);
    out += "data: ";
    out += data.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    out += "\n";
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  out += "\n";
  return out;
}

// How long a refused client's unread bytes are drained before its socket closes: closing with
// unread input resets the connection, and the reset can overtake the refusal on its way.
constexpr std::chrono::seconds kDrainLimit{1};

}  // namespace

class Connection;

class HttpFront::Impl : public std::enable_shared_from_this<HttpFront::Impl> {
 public:
  Impl(Config config, Handler handler)
      : config_(std::move(config)),
        handler_(std::move(handler)),
        io_(static_cast<int>(std::max<std::size_t>(1, config_.limits.io_threads))),
        acceptor_(asio::make_strand(io_)) {}

  // False with errno's value when the address cannot be served.
  int bind() {
    error_code ec;
    const asio::ip::address address = asio::ip::make_address(config_.bind_address, ec);
    if (ec) return EINVAL;
    const tcp::endpoint endpoint(address, config_.port);
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) port_ = acceptor_.local_endpoint(ec).port();
    return ec ? ec.value() : 0;
  }

  void start() {
    accept();
    for (std::size_t i = 0; i < std::max<std::size_t>(1, config_.limits.io_threads); ++i) {
      threads_.emplace_back([this] { io_.run(); });
    }
  }

  void stop();
  void accept();
  void refuse_busy(tcp::socket socket);
  void forget() { --open_; }

  Config config_;
  Handler handler_;
  asio::io_context io_;
  tcp::acceptor acceptor_;  // on a strand of its own: accepting and its close run one at a time
  unsigned short port_ = 0;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<Connection>> connections_;
  std::atomic<std::size_t> open_{0};
  std::atomic<std::size_t> overflow_{0};
  std::atomic<std::size_t> refused_busy_{0};
  std::atomic<std::size_t> head_timeouts_{0};
  std::mutex post_mutex_;  // a post from outside and the stop are one before the other
  bool stopped_ = false;
};

// One client connection. Every member runs on its strand; the Exchange posts onto it.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(std::shared_ptr<HttpFront::Impl> front, tcp::socket socket)
      : front_(std::move(front)),
        strand_(asio::make_strand(front_->io_)),
        socket_(std::move(socket)),
        timer_(strand_) {}

  ~Connection() {
    if (!forgotten_) front_->forget();
  }

  void start() {
    asio::dispatch(strand_, [self = shared_from_this()] { self->read_head(); });
  }
  void close_from_outside() {
    asio::post(strand_, [self = shared_from_this()] { self->close(); });  // the stop's own: not through post()
  }

  // The Exchange's side, on the strand. `seq` names the request an Exchange belongs to, so a late
  // answer to an earlier request of the same connection is dropped.
  void respond(std::uint64_t seq, Response r);
  void open_stream(std::uint64_t seq, Headers extra);
  void send_event(std::uint64_t seq, std::string data);
  void finish_stream(std::uint64_t seq);
  void add_gone_callback(std::uint64_t seq, std::function<void()> cb);
  bool gone(std::uint64_t seq) const { return seq < gone_before_.load(); }
  // Runs `job` on the strand, unless the server has stopped: an answer that comes after the end
  // is dropped, and nothing is left queued that would keep the server's memory alive.
  template <class Job>
  void post(Job job) {
    const std::lock_guard lock(front_->post_mutex_);
    if (!front_->stopped_) asio::post(strand_, std::move(job));
  }

 private:
  enum class State { reading, dispatched, writing, streaming, idle, draining, closed };
  const Limits& limits() const { return front_->config_.limits; }

  void arm_deadline(std::chrono::milliseconds d, bool counts_as_head_timeout) {
    timer_.expires_after(d);
    timer_.async_wait([self = shared_from_this(), counts_as_head_timeout](error_code ec) {
      if (ec) return;
      if (counts_as_head_timeout) ++self->front_->head_timeouts_;
      self->close();
    });
  }

  void read_head() {
    state_ = State::reading;
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(limits().max_head));
    // The declared length is judged after Host and Origin, so the parser must not refuse it first.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    arm_deadline(limits().head_deadline, true);
    http::async_read_header(
        socket_, buffer_, *parser_,
        asio::bind_executor(strand_, [self = shared_from_this()](error_code ec, std::size_t) { self->on_head(ec); }));
  }

  void on_head(error_code ec) {
    if (state_ == State::closed) return;
    timer_.cancel();
    if (ec == http::error::header_limit) return reject(431);
    if (ec) return close();
    const auto& req = parser_->get();
    const AccessPolicy& access = front_->config_.access;
    std::optional<std::string_view> host, origin, authorization;
    int hosts = 0, origins = 0, authorizations = 0;
    for (const auto& field : req) {
      const std::string name = lower(view(field.name_string()));
      const std::string_view value = view(field.value());
      if (name == "host") ++hosts, host = value;
      if (name == "origin") ++origins, origin = value;
      if (name == "authorization") ++authorizations, authorization = value;
    }
    // Who is asking comes first: a foreign page learns nothing else, not even whether the path exists.
    if (hosts != 1 || !host_allowed(*host, front_->port_, access.allowed_hosts)) return reject(403);
    if (origins > 1 || (origin && !origin_allowed(*origin, access.allowed_origins))) return reject(403);
    const std::string_view target = view(req.target());
    if (target.substr(0, target.find('?')) != front_->config_.path) return reject(404);
    if (access.token && (authorizations != 1 || !bearer_accepted(authorization, *access.token))) {
      return reject(401, {{"WWW-Authenticate", "Bearer"}});
    }
    const http::verb verb = req.method();
    if (verb != http::verb::post && verb != http::verb::get && verb != http::verb::delete_) {
      return reject(405, {{"Allow", "GET, POST, DELETE"}});
    }
    if (const auto length = parser_->content_length(); length && *length > limits().max_body) return reject(413);
    parser_->body_limit(limits().max_body);
    if (parser_->is_done()) return dispatch();
    arm_deadline(limits().body_deadline, false);
    http::async_read(
        socket_, buffer_, *parser_,
        asio::bind_executor(strand_, [self = shared_from_this()](error_code ec, std::size_t) { self->on_body(ec); }));
  }

  void on_body(error_code ec) {
    if (state_ == State::closed) return;
    timer_.cancel();
    if (ec == http::error::body_limit) return reject(413);
    if (ec) return close();
    dispatch();
  }

  void dispatch();

  // A refusal ends the connection: what follows its head was never read.
  void reject(unsigned status, Headers headers = {}) {
    state_ = State::writing;
    out_ = serialize(Response{status, std::move(headers), {}}, false);
    arm_deadline(limits().write_deadline, false);
    asio::async_write(socket_, asio::buffer(out_),
                      asio::bind_executor(strand_, [self = shared_from_this()](error_code ec, std::size_t) {
                        if (self->state_ == State::closed) return;
                        self->timer_.cancel();
                        if (ec) return self->close();
                        self->drain_then_close();
                      }));
  }

  void drain_then_close() {
    state_ = State::draining;
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    timer_.expires_after(kDrainLimit);
    timer_.async_wait([self = shared_from_this()](error_code ec) {
      if (!ec) self->close();
    });
    drain();
  }

  void drain() {
    socket_.async_read_some(asio::buffer(sink_),
                            asio::bind_executor(strand_, [self = shared_from_this()](error_code ec, std::size_t) {
                              if (self->state_ == State::closed) return;
                              if (ec) return self->close();
                              self->drain();
                            }));
  }

  void write_then(std::string bytes, bool keep_alive) {
    state_ = State::writing;
    out_ = std::move(bytes);
    arm_deadline(limits().write_deadline, false);
    asio::async_write(socket_, asio::buffer(out_),
                      asio::bind_executor(strand_, [self = shared_from_this(), keep_alive](error_code ec, std::size_t) {
                        if (self->state_ == State::closed) return;
                        self->timer_.cancel();
                        if (ec || !keep_alive) return self->close();
                        self->state_ = State::idle;
                        // The read that watched for the client going away makes way for the next
                        // head (which may already be in the buffer, pipelined); it ends aborted.
                        if (self->watching_) {
                          error_code ignored;
                          self->socket_.cancel(ignored);
                        } else {
                          self->read_head();
                        }
                      }));
  }

  // While a request is answered, a read stays out on the socket: the client's close is seen at
  // once, and so its call is given up at once, whether its answer was to come whole or streamed.
  void watch() {
    if (watching_ || state_ == State::closed) return;
    if (buffer_.size() >= limits().max_head) return;  // a pipelining flood; the next head fails anyway
    watching_ = true;
    socket_.async_read_some(buffer_.prepare(4096),
                            asio::bind_executor(strand_, [self = shared_from_this()](error_code ec, std::size_t n) {
                              self->watching_ = false;
                              if (self->state_ == State::closed) return;
                              if (ec == asio::error::operation_aborted && self->state_ == State::idle)
                                return self->read_head();
                              if (ec) return self->close();
                              self->buffer_.commit(n);
                              if (self->state_ == State::idle) return self->read_head();
                              self->watch();
                            }));
  }

  void write_stream() {
    if (stream_writing_ || stream_queue_.empty() || state_ == State::closed) return;
    stream_writing_ = true;
    arm_deadline(limits().write_deadline, false);
    asio::async_write(socket_, asio::buffer(stream_queue_.front()),
                      asio::bind_executor(strand_, [self = shared_from_this()](error_code ec, std::size_t n) {
                        self->stream_writing_ = false;
                        if (self->state_ == State::closed) return;
                        self->timer_.cancel();
                        if (ec) return self->close();
                        self->stream_backlog_ -= n;
                        self->stream_queue_.pop_front();
                        if (!self->stream_queue_.empty()) return self->write_stream();
                        if (self->stream_finished_) self->close();
                      }));
  }

  void close() {
    if (state_ == State::closed) return;
    const bool unanswered = state_ == State::dispatched || (state_ == State::streaming && !stream_finished_);
    state_ = State::closed;
    error_code ignored;
    timer_.cancel();
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    // The socket is what the limit counts: an answer still on its way to a closed connection
    // keeps this object, not a place among the connections.
    forgotten_ = true;
    front_->forget();
    if (unanswered) gone_before_ = seq_ + 1;
    std::vector<std::function<void()>> callbacks = std::move(gone_callbacks_);
    gone_callbacks_.clear();
    if (unanswered) {
      for (auto& cb : callbacks) cb();
    }
  }

  std::shared_ptr<HttpFront::Impl> front_;
  asio::strand<asio::io_context::executor_type> strand_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  State state_ = State::reading;
  bool keep_alive_ = true;
  bool http10_ = false;
  bool forgotten_ = false;  // no longer counted among the open connections
  bool watching_ = false;
  std::string out_;
  std::array<char, 4096> sink_{};
  std::uint64_t seq_ = 0;                      // the request being answered
  std::atomic<std::uint64_t> gone_before_{0};  // requests below this saw their client leave
  std::vector<std::function<void()>> gone_callbacks_;
  std::deque<std::string> stream_queue_;
  std::size_t stream_backlog_ = 0;
  bool stream_writing_ = false;
  bool stream_finished_ = false;
};

namespace {

class ExchangeImpl final : public Exchange {
 public:
  ExchangeImpl(std::shared_ptr<Connection> c, std::uint64_t seq) : c_(std::move(c)), seq_(seq) {}
  void respond(Response r) override {
    c_->post([c = c_, s = seq_, r = std::move(r)]() mutable { c->respond(s, std::move(r)); });
  }
  void open_stream(Headers extra) override {
    c_->post([c = c_, s = seq_, e = std::move(extra)]() mutable { c->open_stream(s, std::move(e)); });
  }
  bool send_event(std::string_view data) override {
    if (c_->gone(seq_)) return false;
    c_->post([c = c_, s = seq_, d = std::string(data)]() mutable { c->send_event(s, std::move(d)); });
    return true;
  }
  void finish_stream() override {
    c_->post([c = c_, s = seq_] { c->finish_stream(s); });
  }
  bool client_gone() const override { return c_->gone(seq_); }
  void on_client_gone(std::function<void()> cb) override {
    c_->post([c = c_, s = seq_, cb = std::move(cb)]() mutable { c->add_gone_callback(s, std::move(cb)); });
  }

 private:
  std::shared_ptr<Connection> c_;
  std::uint64_t seq_;
};

}  // namespace

void Connection::dispatch() {
  http::request<http::string_body> message = parser_->release();
  keep_alive_ = message.keep_alive();
  http10_ = message.version() == 10;
  Request req;
  req.method = std::string(view(message.method_string()));
  req.target = std::string(view(message.target()));
  for (const auto& field : message) {
    req.headers.push_back({lower(view(field.name_string())), std::string(view(field.value()))});
  }
  req.body = std::move(message.body());
  state_ = State::dispatched;
  ++seq_;
  gone_callbacks_.clear();
  watch();
  front_->handler_(std::move(req), std::make_shared<ExchangeImpl>(shared_from_this(), seq_));
}

void Connection::respond(std::uint64_t seq, Response r) {
  if (seq != seq_ || state_ != State::dispatched) return;
  gone_callbacks_.clear();
  write_then(serialize(r, keep_alive_, http10_), keep_alive_);
}

void Connection::open_stream(std::uint64_t seq, Headers extra) {
  if (seq != seq_ || state_ != State::dispatched) return;
  state_ = State::streaming;
  // The stream's end is the connection's end: no length to announce, and no chunk framing.
  std::string head =
      "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
      "X-Accel-Buffering: no\r\nConnection: close\r\n";
  for (const Header& h : extra) head += h.name + ": " + h.value + "\r\n";
  head += "\r\n";
  stream_backlog_ += head.size();
  stream_queue_.push_back(std::move(head));
  write_stream();
}

void Connection::send_event(std::uint64_t seq, std::string data) {
  if (seq != seq_ || state_ != State::streaming || stream_finished_) return;
  std::string event = sse_event(data);
  stream_backlog_ += event.size();
  if (stream_backlog_ > limits().max_stream_backlog) return close();  // it does not read: give up on it
  stream_queue_.push_back(std::move(event));
  write_stream();
}

void Connection::finish_stream(std::uint64_t seq) {
  if (seq != seq_ || state_ != State::streaming) return;
  stream_finished_ = true;
  gone_callbacks_.clear();
  if (!stream_writing_ && stream_queue_.empty()) close();
}

void Connection::add_gone_callback(std::uint64_t seq, std::function<void()> cb) {
  if (gone(seq)) return cb();
  if (seq == seq_ && (state_ == State::dispatched || state_ == State::streaming)) {
    gone_callbacks_.push_back(std::move(cb));
  }
}

void HttpFront::Impl::accept() {
  acceptor_.async_accept(asio::make_strand(io_), [self = shared_from_this()](error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !self->acceptor_.is_open()) return;
    if (!ec) {
      if (self->open_ >= self->config_.limits.max_connections) {
        self->refuse_busy(std::move(socket));
      } else {
        ++self->open_;
        auto c = std::make_shared<Connection>(self, std::move(socket));
        {
          const std::lock_guard lock(self->mutex_);
          std::erase_if(self->connections_, [](const auto& w) { return w.expired(); });
          self->connections_.push_back(c);
        }
        c->start();
      }
    }
    self->accept();
  });
}

// Past the limit a client still gets an answer it can act on. The 503 goes out at once; what
// the client sent is drained briefly so that closing does not turn into a reset that loses it.
void HttpFront::Impl::refuse_busy(tcp::socket socket) {
  ++refused_busy_;
  if (overflow_ >= config_.limits.max_connections) return;  // beyond that, only the socket's close
  ++overflow_;
  struct Refusal {
    tcp::socket socket;
    asio::steady_timer timer;
    std::array<char, 4096> sink{};
    std::string text =
        "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  };
  auto r = std::make_shared<Refusal>(Refusal{std::move(socket), asio::steady_timer(io_)});
  r->timer.expires_after(kDrainLimit);
  r->timer.async_wait([r](error_code ec) {
    error_code ignored;
    if (!ec) r->socket.close(ignored);
  });
  auto done = [self = shared_from_this(), r] {
    error_code ignored;
    r->timer.cancel();
    r->socket.close(ignored);
    --self->overflow_;
  };
  asio::async_write(r->socket, asio::buffer(r->text), [r, done](error_code ec, std::size_t) {
    if (ec) return done();
    error_code ignored;
    r->socket.shutdown(tcp::socket::shutdown_send, ignored);
    auto drain = std::make_shared<std::function<void()>>();
    *drain = [r, done, drain] {
      r->socket.async_read_some(asio::buffer(r->sink), [done, drain](error_code ec, std::size_t) {
        if (!ec) return (*drain)();
        done();
        *drain = nullptr;  // the cycle that kept it alive ends here
      });
    };
    (*drain)();
  });
}

void HttpFront::Impl::stop() {
  {
    const std::lock_guard lock(post_mutex_);
    if (stopped_) return;
    stopped_ = true;
  }
  // Every socket closes, after which the I/O threads run out of work and return by themselves,
  // releasing what they held.
  asio::post(acceptor_.get_executor(), [self = shared_from_this()] {
    error_code ignored;
    self->acceptor_.close(ignored);
  });
  {
    const std::lock_guard lock(mutex_);
    for (auto& w : connections_) {
      if (auto c = w.lock()) c->close_from_outside();
    }
  }
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
}

std::variant<std::unique_ptr<HttpFront>, BindFailure> HttpFront::start(Config config, Handler handler) {
  auto impl = std::make_shared<Impl>(std::move(config), std::move(handler));
  if (const int error = impl->bind()) {
    return BindFailure{impl->config_.bind_address, impl->config_.port, error};
  }
  impl->start();
  return std::make_unique<HttpFront>(std::move(impl));
}

HttpFront::HttpFront(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpFront::~HttpFront() { stop(); }

unsigned short HttpFront::port() const { return impl_->port_; }

Stats HttpFront::stats() const {
  return Stats{impl_->open_.load(), impl_->refused_busy_.load(), impl_->head_timeouts_.load()};
}

void HttpFront::stop() { impl_->stop(); }

}  // namespace qv::mcp_http
