// net_curl.cpp -- HTTP through libcurl's multi interface on a thread of its own; the game's
// thread only hands requests over and picks answers up, under one lock
#include <SDL.h>
#include <curl/curl.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/net.h"

namespace {

// One request from hand-over to answer: the caller's copy of the request, the answer the callbacks
// fill, and the libcurl handle and header list, which it owns until endJob frees them; `error` is
// libcurl's message buffer and `tooLong` marks a body cut at NET_BODY_MAX.
struct Job {
  NetId id = 0;
  NetRequest request;
  NetAnswer answer;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  char error[CURL_ERROR_SIZE] = "";
  bool tooLong = false;
};

// Shared by the game's thread and the worker's: `waiting`, `done`, `cancelled`, `nextId` and
// `stop` are only touched under `lock`, while jobs being transferred sit in run's own map, outside
// it.
struct Worker {
  std::mutex lock;
  std::condition_variable answered;  // the command line waits on it
  std::thread thread;
  CURLM* multi = nullptr;
  std::vector<std::unique_ptr<Job>> waiting;  // handed over, not yet started
  std::map<NetId, std::unique_ptr<Job>> done;
  std::vector<NetId> cancelled;
  NetId nextId = 1;
  bool stop = false;
};

// Made by the first Net_start, taken down at exit by stopWorker.
Worker* worker = nullptr;

// Returning fewer bytes than given makes libcurl end the transfer with an error, so endJob turns
// an overlong answer into status 0: a body of 1048000 bytes plus a chunk of 1000 makes 1049000,
// over 1048576, so it is cut.
size_t takeBody(char* data, size_t size, size_t n, void* context) {
  Job* job = static_cast<Job*>(context);
  if (job->answer.body.size() + size * n > NET_BODY_MAX) {
    job->tooLong = true;
    return 0;  // ends the transfer
  }
  job->answer.body.append(data, size * n);
  return size * n;
}

// Called once for each header line, its line end included, which strtol stops at; a Retry-After
// given as a date reads as 0 and counts as none, and seconds are held to at most one day.
size_t takeHeader(char* data, size_t size, size_t n, void* context) {
  Job* job = static_cast<Job*>(context);
  const std::string line(data, size * n);
  // A redirect followed starts a new head: only the last one's Retry-After counts.
  if (line.compare(0, 5, "HTTP/") == 0) job->answer.retryAfter = 0;
  if (line.size() > 12 && strncasecmp(line.c_str(), "retry-after:", 12) == 0) {
    const long seconds = std::strtol(line.c_str() + 12, nullptr, 10);
    if (seconds > 0) job->answer.retryAfter = (uint32_t)std::min(seconds, 86400L);
  }
  return size * n;
}

// Runs on the worker's thread under the lock; the job is stored as the handle's private pointer so
// that run finds it again when the transfer ends, and the body given to POSTFIELDS is not copied,
// so the job must live until endJob.
void startJob(Worker* w, Job* job) {
  const NetRequest& r = job->request;
  CURL* e = curl_easy_init();
  job->easy = e;
  curl_easy_setopt(e, CURLOPT_PRIVATE, job);
  curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
  curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);  // a name still being looked up never holds up quitting
#endif
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job->error);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, (long)r.timeoutMs);
  // Connecting gets at most ten seconds of the whole: a timeout of 15000 ms gives 10000 for
  // connecting, one of 5000 gives 5000.
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, (long)std::min<uint32_t>(r.timeoutMs, 10000));
  // Certificates and names are checked (libcurl's default, said here so that it stays so).
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "walzenritt");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, takeBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, job);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, takeHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, job);
  if (r.method == NET_GET) {
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 3L);
    // A request that starts on https may only be redirected to https; one on http may go to
    // either.
    const bool secure = r.url.compare(0, 8, "https://") == 0;
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  } else if (r.method == NET_POST) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, (const char*)r.body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)r.body.size());
    job->headers = curl_slist_append(job->headers, "Content-Type: application/octet-stream");
    // An empty Expect header keeps libcurl from waiting for a 100 Continue before it sends the
    // body.
    job->headers = curl_slist_append(job->headers, "Expect:");  // the body goes at once
  } else {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "DELETE");
  }
  if (!r.bearer.empty())
    job->headers = curl_slist_append(job->headers, ("Authorization: Bearer " + r.bearer).c_str());
  // The list must outlive the handle; endJob frees it only after curl_easy_cleanup.
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, job->headers);
  curl_multi_add_handle(w->multi, e);
}

// An HTTP error status such as 404 still comes with CURLE_OK, so only a failed exchange gets
// status 0, an emptied body and a reason.
void endJob(Worker* w, Job* job, CURLcode result) {
  long status = 0;
  curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t head = 0, body = 0;
  curl_easy_getinfo(job->easy, CURLINFO_REQUEST_SIZE, &head);
  curl_easy_getinfo(job->easy, CURLINFO_SIZE_UPLOAD_T, &body);
  // The request's size counts the body too when libcurl sent it with the head.
  job->answer.sent = (uint64_t)(head >= body ? head : head + body);
  if (result == CURLE_OK) {
    job->answer.status = (int)status;
  } else {
    job->answer.status = 0;
    job->answer.body.clear();
    if (job->tooLong) job->answer.error = "the answer is too long";
    else if (result == CURLE_OPERATION_TIMEDOUT) job->answer.error = "timed out";
    else if (result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_CACERT_BADFILE)
      job->answer.error = std::string("certificate refused: ") + job->error;
    else job->answer.error = job->error[0] ? job->error : curl_easy_strerror(result);
  }
  curl_multi_remove_handle(w->multi, job->easy);
  curl_easy_cleanup(job->easy);
  curl_slist_free_all(job->headers);
  job->easy = nullptr;
  job->headers = nullptr;
}

