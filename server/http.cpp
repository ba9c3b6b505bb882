// http.cpp -- the front: HTTP/1.1 with Boost.Beast on a pool of threads; each request's head
// and body must arrive within the timeout and the body within 64 KiB; answers per
// docs/board-api.md.
#include <time.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <optional>
#include <thread>

#include "game/rules.h"
#include "server/board.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

namespace {
// State shared by every HTTP thread. `o` and `store` point at Http_serve's caller's objects.
// `uploads` is the per-address upload bucket. `boards` caches plain board answers and is guarded
// by `cacheLock`, never by the metrics lock.
struct Front {
  const BoardOptions* o;
  Store* store;
  RateLimit uploads;
  // The board's answers of the last moment, by rules and limit (not those with "around").
  std::mutex cacheLock;
  // The key is (rules, limit); the value is (monotonic seconds when stored, JSON body). Entries
  // never expire one by one: route clears the whole map when it holds more than 1000 keys, so it
  // holds at most 1001.
  std::map<std::pair<long, long>, std::pair<double, std::string>> boards;
};

// One accepted connection, owned through shared_ptrs that each pending read or write handler
// captures, so it lives while an operation is outstanding. The parser is re-emplaced for every
// request. The buffer persists across keep-alive requests, so bytes of a following request already
// read are not lost.
struct Conn {
  explicit Conn(tcp::socket s) : stream(std::move(s)) {}
  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  std::optional<http::request_parser<http::string_body>> parser;
  std::string address;
};
}  // namespace

// Monotonic seconds, so bucket refills and cache ages do not jump when the wall clock is set.
static double monotonic() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// Every answer goes out with no-store. prepare_payload sets Content-Length from the body.
// `version` defaults to HTTP/1.1, and handle later overwrites it with the request's version.
static Response answer(http::status status, const std::string& type, std::string body, unsigned version = 11) {
  Response r{status, version};
  r.set(http::field::server, "walzenritt-board");
  r.set(http::field::content_type, type);
  r.set(http::field::cache_control, "no-store");
  r.body() = std::move(body);
  r.prepare_payload();
  return r;
}

static Response json(http::status status, const std::string& body) { return answer(status, "application/json", body); }

// Both the code and the reason go through Board_json, so verifier text with quotes or control
// characters stays a valid JSON string.
static Response error(http::status status, const std::string& code, const std::string& reason) {
  return json(status, "{\"error\": " + Board_json(code) + ", \"reason\": " + Board_json(reason) + "}");
}

// One counter per (route, status) pair, under the same lock metricsText takes to read the map.
static void count(const std::string& route, int status) {
  std::lock_guard<std::mutex> hold(boardMetrics.lock);
  boardMetrics.requests[{route, status}]++;
}

// The player key from "Authorization: Bearer KEY", or empty.
static std::string playerKey(const Request& req) {
  // The "Bearer " prefix is matched case-sensitively with exactly one space, and 7 is its length.
  // A key that fails Board_keyOk gives empty, just like a missing header, so callers answer both
  // with 401.
  const auto it = req.find(http::field::authorization);
  if (it == req.end()) return std::string();
  const std::string value(it->value());
  if (value.rfind("Bearer ", 0) != 0) return std::string();
  const std::string key = value.substr(7);
  return Board_keyOk(key) ? key : std::string();
}

