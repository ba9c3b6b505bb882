// test_file_win.cpp -- the best-times file's device on Windows: the save's lock, a new file
// made whole, writes in place, what is not the player's regular file
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tests/test_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

void writeAll(const char* path, const Bytes& b) { ASSERT_TRUE(Test_writeBytes(path, b)); }

Bytes pattern(size_t n, uint8_t from) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = (uint8_t)(from + i);
  return b;
}

std::vector<std::string> folder() {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA("*", &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string n = found.cFileName;
    if (n != "." && n != "..") names.push_back(n);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

// Each test in a folder of its own under the temporary folder.
class FileWin : public ::testing::Test {
 protected:
  void SetUp() override {
    char base[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, base), 0u);
    dir = std::string(base) + "walzenritt-file-" + std::to_string(GetCurrentProcessId()) + "-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    ASSERT_TRUE(GetCurrentDirectoryA(MAX_PATH, home));
    ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
  }
  void TearDown() override {
    for (int op = 0; op < FILE_OP_COUNT; ++op) File_setFault(op, 0, 0);
    for (const std::string& n : folder()) {
      SetFileAttributesA(n.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!DeleteFileA(n.c_str())) RemoveDirectoryA(n.c_str());
    }
    SetCurrentDirectoryA(home);
    RemoveDirectoryA(dir.c_str());
  }
  std::string dir;
  char home[MAX_PATH] = {};
};

// The save's lock keeps a second save waiting and then failing, but never a reader: another
// game reads the table at its start-up while a save holds the lock.
TEST_F(FileWin, TheLockKeepsOutSavesButNotReaders) {
  writeAll("t.ttt", pattern(140, 1));
  FileHandle *first = nullptr, *second = nullptr, *reader = nullptr;
  ASSERT_EQ(File_open("t.ttt", 1, 0, &first), 0);
  ASSERT_EQ(File_lock(first, 0), 0);
  ASSERT_EQ(File_open("t.ttt", 1, 0, &second), 0);
  const DWORD t0 = GetTickCount();
  EXPECT_NE(File_lock(second, 200), 0);
  EXPECT_GE(GetTickCount() - t0, 150u) << "the second save waited";
  ASSERT_EQ(File_open("t.ttt", 0, 1, &reader), 0);
  Bytes got(140);
  size_t n = 0;
  EXPECT_EQ(File_read(reader, 0, got.data(), got.size(), &n), 0);
  EXPECT_EQ(n, 140u);
  EXPECT_EQ(got, pattern(140, 1));
  EXPECT_EQ(File_write(first, 0, pattern(140, 9).data(), 140), 0) << "the holder writes";
  EXPECT_EQ(File_close(first), 0);
  EXPECT_EQ(File_lock(second, 0), 0) << "closing released the lock";
  File_close(second);
  File_close(reader);
  EXPECT_EQ(Test_readBytes("t.ttt"), pattern(140, 9));
}

// A new file appears whole or not at all, never over one that is there, and leaves no
// temporary file behind whichever step fails.
TEST_F(FileWin, ANewFileIsWholeAndNeverReplacesOne) {
  const Bytes table = pattern(140, 3);
  EXPECT_EQ(File_create("t.ttt", table.data(), table.size()), 0);
  EXPECT_EQ(Test_readBytes("t.ttt"), table);
  EXPECT_EQ(File_create("t.ttt", pattern(140, 7).data(), 140), FILE_ERROR_EXISTS);
  EXPECT_EQ(Test_readBytes("t.ttt"), table);
  ASSERT_TRUE(DeleteFileA("t.ttt"));
  for (int op : {FILE_OP_CREATE, FILE_OP_WRITE, FILE_OP_SYNC, FILE_OP_LINK}) {
    File_setFault(op, 1, ERROR_DISK_FULL);
    EXPECT_EQ(File_create("t.ttt", table.data(), table.size()), (int)ERROR_DISK_FULL) << op;
    EXPECT_EQ(folder(), std::vector<std::string>{}) << op;
  }
  EXPECT_STRNE(File_errorText(ERROR_DISK_FULL), "");
}

// In place: the bytes after the table stay; room is reserved, and a file cut back to its
// old length is as it was.
TEST_F(FileWin, WritesInPlaceKeepWhatFollows) {
  writeAll("long.ttt", pattern(200, 0));
  FileHandle* f = nullptr;
  ASSERT_EQ(File_open("long.ttt", 1, 0, &f), 0);
  FileInfo info;
  ASSERT_EQ(File_info(f, &info), 0);
  EXPECT_EQ(info.kind, FILE_KIND_REGULAR);
  EXPECT_EQ(info.mine, 1);
  EXPECT_EQ(info.size, 200);
  ASSERT_EQ(File_write(f, 0, pattern(140, 50).data(), 140), 0);
  ASSERT_EQ(File_sync(f), 0);
  File_close(f);
  Bytes want = pattern(140, 50);
  const Bytes tail = pattern(200, 0);
  want.insert(want.end(), tail.begin() + 140, tail.end());
  EXPECT_EQ(Test_readBytes("long.ttt"), want);

  writeAll("short.ttt", pattern(60, 0));
  ASSERT_EQ(File_open("short.ttt", 1, 0, &f), 0);
  EXPECT_EQ(File_reserve(f, 140), 0);
  ASSERT_EQ(File_info(f, &info), 0);
  EXPECT_EQ(info.size, 60) << "reserving room does not lengthen the file";
  Bytes got(140);
  size_t n = 0;
  EXPECT_EQ(File_read(f, 0, got.data(), got.size(), &n), 0);
  EXPECT_EQ(n, 60u) << "a read stops at the end";
  ASSERT_EQ(File_write(f, 0, pattern(140, 1).data(), 140), 0);
  ASSERT_EQ(File_truncate(f, 60), 0);
  File_close(f);
  EXPECT_EQ(Test_readBytes("short.ttt"), pattern(60, 1));
}

// What is not a regular file the player may write is looked at but never opened to write.
TEST_F(FileWin, FoldersAndReadOnlyFilesAreNotWritten) {
  FileInfo info;
  EXPECT_EQ(File_look("none.ttt", &info), FILE_ERROR_MISSING);
  ASSERT_TRUE(CreateDirectoryA("dir.ttt", nullptr));
  EXPECT_EQ(File_look("dir.ttt", &info), 0);
  EXPECT_EQ(info.kind, FILE_KIND_OTHER);
  FileHandle* f = nullptr;
  EXPECT_NE(File_open("dir.ttt", 1, 0, &f), 0);
  EXPECT_EQ(f, nullptr);
  writeAll("ro.ttt", pattern(140, 5));
  ASSERT_TRUE(SetFileAttributesA("ro.ttt", FILE_ATTRIBUTE_READONLY));
  EXPECT_NE(File_open("ro.ttt", 1, 0, &f), 0);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(File_open("ro.ttt", 0, 0, &f), 0) << "read-only files are still read";
  if (f) File_close(f);
  EXPECT_EQ(Test_readBytes("ro.ttt"), pattern(140, 5));
}

// Temporary files of a save that was killed go when older than a minute; others stay.
TEST_F(FileWin, OldTemporaryFilesOfAKilledSaveAreRemoved) {
  for (const char* n : {"t.ttt.Ab12Cd", "t.ttt.Fresh1", "t.ttt.Ab-2Cd", "o.ttt.Ab12Cd"}) writeAll(n, {1});
  for (const char* n : {"t.ttt.Ab12Cd", "t.ttt.Ab-2Cd", "o.ttt.Ab12Cd"}) {
    const HANDLE h = CreateFileA(n, FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= 120ull * 10000000ull;
    const FILETIME old = {t.LowPart, t.HighPart};
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
    CloseHandle(h);
  }
  File_removeStale("t.ttt");
  std::vector<std::string> left = folder();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"o.ttt.Ab12Cd", "t.ttt.Ab-2Cd", "t.ttt.Fresh1"}));
}

}  // namespace