// Each round starts the waiting jobs and ends the cancelled ones under the lock, drives the
// transfers without it, moves each finished job to `done` and wakes Net_wait, then sleeps until
// curl_multi_wakeup or one second has passed.
void run(Worker* w) {
  std::map<NetId, std::unique_ptr<Job>> running;
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(w->lock);
      if (w->stop) break;
      for (auto& job : w->waiting) {
        startJob(w, job.get());
        const NetId id = job->id;
        running[id] = std::move(job);
      }
      w->waiting.clear();
      // An id no longer running (already done) is skipped.
      for (NetId id : w->cancelled) {
        auto it = running.find(id);
        if (it == running.end()) continue;
        endJob(w, it->second.get(), CURLE_ABORTED_BY_CALLBACK);
        running.erase(it);
      }
      w->cancelled.clear();
    }
    int still = 0;
    curl_multi_perform(w->multi, &still);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(w->multi, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      Job* job = nullptr;
      curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, (char**)&job);
      const CURLcode result = m->data.result;
      endJob(w, job, result);
      std::lock_guard<std::mutex> hold(w->lock);
      auto it = running.find(job->id);
      // Every handle in the multi belongs to a job in `running`, so the search finds it.
      w->done[job->id] = std::move(it->second);
      running.erase(it);
      w->answered.notify_all();
    }
    curl_multi_poll(w->multi, nullptr, 0, 1000, nullptr);
  }
  // Jobs still running at stop are freed without an answer.
  for (auto& entry : running) endJob(w, entry.second.get(), CURLE_ABORTED_BY_CALLBACK);
}

// At exit the thread is stopped and joined before anything it uses goes away.
void stopWorker() {
  if (!worker) return;
  {
    std::lock_guard<std::mutex> hold(worker->lock);
    worker->stop = true;
  }
  // Wakes the thread from curl_multi_poll so it sees `stop` at once rather than after up to a
  // second.
  curl_multi_wakeup(worker->multi);
  worker->thread.join();
  curl_multi_cleanup(worker->multi);
  delete worker;
  worker = nullptr;
  curl_global_cleanup();
}

// The first call starts libcurl, the multi handle and the thread, and has stopWorker run at exit;
// later calls find the worker there.
bool ensureWorker(std::string* why) {
  if (worker) return true;
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    *why = "libcurl did not start";
    return false;
  }
  worker = new Worker;
  worker->multi = curl_multi_init();
  worker->thread = std::thread(run, worker);
  std::atexit(stopWorker);
  return true;
}

}  // namespace

NetId Net_start(const NetRequest& request, std::string* why) {
  if (request.url.compare(0, 7, "http://") != 0 && request.url.compare(0, 8, "https://") != 0) {
    *why = "the address is neither http:// nor https://";
    return 0;
  }
  if (!ensureWorker(why)) return 0;
  auto job = std::make_unique<Job>();
  job->request = request;
  NetId id;
  {
    std::lock_guard<std::mutex> hold(worker->lock);
    id = worker->nextId++;
    // Ids skip 0 when they wrap, since 0 means no request.
    if (worker->nextId == 0) worker->nextId = 1;
    job->id = id;
    worker->waiting.push_back(std::move(job));
  }
  // Without this the thread would only start the job when its poll times out.
  curl_multi_wakeup(worker->multi);
  return id;
}

// The answer is moved out and its entry erased, so a second poll of the same id returns false.
bool Net_poll(NetId id, NetAnswer* answer) {
  if (!worker || !id) return false;
  std::lock_guard<std::mutex> hold(worker->lock);
  auto it = worker->done.find(id);
  if (it == worker->done.end()) return false;
  *answer = std::move(it->second->answer);
  worker->done.erase(it);
  return true;
}

// A finished request is simply dropped and a waiting one removed before it starts; only a running
// one is left for run to end, which needs the wakeup.
void Net_cancel(NetId id) {
  if (!worker || !id) return;
  {
    std::lock_guard<std::mutex> hold(worker->lock);
    if (worker->done.erase(id)) return;
    for (auto it = worker->waiting.begin(); it != worker->waiting.end(); ++it) {
      if ((*it)->id == id) {
        worker->waiting.erase(it);
        return;
      }
    }
    worker->cancelled.push_back(id);
  }
  curl_multi_wakeup(worker->multi);
}

NetAnswer Net_wait(NetId id) {
  NetAnswer answer;
  if (!worker || !id) {
    answer.error = "no request";
    return answer;
  }
  std::unique_lock<std::mutex> hold(worker->lock);
  // Sleeps until run notifies `answered` and the id is in `done`.
  worker->answered.wait(hold, [&] { return worker->done.count(id) != 0; });
  answer = std::move(worker->done[id]->answer);
  worker->done.erase(id);
  return answer;
}

std::string Net_dataFolder(std::string* why) {
  // Only an absolute XDG_DATA_HOME counts, as for the best times' data folder.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative value is removed from the environment so that SDL_GetPrefPath falls back to its
  // default place.
  if (xdg && xdg[0] != '/') unsetenv("XDG_DATA_HOME");
  char* path = SDL_GetPrefPath("", "walzenritt");  // made with its parents, mode 0700
  if (!path) {
    *why = SDL_GetError();
    return "";
  }
  std::string folder = path;
  SDL_free(path);
  // SDL's path ends in a separator; the folder is returned without it.
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

// Outside a browser there is no page: no board from it, nothing told to it.
std::string Net_pageBoard() { return ""; }
void Net_tellPage(const std::string&) {}