// The order is: key, then the rate limit, so only requests with a key take tokens; then the
// duplicate lookup by SHA-256; then the verifier in inspect mode; then the insert. A resend of a
// stored file answers 200 with the stored status without starting the verifier.
static Response upload(Front* f, const Request& req, const std::string& address) {
  const std::string key = playerKey(req);
  if (key.empty()) return error(http::status::unauthorized, "bad-key", "a player key (64 lowercase hex digits) is needed");
  // The bucket is charged before the duplicate check, so resending the same file still uses up
  // tokens.
  const int wait = RateLimit_take(&f->uploads, address, monotonic());
  if (wait > 0) {
    Response r = error(http::status::too_many_requests, "rate-limited", "too many uploads; try again later");
    r.set(http::field::retry_after, std::to_string(wait));
    return r;
  }
  const std::string& body = req.body();
  NewRun run;
  run.sha256 = Board_sha256(body);
  // The id is the first 24 hex digits of the digest, that is, 12 of its 32 bytes.
  run.id = Board_hex(run.sha256).substr(0, 24);
  const std::string already = Store_runStatus(f->store, run.sha256);
  if (!already.empty())
    return json(http::status::ok, "{\"id\": " + Board_json(run.id) + ", \"status\": " + Board_json(already) + "}");
  const ChildVerdict v = Child_verify(*f->o, body, true);
  // The child did not end by itself with exit 0 or 1 and full output: a server-side failure, so
  // 500 rather than a client error.
  if (!v.finished) return error(http::status::internal_server_error, "internal", "the replay could not be read");
  // A file the game reads but whose game does not stand (a clock ahead of the pace, another
  // game than recorded) is stored and refused by a worker with the reason, like one found out
  // in play: the sender sees it refused under its id.
  // When the reading alone finds it out (no time told), the answer says so at once.
  const bool refusedInPlay = (v.code == "too-fast" || v.code == "differs") && v.time >= 0;
  if (v.outcome != "ok" && (v.code == "too-fast" || v.code == "differs") && !refusedInPlay)
    return error(http::status::unprocessable_entity, v.code, v.reason);
  // Any other failure code that is not refusedInPlay maps as follows: other-rules to 409,
  // unfinished to 422, not-replay to 400, and anything else to 400 "damaged".
  if (v.outcome != "ok" && !refusedInPlay) {
    if (v.code == "other-rules") return error(http::status::conflict, "other-rules", v.reason);
    if (v.code == "unfinished") return error(http::status::unprocessable_entity, "unfinished", v.reason);
    if (v.code == "not-replay") return error(http::status::bad_request, "not-replay", v.reason);
    return error(http::status::bad_request, "damaged", v.reason);
  }
  // This is reached with outcome ok or with refusedInPlay. Both need all three values told,
  // because the stored row carries them.
  if (v.rules < 0 || v.time < 0 || v.format < 0)
    return error(http::status::internal_server_error, "internal", "the verifier told no rules, time or format");
  // The name is checked only now because it comes from the verifier's reading of the file, not
  // from the request.
  if (!Board_nameOk(v.name))
    return error(http::status::unprocessable_entity, "bad-name",
                 "the name holds characters the game's name entry cannot type, or is longer than 15");
  // Only the key's hash goes to the database; the raw key stays in this function.
  run.keyHash = Board_sha256(key);
  run.name = v.name;
  run.rules = v.rules;
  run.format = v.format;
  run.time = v.time;
  run.replay = body;
  std::string status;
  // 202 when this call inserted the run. 200 when another upload of the same bytes was stored
  // between the status lookup and this insert, with that run's status.
  const bool added = Store_addRun(f->store, run, &status);
  return json(added ? http::status::accepted : http::status::ok,
              "{\"id\": " + Board_json(run.id) + ", \"status\": " + Board_json(status) + "}");
}

