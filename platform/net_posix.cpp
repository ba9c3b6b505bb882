// net_posix.cpp -- the board's few system needs on POSIX (Linux and the browser): random bytes
// from the system, and a file only its owner reads
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/net.h"

bool Net_random(void* bytes, size_t size) {
  uint8_t* at = static_cast<uint8_t*>(bytes);
  while (size > 0) {
    const size_t n = size < 256 ? size : 256;  // getentropy's most at once
    if (getentropy(at, n) != 0) return false;
    at += n;
    size -= n;
  }
  return true;
}

bool Net_writePrivate(const std::string& path, const std::string& bytes, std::string* why) {
  // Written whole under a name of its own, then linked to its name, which must be free.
  const std::string temp = path + ".new";
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *why = std::string(std::strerror(errno));
    return false;
  }
  size_t done = 0;
  int e = 0;
  while (done < bytes.size() && !e) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR) e = errno;
    if (n > 0) done += (size_t)n;
  }
  if (!e && ::fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && !e) e = errno;
  if (!e && ::link(temp.c_str(), path.c_str()) != 0) {
    e = errno;
    // A file system without links (the browser's says EMLINK): one game at a time there, so
    // a look before the rename is enough.
    if (e != EEXIST) e = ::access(path.c_str(), F_OK) == 0 ? EEXIST : ::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
  }
  ::unlink(temp.c_str());
  if (e) {
    *why = std::strerror(e);
    return false;
  }
  return true;
}
