#include "platform/fifo.h"

#include "platform/no_sigpipe.h"
#include "platform/path_root.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int fifo_write(std::string_view system_path, std::string_view text)
{
    // O_NONBLOCK makes the open fail at once (ENXIO) when no daemon reads the pipe.
    int fd = ::open(root_path(system_path).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        ::close(fd);
        return -1;  // a plain file in the pipe's place would be overwritten from its start
    }
    ssize_t n;
    {
        NoSigpipe guard;  // the reader may leave between open and write
        do {
            n = ::write(fd, text.data(), text.size());
        } while (n < 0 && errno == EINTR);
    }
    ::close(fd);
    // A full pipe (EAGAIN) or a line cut short is a failure: no waiting on the daemon.
    return n >= 0 && static_cast<size_t>(n) == text.size() ? 0 : -1;
}

bool fifo_has_reader(std::string_view system_path)
{
    // Opening for writing without blocking succeeds only while someone reads.
    int fd = ::open(root_path(system_path).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    bool fifo = ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
    ::close(fd);
    return fifo;
}
