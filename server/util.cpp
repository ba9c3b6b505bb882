// util.cpp -- the checks of names and keys, hashing, JSON text, query strings, rate limits
#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "server/board.h"

// Counts bytes and allows only A to Z and the space, so an empty name passes and any byte outside
// ASCII fails.
bool Board_nameOk(const std::string& name) {
  if (name.size() > BOARD_NAME_MAX) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || c == ' ')) return false;
  return true;
}

// True only for exactly n characters from 0-9 and lowercase a-f, so uppercase hex fails.
static bool hexDigits(const std::string& s, size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool Board_keyOk(const std::string& key) { return hexDigits(key, 64); }
bool Board_runIdOk(const std::string& id) { return hexDigits(id, 24); }

// Returns the raw 32-byte digest, not text; Board_hex turns it into hex.
std::string Board_sha256(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_sha256(), nullptr);
  return std::string((const char*)digest, n);
}

std::string Board_hex(const std::string& raw) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The first 24 hex digits, that is the first 12 digest bytes, so the same file always gets the
// same id.
std::string Board_runId(const std::string& file) { return Board_hex(Board_sha256(file)).substr(0, 24); }

std::string Board_json(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += (char)c;
    } else if (c < 0x20 || c == 0x7f) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else if (c >= 0x80) {
      // Everything we write is ASCII; a stray byte is shown, never passed on raw.
      out += "\\ufffd";
    } else {
      out += (char)c;
    }
  }
  return out + "\"";
}

static int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes the first &-separated part whose undecoded name equals key exactly; a part without =
// matches with an empty value. Only %XX with two hex digits is decoded and + becomes a space, so
// "%41%2" gives "A%2".
bool Board_query(const std::string& query, const std::string& key, std::string* value) {
  size_t at = 0;
  while (at <= query.size()) {
    size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    const std::string part = query.substr(at, end - at);
    const size_t eq = part.find('=');
    if (part.substr(0, eq) == key) {
      const std::string raw = eq == std::string::npos ? "" : part.substr(eq + 1);
      std::string out;
      for (size_t i = 0; i < raw.size(); i++) {
        if (raw[i] == '%' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 && hexValue(raw[i + 2]) >= 0) {
          out += (char)(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
          i += 2;
        } else {
          out += raw[i] == '+' ? ' ' : raw[i];
        }
      }
      *value = out;
      return true;
    }
    at = end + 1;
  }
  return false;
}

bool Board_int(const std::string& text, long lo, long hi, long* value) {
  // Nine digits at most and no sign, so strtol cannot overflow a long and "-1" fails even when the
  // range allows it; leading zeros pass.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (v < lo || v > hi) return false;
  *value = v;
  return true;
}

// A token bucket per address: returns 0 and spends a token when one is left, otherwise the whole
// seconds to wait. With perSecond 1 and burst 2, two takes at 100 pass, the third returns (1 - 0)
// / 1 + 1 = 2, and at 101.1 the bucket holds 1.1, so the take passes.
int RateLimit_take(RateLimit* limit, const std::string& address, double now) {
  if (limit->perSecond <= 0) return 0;
  std::lock_guard<std::mutex> hold(limit->lock);
  if (limit->buckets.size() > 100000) limit->buckets.clear();  // a flood of addresses
  auto it = limit->buckets.find(address);
  // An address seen for the first time starts with a full burst.
  if (it == limit->buckets.end()) it = limit->buckets.emplace(address, std::make_pair(limit->burst, now)).first;
  double& tokens = it->second.first;
  tokens = std::min(limit->burst, tokens + (now - it->second.second) * limit->perSecond);
  it->second.second = now;
  if (tokens >= 1) {
    tokens -= 1;
    return 0;
  }
  return (int)((1 - tokens) / limit->perSecond) + 1;
}
