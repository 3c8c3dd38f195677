#include "platform/mpool_driver.h"

#include "platform/path_root.h"

#include <atomic>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
std::atomic<MPoolDriver *> g_driver{nullptr};
}

void mpool_driver_use(MPoolDriver *driver)
{
    g_driver.store(driver, std::memory_order_release);
}

int mpool_open(int flags)
{
    if (MPoolDriver *d = g_driver.load(std::memory_order_acquire))
        return d->open(flags);
    return ::open(root_path("/dev/mpool").c_str(), flags | O_CLOEXEC);
}

int mpool_request(int fd, unsigned long request, void *arg)
{
    if (MPoolDriver *d = g_driver.load(std::memory_order_acquire))
        return d->request(fd, request, arg);
    return ::ioctl(fd, request, arg);
}

int mpool_close(int fd)
{
    if (MPoolDriver *d = g_driver.load(std::memory_order_acquire))
        return d->close(fd);
    return ::close(fd);
}