// Prometheus text format. The queue length is a database query, so a lost database throws
// Unavailable here and handle answers 503.
static std::string metricsText(Front* f) {
  std::string out =
      "# HELP walzenritt_board_requests_total HTTP requests answered.\n"
      "# TYPE walzenritt_board_requests_total counter\n";
  {
    std::lock_guard<std::mutex> hold(boardMetrics.lock);
    for (const auto& r : boardMetrics.requests)
      out += "walzenritt_board_requests_total{route=\"" + r.first.first + "\",code=\"" +
             std::to_string(r.first.second) + "\"} " + std::to_string(r.second) + "\n";
  }
  out += "# HELP walzenritt_board_queue_length Runs waiting for or in verification.\n"
         "# TYPE walzenritt_board_queue_length gauge\n"
         "walzenritt_board_queue_length " + std::to_string(Store_queueLength(f->store)) + "\n";
  out += "# HELP walzenritt_board_verifications_total Verifications by this process's workers.\n"
         "# TYPE walzenritt_board_verifications_total counter\n";
  out += "walzenritt_board_verifications_total{outcome=\"verified\"} " + std::to_string(boardMetrics.verified) + "\n";
  out += "walzenritt_board_verifications_total{outcome=\"refused\"} " + std::to_string(boardMetrics.refused) + "\n";
  out += "walzenritt_board_verifications_total{outcome=\"failed\"} " + std::to_string(boardMetrics.failed) + "\n";
  // The microsecond sum becomes seconds with 6 decimals. With the count it forms a summary, so the
  // mean time is sum divided by count.
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "%.6f", boardMetrics.verifyMicros / 1e6);
  out += "# HELP walzenritt_board_verification_seconds Time on the clock per verification.\n"
         "# TYPE walzenritt_board_verification_seconds summary\n";
  out += std::string("walzenritt_board_verification_seconds_sum ") + seconds + "\n";
  out += "walzenritt_board_verification_seconds_count " + std::to_string(boardMetrics.verifyCount) + "\n";
  return out;
}

