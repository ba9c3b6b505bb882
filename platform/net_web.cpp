// net_web.cpp -- HTTP through the page's fetch: the page runs the exchange, the game picks the
// answer up when it is there; the data folder is the site's storage the game starts in
#include <emscripten.h>

#include <cstdlib>

#include "platform/net.h"

// Starts a fetch and returns its number. A POST or DELETE takes no redirect (its answer is
// then no answer), certificates are the browser's business (it refuses bad ones).
EM_JS(int, netWebStart, (int method, const char* url, const char* bearer, const uint8_t* body,
                         int size, int timeoutMs), {
  var net = Module['walzenrittNet'] = Module['walzenrittNet'] || { next: 1, jobs: {} };
  var id = net.next++;
  var job = { done: false, status: 0, body: null, error: '', retryAfter: 0 };
  net.jobs[id] = job;
  var init = { method: ['GET', 'POST', 'DELETE'][method], headers: {}, cache: 'no-store',
               credentials: 'omit', redirect: method == 0 ? 'follow' : 'manual' };
  var key = UTF8ToString(bearer);
  if (key) init.headers['Authorization'] = 'Bearer ' + key;
  if (method == 1) {
    init.body = HEAPU8.slice(body, body + size);
    init.headers['Content-Type'] = 'application/octet-stream';
  }
  var control = typeof AbortController == 'function' ? new AbortController() : null;
  if (control) init.signal = control.signal;
  var timer = setTimeout(function () { if (control) control.abort(); }, timeoutMs);
  var fail = function (why) {
    clearTimeout(timer);
    job.status = 0; job.body = null; job.error = why; job.done = true;
  };
  try {
    fetch(UTF8ToString(url), init).then(function (r) {
      if (r.type == 'opaqueredirect') return fail('redirected');
      var status = r.status;
      var retry = parseInt(r.headers.get('Retry-After') || '0', 10);
      return r.arrayBuffer().then(function (bytes) {
        if (bytes.byteLength > 1048576) return fail('the answer is too long');
        clearTimeout(timer);
        job.status = status;
        job.retryAfter = retry > 0 ? Math.min(retry, 86400) : 0;
        job.body = new Uint8Array(bytes);
        job.done = true;
      });
    }).catch(function (e) {
      fail(e && e.name == 'AbortError' ? 'timed out' : 'no answer (' + (e && e.message || e) + ')');
    });
  } catch (e) {
    fail('not sent (' + (e && e.message || e) + ')');
  }
  return id;
});

// -1 while the fetch runs; then the body's length, with status and Retry-After filled in.
EM_JS(int, netWebState, (int id, int* status, int* retryAfter), {
  var net = Module['walzenrittNet'];
  var job = net && net.jobs[id];
  if (!job) return -2;
  if (!job.done) return -1;
  HEAP32[status >> 2] = job.status;
  HEAP32[retryAfter >> 2] = job.retryAfter;
  return job.body ? job.body.length : 0;
});

// Copies the body and the error's text out and forgets the fetch.
EM_JS(void, netWebTake, (int id, uint8_t* body, char* error, int errorSize), {
  var net = Module['walzenrittNet'];
  var job = net.jobs[id];
  if (job.body) HEAPU8.set(job.body, body);
  stringToUTF8(job.error, error, errorSize);
  delete net.jobs[id];
});

EM_JS(void, netWebForget, (int id), {
  var net = Module['walzenrittNet'];
  if (net) delete net.jobs[id];
});

EM_JS(char*, netWebBoard, (), {
  var meta = document.querySelector('meta[name="walzenritt-board"]');
  var board = meta ? meta.getAttribute('content') || '' : '';
  if (board == 'this-site') board = location.origin + '/';
  var n = lengthBytesUTF8(board) + 1;
  var out = _malloc(n);
  stringToUTF8(board, out, n);
  return out;
});

EM_JS(void, netWebTellPage, (const char* key), {
  try { localStorage.setItem('walzenritt.playerKey', UTF8ToString(key)); } catch (e) {}
});

NetId Net_start(const NetRequest& request, std::string* why) {
  if (request.url.compare(0, 7, "http://") != 0 && request.url.compare(0, 8, "https://") != 0) {
    *why = "the address is neither http:// nor https://";
    return 0;
  }
  return (NetId)netWebStart((int)request.method, request.url.c_str(), request.bearer.c_str(),
                            request.body.data(), (int)request.body.size(), (int)request.timeoutMs);
}

bool Net_poll(NetId id, NetAnswer* answer) {
  int status = 0, retry = 0;
  const int length = netWebState((int)id, &status, &retry);
  if (length < 0) return false;
  *answer = NetAnswer();
  answer->body.resize((size_t)length);
  char error[200] = "";
  netWebTake((int)id, (uint8_t*)&answer->body[0], error, sizeof error);
  answer->status = status;
  answer->retryAfter = (uint32_t)retry;
  answer->error = error;
  return true;
}

void Net_cancel(NetId id) { netWebForget((int)id); }

NetAnswer Net_wait(NetId id) {
  NetAnswer answer;
  while (!Net_poll(id, &answer)) emscripten_sleep(10);
  return answer;
}

// The game runs in the site's storage (the page's pre.js changes into it).
std::string Net_dataFolder(std::string*) { return "."; }

std::string Net_pageBoard() {
  char* board = netWebBoard();
  std::string s = board;
  std::free(board);
  return s;
}

void Net_tellPage(const std::string& key) { netWebTellPage(key.c_str()); }
