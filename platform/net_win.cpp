// net_win.cpp -- HTTP through WinHTTP (the system's certificates and proxy), each request on a
// thread of its own that the game's thread never waits for; random bytes, the data folder
#include <windows.h>
#include <bcrypt.h>
#include <winhttp.h>

#include <cstdlib>
#include <map>

#include "platform/file.h"
#include "platform/net.h"
#include "platform/sys.h"
#include "platform/sys_win.h"

// shlobj.h's folder numbers (its header clashes with file.h's names).
enum { LOCAL_APPDATA_FOLDER = 0x001c, FOLDER_CREATE = 0x8000 };

#ifndef WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY
#define WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY 4
#endif

namespace {

// Shared by the game's thread and the request's: whoever lets go last frees it.
struct Job {
  // The caller's request, copied into the job so that the thread reads its own copy after
  // Net_start returns.
  NetRequest request;
  // Only the request's thread writes this; the game's thread moves it out once done reads 1.
  NetAnswer answer;
  // One reference for the game's thread, held through jobs, and one for the request's thread;
  // release frees the job at the second drop, whichever thread makes it.
  LONG refs = 2;
  // Set to 1 by the request's thread after the answer is complete, and read with an interlocked
  // call.
  volatile LONG done = 0;
  uint32_t startedAt = 0;
};

void release(Job* job) {
  if (InterlockedDecrement(&job->refs) == 0) delete job;
}

// The requests the game's thread still holds, by id; only that thread touches this map and nextId.
std::map<NetId, Job*> jobs;
NetId nextId = 1;

// UTF-8 to UTF-16: the first call measures with the terminator counted, so "ab" gives 3 and a
// string of 2. An empty or unconvertible input gives an empty string.
std::wstring wide(const std::string& s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
  std::wstring w(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, &w[0], n);
  return w;
}

// Turns a WinHTTP error into a short reason; any other code comes out as its number.
std::string failure(DWORD e) {
  switch (e) {
    case ERROR_WINHTTP_TIMEOUT: return "timed out";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED: return "certificate refused";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "cannot connect";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "the server's name is unknown";
  }
  char text[64];
  std::snprintf(text, sizeof text, "network error %lu", (unsigned long)e);
  return text;
}

// Runs the whole request on the request's thread and writes only job->answer. It splits the URL,
// then opens a session, a connection and a request in turn, sends the body, reads the status,
// Retry-After and body, and closes every handle it opened. A failing step leaves a.error set.
void exchange(Job* job) {
  const NetRequest& r = job->request;
  NetAnswer& a = job->answer;
  const std::wstring url = wide(r.url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  wchar_t host[256] = L"", path[2048] = L"";
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 2048;
  wchar_t extra[2048] = L"";
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = 2048;
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) {
    a.error = "the address cannot be read";
    return;
  }
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  // The system's proxy settings (Windows 8.1 and later), else those of WinHTTP's own setup.
  HINTERNET session = WinHttpOpen(L"walzenritt", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  // When the automatic proxy type is refused, the second open uses the default one; if both fail,
  // the steps below are skipped down to the error.
  if (!session)
    session = WinHttpOpen(L"walzenritt", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, 0);
  // Each handle is opened only when the one before it was, so the first null one ends the chain
  // and GetLastError below still holds its reason.
  HINTERNET connection = session ? WinHttpConnect(session, host, parts.nPort, 0) : nullptr;
  const wchar_t* verb = r.method == NET_GET ? L"GET" : r.method == NET_POST ? L"POST" : L"DELETE";
  // The request target is the path followed by the query, e.g. /scores and ?page=2.
  const std::wstring target = std::wstring(path) + extra;
  HINTERNET request = connection ? WinHttpOpenRequest(connection, verb, target.c_str(), nullptr,
                                                      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                      secure ? WINHTTP_FLAG_SECURE : 0)
                                 : nullptr;
  if (!request) {
    a.error = failure(GetLastError());
  } else {
    const int t = (int)r.timeoutMs;
    // Resolving, sending and receiving each get the whole timeout, connecting at most 10 s: 30000
    // gives 30000, 10000, 30000, 30000.
    WinHttpSetTimeouts(request, t, t < 10000 ? t : 10000, t, t);
    // A POST or DELETE follows no redirect; a GET never from https to http (WinHTTP's default).
    DWORD policy = r.method == NET_GET ? WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP
                                       : WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    std::wstring headers;
    if (!r.bearer.empty()) headers += L"Authorization: Bearer " + wide(r.bearer) + L"\r\n";
    if (r.method == NET_POST) headers += L"Content-Type: application/octet-stream\r\n";
    const DWORD size = (DWORD)r.body.size();
    // A header length of -1 lets WinHTTP measure the null-terminated headers; the whole body goes
    // in this one call, so the total length equals its size.
    BOOL ok = WinHttpSendRequest(request, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                 (DWORD)-1L, size ? (void*)r.body.data() : WINHTTP_NO_REQUEST_DATA,
                                 size, size, 0);
    if (ok) ok = WinHttpReceiveResponse(request, nullptr);
    DWORD status = 0, length = sizeof status;
    if (ok)
      ok = WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &length, WINHTTP_NO_HEADER_INDEX);
    DWORD retry = 0;
    length = sizeof retry;
    // Retry-After is read only as a number of seconds and capped at 86400; without such a header
    // retryAfter keeps its value.
    if (ok && WinHttpQueryHeaders(request, WINHTTP_QUERY_RETRY_AFTER | WINHTTP_QUERY_FLAG_NUMBER,
                                  WINHTTP_HEADER_NAME_BY_INDEX, &retry, &length, WINHTTP_NO_HEADER_INDEX))
      a.retryAfter = retry > 86400 ? 86400 : retry;
    // Reads until nothing more is available, checking the limit before each growth, so an
    // over-long answer stops before it is stored.
    while (ok) {
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(request, &available)) ok = FALSE;
      if (!ok || available == 0) break;
      if (a.body.size() + available > NET_BODY_MAX) {
        a.error = "the answer is too long";
        ok = FALSE;
        break;
      }
      const size_t at = a.body.size();
      a.body.resize(at + available);
      DWORD got = 0;
      if (!WinHttpReadData(request, &a.body[at], available, &got)) ok = FALSE;
      // Shrinks to the bytes actually read, which may be fewer than announced.
      a.body.resize(at + got);
    }
    // Only a complete answer gets a status; on failure the body is cleared and the first error,
    // such as the length one above, is kept.
    if (ok) {
      a.status = (int)status;
      a.sent = size;  // WinHTTP does not tell the head's size
    } else {
      if (a.error.empty()) a.error = failure(GetLastError());
      a.body.clear();
      a.status = 0;
    }
  }
  // Closed innermost first.
  if (request) WinHttpCloseHandle(request);
  if (connection) WinHttpCloseHandle(connection);
  if (session) WinHttpCloseHandle(session);
}