// The request's answer and the route it counts under.
static Response route(Front* f, const Request& req, const std::string& address, std::string* name) {
  // The target is split at its first '?': the path before it, the query after it (empty when there
  // is none). Each branch sets *name before checking the method, so 405 answers are counted under
  // their route.
  const std::string target(req.target());
  const size_t q = target.find('?');
  const std::string path = target.substr(0, q), query = q == std::string::npos ? "" : target.substr(q + 1);
  const http::verb method = req.method();
  const std::string runs = "/api/v1/runs/";
  // OPTIONS on any path is a CORS preflight answered 204. Max-age 86400 lets a browser keep the
  // preflight for a day.
  if (method == http::verb::options) {
    *name = "options";
    Response r = answer(http::status::no_content, "text/plain", "");
    r.set(http::field::access_control_allow_origin, "*");
    r.set(http::field::access_control_allow_methods, "GET, POST, DELETE");
    r.set(http::field::access_control_allow_headers, "Authorization, Content-Type");
    r.set(http::field::access_control_max_age, "86400");
    return r;
  }
  auto only = [&](http::verb v) { return method == v; };
  auto notAllowed = [&]() { return error(http::status::method_not_allowed, "method-not-allowed", "this path takes another method"); };
  if (path == "/api/v1/runs") {
    *name = "upload";
    if (!only(http::verb::post)) return notAllowed();
    // Behind a proxy the client's address comes in the header the proxy sets.
    if (!f->o->realIpHeader.empty()) {
      const auto it = req.find(f->o->realIpHeader);
      if (it != req.end()) return upload(f, req, std::string(it->value()).substr(0, 64));
    }
    return upload(f, req, address);
  }
  // This handles /api/v1/runs/{id} and /api/v1/runs/{id}/replay. For example, "abc/replay" (10
  // characters) becomes replay with id "abc". Ids failing Board_runIdOk get 404 before any
  // database call.
  if (path.rfind(runs, 0) == 0) {
    std::string id = path.substr(runs.size());
    const bool replay = id.size() > 7 && id.compare(id.size() - 7, 7, "/replay") == 0;
    if (replay) id.resize(id.size() - 7);
    *name = replay ? "replay" : "run";
    if (!only(http::verb::get)) return notAllowed();
    if (!Board_runIdOk(id)) return error(http::status::not_found, "not-found", "no such run");
    if (replay) {
      std::string bytes;
      if (!Store_replay(f->store, id, &bytes)) return error(http::status::not_found, "not-found", "no such run");
      Response r = answer(http::status::ok, "application/octet-stream", bytes);
      // The id has passed Board_runIdOk before it is placed into the download's file name.
      r.set(http::field::content_disposition, "attachment; filename=\"walzenritt-" + id + ".wzr\"");
      return r;
    }
    const std::string body = Store_runJson(f->store, id);
    return body.empty() ? error(http::status::not_found, "not-found", "no such run") : json(http::status::ok, body);
  }
  if (path == "/api/v1/board") {
    *name = "board";
    if (!only(http::verb::get)) return notAllowed();
    // An absent parameter keeps its default; a given one out of range is 400. For example, limit=0
    // gives 400 while limit=1000 is accepted.
    long rules = GAME_RULES_VERSION, limit = 100;
    std::string value;
    if (Board_query(query, "rules", &value) && !Board_int(value, 0, 65535, &rules))
      return error(http::status::bad_request, "bad-request", "rules is a number from 0 to 65535");
    if (Board_query(query, "limit", &value) && !Board_int(value, 1, 1000, &limit))
      return error(http::status::bad_request, "bad-request", "limit is a number from 1 to 1000");
    std::string keyHash;
    // Answers with "around" depend on the caller's key, so they skip the cache and are read fresh
    // every time.
    const bool around = Board_query(query, "around", &value);
    if (around && value != "me") return error(http::status::bad_request, "bad-request", "around takes the value me");
    const std::string key = around ? playerKey(req) : std::string();
    if (!key.empty()) keyHash = Board_sha256(key);
    // Without a valid key the empty hash finds no player: "around" is empty.
    if (around) return json(http::status::ok, Store_boardJson(f->store, rules, limit, &keyHash));
    // With --board-cache 0, fresh is 0: no entry passes the age test and nothing is stored. With
    // 500 ms, an entry made at t=10.2 is served while now < 10.7.
    const double now = monotonic(), fresh = f->o->boardCacheMilliseconds / 1000.0;
    {
      std::lock_guard<std::mutex> hold(f->cacheLock);
      const auto it = f->boards.find({rules, limit});
      // The lock covers only the lookup and the store, not the query. Two threads missing at once
      // both query, and the later store wins.
      if (it != f->boards.end() && now - it->second.first < fresh) return json(http::status::ok, it->second.second);
    }
    std::string body = Store_boardJson(f->store, rules, limit, nullptr);
    if (fresh > 0) {
      std::lock_guard<std::mutex> hold(f->cacheLock);
      // Every new (rules, limit) pair adds a key, so the map is emptied as a whole once past 1000.
      if (f->boards.size() > 1000) f->boards.clear();
      f->boards[{rules, limit}] = {now, body};
    }
    return json(http::status::ok, body);
  }
  // The player is found by the key's hash, and the answer is 204 whether or not a row was deleted.
  // It is built without answer() because 204 carries no body or content type.
  if (path == "/api/v1/players/me") {
    *name = "delete";
    if (!only(http::verb::delete_)) return notAllowed();
    const std::string key = playerKey(req);
    if (key.empty()) return error(http::status::unauthorized, "bad-key", "a player key (64 lowercase hex digits) is needed");
    Store_deletePlayer(f->store, Board_sha256(key));
    Response r{http::status::no_content, 11};
    r.set(http::field::server, "walzenritt-board");
    r.prepare_payload();
    return r;
  }
  if (path == "/healthz") {
    *name = "healthz";
    // A failing SELECT 1 on a pooled connection makes this 503 with Retry-After 2.
    if (!only(http::verb::get) && !only(http::verb::head)) return notAllowed();
    if (!Store_healthy(f->store)) {
      Response r = answer(http::status::service_unavailable, "text/plain", "unavailable\n");
      r.set(http::field::retry_after, "2");
      return r;
    }
    return answer(http::status::ok, "text/plain", "ok\n");
  }
  if (path == "/metrics") {
    *name = "metrics";
    if (!only(http::verb::get)) return notAllowed();
    // version=0.0.4 names the Prometheus text exposition format.
    return answer(http::status::ok, "text/plain; version=0.0.4", metricsText(f));
  }
  if (path == "/" || path == "/index.html") {
    *name = "page";
    if (!only(http::verb::get) && !only(http::verb::head)) return notAllowed();
    // The page may run only inline script and style and fetch only from its own origin.
    Response r = answer(http::status::ok, "text/html; charset=utf-8", boardPage);
    r.set("Content-Security-Policy",
          "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; connect-src 'self'");
    return r;
  }
  *name = "other";
  return error(http::status::not_found, "not-found", "no such page");
}

