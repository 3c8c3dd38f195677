#include "platform/files.h"

#include "platform/crypto.h"
#include "platform/path_root.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
std::atomic<bool> g_fail_rename{false};
}

std::optional<std::string> read_file(std::string_view system_path)
{
    int fd = ::open(root_path(system_path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string out;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

bool write_control_file(std::string_view system_path, std::string_view data)
{
    int fd = ::open(root_path(system_path).c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0)
        return false;
    ssize_t n;
    do {
        n = ::write(fd, data.data(), data.size());
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    return n >= 0 && static_cast<size_t>(n) == data.size();
}

std::string temp_path_beside(std::string_view real_path)
{
    unsigned char bytes[8];
    if (!random_bytes(bytes, sizeof bytes))
        return {};
    std::string_view raw(reinterpret_cast<const char *>(bytes), sizeof bytes);
    return std::string(real_path) + ".tmp" + to_hex(raw);
}

int remove_leftover_temporaries(std::string_view system_path)
{
    fs::path target(root_path(system_path));
    const std::string prefix = target.filename().string() + ".tmp";
    constexpr size_t kDigits = 16;  // the random part of temp_path_beside
    std::error_code ec;
    int removed = 0;
    for (const fs::directory_entry &e : fs::directory_iterator(target.parent_path(), ec)) {
        std::string name = e.path().filename().string();
        if (name.size() != prefix.size() + kDigits || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (name.find_first_not_of("0123456789abcdef", prefix.size()) != std::string::npos)
            continue;
        std::error_code type_ec;
        if (!e.is_regular_file(type_ec) || e.is_symlink(type_ec))
            continue;  // only a file a crashed write could have left
        if (::unlink(e.path().c_str()) == 0)
            ++removed;
    }
    return removed;
}

bool write_file_atomic(std::string_view system_path, std::string_view data, mode_t mode)
{
    std::string target = root_path(system_path);
    std::string tmp;
    int fd = -1;
    // A name taken already (by chance or planted) is never reused: try a fresh one.
    for (int attempt = 0; attempt < 5 && fd < 0; ++attempt) {
        tmp = temp_path_beside(target);
        if (tmp.empty())
            return false;
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    ::fchmod(fd, mode);  // umask must not widen or narrow what the caller asked for
    bool ok = write_fully(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && g_fail_rename.exchange(false))
        ok = false;
    if (!ok || ::rename(tmp.c_str(), target.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    std::string dir = fs::path(target).parent_path().string();
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool append_file(std::string_view system_path, std::string_view data)
{
    int fd = ::open(root_path(system_path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = write_fully(fd, data);
    return (::close(fd) == 0) && ok;
}

bool remove_file(std::string_view system_path)
{
    std::string p = root_path(system_path);
    return ::unlink(p.c_str()) == 0 || errno == ENOENT;
}

bool remove_tree(std::string_view system_path)
{
    std::error_code ec;
    fs::remove_all(root_path(system_path), ec);
    return !ec;
}

bool make_dirs(std::string_view system_path, mode_t mode)
{
    std::error_code ec;
    fs::path p(root_path(system_path));
    if (fs::is_directory(p, ec))
        return true;
    fs::create_directories(p, ec);
    if (ec)
        return false;
    ::chmod(p.c_str(), mode);
    return true;
}

bool copy_file(std::string_view from, std::string_view to)
{
    std::error_code ec;
    fs::copy_file(root_path(from), root_path(to), fs::copy_options::overwrite_existing, ec);
    return !ec;
}

bool move_file(std::string_view from, std::string_view to)
{
    return ::rename(root_path(from).c_str(), root_path(to).c_str()) == 0;
}

bool file_exists(std::string_view system_path)
{
    struct stat st;
    return ::stat(root_path(system_path).c_str(), &st) == 0;
}

bool write_existing_file(std::string_view system_path, std::string_view data)
{
    int fd = ::open(root_path(system_path).c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = write_fully(fd, data);
    return (::close(fd) == 0) && ok;
}

bool write_fully(int fd, std::string_view data)
{
    const char *p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

void files_fail_next_rename(bool fail)
{
    g_fail_rename.store(fail);
}

void remove_matching_files(const std::string &dir, std::string_view suffix, std::string_view keep)
{
    if (dir.empty())
        return;  // "rm -f /*" was never meant
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(root_path(dir), ec)) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.' || name == keep)
            continue;  // the shell's * does not match dot files
        if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        if (entry.is_directory(ec) && !entry.is_symlink(ec))
            continue;  // rm -f leaves folders
        names.push_back(name);
    }
    std::string base = dir.back() == '/' ? dir : dir + "/";
    for (const auto &name : names)
        remove_file(base + name);
}