// The answer is complete before done is set, and release comes last, so a job the game already
// dropped is freed here.
DWORD WINAPI runJob(void* context) {
  Job* job = static_cast<Job*>(context);
  exchange(job);
  InterlockedExchange(&job->done, 1);
  release(job);
  return 0;
}

}  // namespace

// Other schemes are refused before any thread exists; 0 is the failure id, with *why filled.
NetId Net_start(const NetRequest& request, std::string* why) {
  if (request.url.compare(0, 7, "http://") != 0 && request.url.compare(0, 8, "https://") != 0) {
    *why = "the address is neither http:// nor https://";
    return 0;
  }
  Job* job = new Job;
  job->request = request;
  job->startedAt = GetTickCount();
  HANDLE thread = CreateThread(nullptr, 0, runJob, job, 0, nullptr);
  if (!thread) {
    *why = SysWin_reason(GetLastError());
    // No thread took the job, so it is freed directly.
    delete job;
    return 0;
  }
  // Closing the handle does not stop the thread; it ends by itself.
  CloseHandle(thread);
  const NetId id = nextId++;
  // Ids wrap past 0, which stays the failure value.
  if (nextId == 0) nextId = 1;
  jobs[id] = job;
  return id;
}

// True once per id: it hands over the answer and forgets the id, so later polls of it return
// false.
bool Net_poll(NetId id, NetAnswer* answer) {
  auto it = jobs.find(id);
  if (it == jobs.end()) return false;
  Job* job = it->second;
  // Compare-exchange of 0 with 0 only reads done. The tick difference is unsigned, so it stays
  // right across GetTickCount's wrap: a 5000 ms timeout is given up after more than 7000 ms.
  if (InterlockedCompareExchange(&job->done, 0, 0)) {
    *answer = std::move(job->answer);
  } else if (GetTickCount() - job->startedAt > job->request.timeoutMs + 2000) {
    // WinHTTP's timeouts are per step: a server that trickles is given up here, its thread
    // left to end by itself.
    *answer = NetAnswer();
    answer->error = "timed out";
  } else {
    return false;
  }
  // Drops the game's reference; after a timeout the thread still holds the other and frees the job
  // when it ends.
  release(job);
  jobs.erase(it);
  return true;
}

// Forgets the id at once; the thread still runs to its end and frees the job, its answer unread.
// An unknown id is ignored.
void Net_cancel(NetId id) {
  auto it = jobs.find(id);
  if (it == jobs.end()) return;
  release(it->second);
  jobs.erase(it);
}

// Blocks, polling every 10 ms, with Net_poll's deadline still applying; an unknown id, never
// started, already polled or cancelled, gives "no request".
NetAnswer Net_wait(NetId id) {
  NetAnswer answer;
  while (!Net_poll(id, &answer)) {
    if (!jobs.count(id)) {
      answer.error = "no request";
      break;
    }
    Sleep(10);
  }
  return answer;
}

// True only when the status is 0; the system's preferred generator needs no algorithm handle,
// hence null.
bool Net_random(void* bytes, size_t size) {
  return BCryptGenRandom(nullptr, static_cast<PUCHAR>(bytes), (ULONG)size,
                         BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

// The game's folder as UTF-8, made when missing; empty with *why on failure, while a folder
// already there is no error.
std::string Net_dataFolder(std::string* why) {
  const std::wstring folder = SysWin_gameFolder(L"LOCALAPPDATA", LOCAL_APPDATA_FOLDER | FOLDER_CREATE);
  if (folder.empty()) {
    *why = "the folder for local application data is unknown";
    return "";
  }
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    *why = "cannot make " + SysWin_utf8(folder) + " (" + SysWin_reason(GetLastError()) + ")";
    return "";
  }
  return SysWin_utf8(folder);
}

// The user's own folder under %LOCALAPPDATA% is readable by that user alone.
bool Net_writePrivate(const std::string& path, const std::string& bytes, std::string* why) {
  const int e = File_create(path.c_str(), bytes.data(), bytes.size());
  // FILE_ERROR_EXISTS gets its own text, any other error File_errorText's.
  if (e) *why = e == FILE_ERROR_EXISTS ? "the name is taken" : File_errorText(e);
  return e == 0;
}

// No page board here: always empty, and telling a page does nothing.
std::string Net_pageBoard() { return ""; }
void Net_tellPage(const std::string&) {}
