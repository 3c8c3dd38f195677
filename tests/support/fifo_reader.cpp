#include "tests/support/fifo_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FifoReader::FifoReader(const std::string &native_path)
{
    if (::mkfifo(native_path.c_str(), 0600) == 0)
        fd_ = ::open(native_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

FifoReader::~FifoReader()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string FifoReader::take()
{
    std::string text;
    char buf[512];
    for (ssize_t n; fd_ >= 0 && (n = ::read(fd_, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    return text;
}
