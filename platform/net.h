// net.h -- HTTP requests started now and answered later: nothing here makes the caller wait
// on the network (libcurl on a thread of its own, WinHTTP, the page's fetch)
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum NetMethod { NET_GET, NET_POST, NET_DELETE };

struct NetRequest {
  NetMethod method = NET_GET;
  std::string url;             // http:// or https://
  std::string bearer;          // sent as "Authorization: Bearer <bearer>" when not empty
  std::vector<uint8_t> body;   // POST: sent whole as application/octet-stream
  uint32_t timeoutMs = 15000;  // the whole exchange, connecting included
};

enum { NET_BODY_MAX = 1 << 20 };  // a longer answer is cut off and counts as no answer

struct NetAnswer {
  int status = 0;           // the HTTP status; 0: no answer, `error` says why
  std::string body;         // the answer's body (status 0: empty)
  std::string error;        // without an answer: "timed out", "certificate refused", ...
  uint32_t retryAfter = 0;  // seconds of a Retry-After header (0: none)
  uint64_t sent = 0;        // bytes of the request as it went out (head and body), 0 unknown
};

typedef uint32_t NetId;  // 0: none

// Starts a request, which then runs by itself: certificates are always checked (a bad one is
// no answer), a POST or DELETE follows no redirect (a 3xx is its answer), a GET follows at
// most three, never from https to http. 0 when it cannot start (the error in `why`).
NetId Net_start(const NetRequest& request, std::string* why);
// True once the request has ended, its answer in `answer`; the id is then spent.
bool Net_poll(NetId id, NetAnswer* answer);
// Forgets a request: its answer is never read (the exchange may run on to its timeout).
void Net_cancel(NetId id);
// The command line's way: polls until the answer is there.
NetAnswer Net_wait(NetId id);

// Fills `bytes` from the system's source of random numbers (never a seeded generator).
bool Net_random(void* bytes, size_t size);
// The player's data folder, made when missing ($XDG_DATA_HOME/walzenritt,
// %LOCALAPPDATA%\Walzenritt, the site's storage in a browser); "" with `why` when there is none.
std::string Net_dataFolder(std::string* why);
// Makes `path` a new file of `bytes` that only the player may read (0600), written whole before
// it takes its name; false with `why` (also when the name is taken).
bool Net_writePrivate(const std::string& path, const std::string& bytes, std::string* why);
// What the page says the board is (a browser build; "" elsewhere and by default).
std::string Net_pageBoard();
// The player key also where the page's own board view looks for it (a browser build).
void Net_tellPage(const std::string& key);
