#include "platform/private_files.h"

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/path_root.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TempFile::~TempFile()
{
    close();
}

TempFile::TempFile(TempFile &&other) noexcept : path_(std::move(other.path_)), fd_(other.fd_)
{
    other.fd_ = -1;
}

TempFile &TempFile::operator=(TempFile &&other) noexcept
{
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool TempFile::write(std::string_view data)
{
    if (fd_ < 0)
        return false;
    while (!data.empty()) {
        ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool TempFile::close()
{
    if (fd_ < 0)
        return true;
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0;
}

std::optional<TempFile> create_temp_file(std::string_view system_prefix, std::string_view suffix)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        unsigned char random[8];
        if (!random_bytes(random, sizeof random))
            return std::nullopt;
        std::string path = std::string(system_prefix) + "." +
                           to_hex(std::string_view(reinterpret_cast<const char *>(random), sizeof random)) +
                           std::string(suffix);
        int fd = ::open(root_path(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return TempFile(std::move(path), fd);
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> write_temp_file(std::string_view system_prefix, std::string_view data,
                                           std::string_view suffix)
{
    std::optional<TempFile> file = create_temp_file(system_prefix, suffix);
    if (!file)
        return std::nullopt;
    std::string path = file->path();
    bool ok = file->write(data);
    ok = file->close() && ok;
    if (!ok) {
        ::unlink(root_path(path).c_str());
        return std::nullopt;
    }
    return path;
}

bool make_private_dir(std::string_view system_path)
{
    return make_dirs(system_path, 0700) && ::chmod(root_path(system_path).c_str(), 0700) == 0;
}

bool write_private_file(std::string_view system_path, std::string_view data)
{
    return write_file_atomic(system_path, data, 0600);
}
