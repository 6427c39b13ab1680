// Preloaded into the program by the tests (LD_PRELOAD): fsync() and
// fdatasync() of a file in the folder named by TARNWICK_TEST_FAIL_SYNC_IN
// fail with EIO, as on a disk that cannot write; every other call goes on to
// the C library.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <unistd.h>

namespace {

bool failsFor(int fd)
{
    const char *folder = std::getenv("TARNWICK_TEST_FAIL_SYNC_IN");
    if (!folder || !*folder)
        return false;
    // An unnamed temporary file reads "<folder>/#123 (deleted)".
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return false;
    target[length] = '\0';
    const std::size_t folderLength = std::strlen(folder);
    return std::strncmp(target, folder, folderLength) == 0 && target[folderLength] == '/';
}

int callNext(const char *name, int fd)
{
    using Sync = int (*)(int);
    const auto next = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, name));
    return next(fd);
}

} // namespace

extern "C" int fsync(int fd)
{
    if (failsFor(fd)) {
        errno = EIO;
        return -1;
    }
    return callNext("fsync", fd);
}

extern "C" int fdatasync(int fd)
{
    if (failsFor(fd)) {
        errno = EIO;
        return -1;
    }
    return callNext("fdatasync", fd);
}
