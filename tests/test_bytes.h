// test_bytes.h -- a whole file read as bytes, and bytes written as a whole file, for tests
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

// The file's bytes; none when it cannot be opened.
inline std::vector<uint8_t> Test_readBytes(const char* path) {
  std::vector<uint8_t> b;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return b;
  int c;
  while ((c = std::fgetc(f)) != EOF) b.push_back((uint8_t)c);
  std::fclose(f);
  return b;
}

// Makes or replaces the file with the bytes; false when it cannot be opened for writing.
inline bool Test_writeBytes(const char* path, const std::vector<uint8_t>& b) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
  return true;
}
