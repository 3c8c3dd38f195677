#include "core/tree_open.h"

#include "platform/path_root.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/openat2.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace camcgi {

namespace {

// The page tree and the web root, opened once under each path root; a sender keeps the pair
// it uses alive while another root replaces it.
struct TreeDirs {
    std::string root;
    int page = -1, web = -1;
    ~TreeDirs()
    {
        if (page >= 0)
            ::close(page);
        if (web >= 0)
            ::close(web);
    }
};

std::mutex g_mutex;
std::shared_ptr<TreeDirs> g_dirs;

std::shared_ptr<TreeDirs> tree_dirs(bool renew)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!renew && g_dirs && g_dirs->root == path_root())
        return g_dirs;
    auto dirs = std::make_shared<TreeDirs>();
    dirs->root = path_root();
    dirs->page = ::open(root_path("/tmp/www").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    dirs->web = ::open(root_path("/www").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    g_dirs = dirs;
    return dirs;
}

int open_beneath(int dir, const std::string &rel)
{
    struct open_how how = {};
    how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, dir, rel.c_str(), &how, sizeof how));
}

// Whether the first link on the way to rel in the tree is one the page tree's builder makes: to
// the same name in the web root (a folder, or a page linked unchanged).
bool links_to_web_root(const TreeDirs &dirs, const std::string &rel)
{
    char target[PATH_MAX];
    for (size_t end = rel.find('/');; end = rel.find('/', end + 1)) {
        std::string prefix = rel.substr(0, end);
        ssize_t n = ::readlinkat(dirs.page, prefix.c_str(), target, sizeof target);
        if (n > 0)
            return std::string_view(target, static_cast<size_t>(n)) == root_path("/www/" + prefix);
        if (n < 0 && errno != EINVAL)
            return false;  // missing, or not a folder
        if (end == std::string::npos)
            return false;
    }
}

bool removed(int dir)
{
    struct stat st;
    return ::fstat(dir, &st) == 0 && st.st_nlink == 0;
}

}  // namespace

int open_in_page_tree(std::string_view rel_view)
{
    std::string rel(rel_view);
    std::shared_ptr<TreeDirs> dirs = tree_dirs(false);
    if (dirs->page < 0)
        dirs = tree_dirs(true);  // the tree may have been made since
    if (dirs->page < 0) {
        errno = ENOENT;
        return -1;
    }
    int fd = open_beneath(dirs->page, rel);
    if (fd < 0 && errno == ENOENT && removed(dirs->page)) {
        dirs = tree_dirs(true);  // the tree was made again since it was opened
        fd = dirs->page >= 0 ? open_beneath(dirs->page, rel) : -1;
        if (dirs->page < 0)
            errno = ENOENT;
    }
    if (fd >= 0 || (errno != ELOOP && errno != EXDEV))
        return fd;
    if (dirs->web < 0 || !links_to_web_root(*dirs, rel)) {
        errno = ELOOP;
        return -1;
    }
    return open_beneath(dirs->web, rel);
}

}  // namespace camcgi