// `name` starts as "other" so an answer is counted even if route throws before naming its route.
// Unavailable becomes 503 with Retry-After 2. Other exceptions are logged with the method and the
// first 200 characters of the target, and the client gets a generic 500. HEAD bodies are cleared
// after prepare_payload, so Content-Length still tells the GET length.
static Response handle(Front* f, const Request& req, const std::string& address) {
  std::string name = "other";
  Response r;
  try {
    r = route(f, req, address, &name);
  } catch (const Unavailable&) {
    r = error(http::status::service_unavailable, "unavailable", "the database cannot be reached now");
    r.set(http::field::retry_after, "2");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "walzenritt-board: %s %s: %s\n", std::string(req.method_string()).c_str(),
                 std::string(req.target()).substr(0, 200).c_str(), e.what());
    r = error(http::status::internal_server_error, "internal", "the server failed; try again later");
  }
  if (req.method() == http::verb::get) r.set(http::field::access_control_allow_origin, "*");
  r.version(req.version());
  r.keep_alive(req.keep_alive());
  if (req.method() == http::verb::head) {
    r.body().clear();
  }
  count(name, r.result_int());
  return r;
}

// readNext and send call each other, forming each connection's request loop.
static void readNext(Front* f, std::shared_ptr<Conn> c);

// This half-closes the send side so the client sees the end of the last answer; errors are
// ignored. The socket closes when the last shared_ptr to the Conn is dropped.
static void closeAfter(std::shared_ptr<Conn> c) {
  beast::error_code ec;
  c->stream.socket().shutdown(tcp::socket::shutdown_send, ec);
}

// The response moves into a shared_ptr that the handler captures, so it outlives async_write. The
// timeout is re-armed for the write. After a write error the handler returns, and dropping `c`
// closes the connection.
static void send(Front* f, std::shared_ptr<Conn> c, Response r, bool close) {
  if (close) r.keep_alive(false);
  auto message = std::make_shared<Response>(std::move(r));
  c->stream.expires_after(std::chrono::seconds(f->o->timeoutSeconds));
  http::async_write(c->stream, *message, [f, c, message](beast::error_code ec, size_t) {
    if (ec) return;
    if (!message->keep_alive()) return closeAfter(c);
    readNext(f, c);
  });
}

// A fresh parser per request, limiting the body to 65536 bytes and the head to 8192. The single
// timer covers both head and body, so a slow sender is cut off after timeoutSeconds.
static void readNext(Front* f, std::shared_ptr<Conn> c) {
  c->parser.emplace();
  c->parser->body_limit(BOARD_BODY_MAX);
  c->parser->header_limit(8192);
  c->stream.expires_after(std::chrono::seconds(f->o->timeoutSeconds));
  http::async_read(c->stream, c->buffer, *c->parser, [f, c](beast::error_code ec, size_t) {
    // The client closed cleanly between requests.
    if (ec == http::error::end_of_stream) return closeAfter(c);
    // Counted under "upload" whatever the path. The connection is closed because the rest of the
    // oversized body is never read.
    if (ec == http::error::body_limit) {
      count("upload", 413);
      return send(f, c, error(http::status::payload_too_large, "too-large", "the body is larger than 65536 bytes"), true);
    }
    // Any other HTTP parse error gets 400 and a close, since the stream's position in the request
    // is unknown.
    if (ec && ec.category() == http::make_error_code(http::error::bad_target).category()) {
      count("other", 400);
      return send(f, c, error(http::status::bad_request, "bad-request", "malformed HTTP request"), true);
    }
    // Returning drops this handler's reference, which ends the connection.
    if (ec) return;  // timeout, reset: the connection is gone
    const Request& req = c->parser->get();
    send(f, c, handle(f, req, c->address), false);
  });
}

