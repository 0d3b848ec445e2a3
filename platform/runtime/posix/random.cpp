#include "runtime/Runtime.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

// The kernel's pool through the device, for kernels without the call.
bool FromDevice(unsigned char* out, std::size_t size)
{
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool all = true;
    while (size > 0) {
        const ssize_t n = read(fd, out, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            all = false;
            break;
        }
        out += n;
        size -= static_cast<std::size_t>(n);
    }
    close(fd);
    return all;
}

}  // namespace

bool SystemRandomBytes(void* out, std::size_t size)
{
    auto* at = static_cast<unsigned char*>(out);
    while (size > 0) {
        // Never waiting: a pool not yet seeded at boot, like a kernel without
        // the call, sends the request to the device, which does not block.
        const ssize_t n = getrandom(at, size, GRND_NONBLOCK);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FromDevice(at, size);
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