// Each connection gets its own strand, so its handlers never run at once across the io threads. A
// failed accept skips that connection but keeps the loop. Once the acceptor is closed and
// boardStopping is set, no new accept is armed.
static void accept(Front* f, tcp::acceptor* acceptor, net::io_context* io) {
  acceptor->async_accept(net::make_strand(*io), [f, acceptor, io](beast::error_code ec, tcp::socket socket) {
    if (!ec) {
      auto c = std::make_shared<Conn>(std::move(socket));
      beast::error_code e2;
      // If the peer is already gone, every such connection shares the address "?" and so one
      // bucket.
      const tcp::endpoint peer = c->stream.socket().remote_endpoint(e2);
      c->address = e2 ? std::string("?") : peer.address().to_string();
      readNext(f, c);
    }
    if (!boardStopping) accept(f, acceptor, io);
  });
}

bool Http_serve(const BoardOptions& o, Store* store) {
  Front front;
  front.o = &o;
  front.store = store;
  front.uploads.perSecond = o.uploadRate / 60.0;
  front.uploads.burst = o.uploadBurst;
  // The concurrency hint equals the thread count: the main thread runs io plus threads-1 more.
  net::io_context io(o.threads);
  tcp::acceptor acceptor(io);
  beast::error_code ec;
  const tcp::endpoint at(net::ip::make_address(o.listen, ec), (unsigned short)o.port);
  if (ec) {
    std::fprintf(stderr, "walzenritt-board: %s is no address to listen on\n", o.listen.c_str());
    return false;
  }
  acceptor.open(at.protocol(), ec);
  // reuse_address lets a restart bind the port while old connections linger in TIME_WAIT.
  if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(at, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    std::fprintf(stderr, "walzenritt-board: cannot listen on %s port %d: %s\n", o.listen.c_str(), o.port,
                 ec.message().c_str());
    return false;
  }
  // With port 0 the system picks the port, so the bound endpoint is printed, with IPv6 in URL
  // brackets. The flush lets a process reading a pipe see the line at once.
  const tcp::endpoint bound = acceptor.local_endpoint();
  const std::string host = bound.address().is_v6() ? "[" + bound.address().to_string() + "]" : bound.address().to_string();
  std::printf("walzenritt-board: listening on http://%s:%u/\n", host.c_str(), (unsigned)bound.port());
  std::fflush(stdout);
  accept(&front, &acceptor, &io);
  // A timer looks for the stop request.
  net::steady_timer watch(io);
  // boardStopping is set by the signal thread and cannot wake io itself, so this polls every 200
  // ms. Closing the acceptor and stopping io makes every run() return, leaving open connections
  // unfinished. It captures locals by reference, and they outlive io.run.
  std::function<void(beast::error_code)> look = [&](beast::error_code) {
    if (boardStopping) {
      acceptor.close();
      io.stop();
      return;
    }
    watch.expires_after(std::chrono::milliseconds(200));
    watch.async_wait(look);
  };
  // The first call arms the timer directly; its error argument is ignored.
  look({});
  std::vector<std::thread> threads;
  for (int i = 1; i < o.threads; i++) threads.emplace_back([&io] { io.run(); });
  io.run();
  for (std::thread& t : threads) t.join();
  return true;
}
