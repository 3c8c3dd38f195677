// Page generation: a template of /www is expanded into the page tree /tmp/www under the
// generation lock, written beside its target and renamed over it, so that a page being sent
// is never missing or half written.
#include "core/page_path.h"
#include "core/template_engine.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/path_root.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace camcgi {

extern "C" {
char ej_redirect_tags[EJ_REDIRECT_TAGS_SIZE];
}

namespace {
constexpr const char *kLockFile = "/tmp/LCK";
constexpr int kLockAttempts = 10;
constexpr int kLockRetryMs = 200;
constexpr const char *kRedirectPage = "asp/autoredirect.asp";
const char *const kTreeDirs[] = {"/tmp/www", "/tmp/www/asp", "/tmp/www/root", "/tmp/www/admin", "/tmp/www/viewer"};

// Serialises generation among this process's threads; the lock file does so among processes.
std::mutex g_generation_mutex;

// The lock file; held only when this call created it.
class GenerationLock {
public:
    explicit GenerationLock(const char *page)
    {
        std::string path = root_path(kLockFile);
        for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
            fd_ = open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0444);
            if (fd_ >= 0)
                return;
            sleep_ms(kLockRetryMs);
        }
        sleep_ms(kLockRetryMs);
        fprintf(stderr, "Debug: ej:%d FAIL: %s\n", __LINE__, page);
        unlink(path.c_str());  // a lock left behind by a generator that died
    }
    ~GenerationLock()
    {
        if (fd_ < 0)
            return;  // a broken lock is not ours to remove
        close(fd_);
        unlink(root_path(kLockFile).c_str());
    }
    GenerationLock(const GenerationLock &) = delete;
    GenerationLock &operator=(const GenerationLock &) = delete;

private:
    int fd_ = -1;
};

void make_tree_dirs()
{
    for (const char *dir : kTreeDirs) {
        std::string path = root_path(dir);
        if (mkdir(path.c_str(), 0777) == 0)
            chmod(path.c_str(), 0777);  // the umask must not narrow it
    }
}

bool wireless_page_hidden(const std::string &source)
{
    return source.find("wireless.asp") != std::string::npos &&
           strcasecmp(nvram_safe_get("Properties.Wireless.Wireless").c_str(), "yes") != 0;
}

// Expands source (or nothing, for a hidden page) into a new file and renames it over target.
bool write_expanded(const std::string &source, const std::string &target)
{
    std::string real_target = root_path(target);
    std::string temp = temp_path_beside(real_target);
    int fd = open(temp.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        fprintf(stderr, "Debug: ej:%d Can't open %s\n", __LINE__, target.c_str());
        return false;
    }
    fchmod(fd, 0644);
    // The page is composed in memory and written with one call.
    char *page = nullptr;
    size_t length = 0;
    FILE *out = open_memstream(&page, &length);
    if (!out) {
        close(fd);
        unlink(temp.c_str());
        fprintf(stderr, "Debug: ej:%d Can't open %s\n", __LINE__, target.c_str());
        return false;
    }
    if (!wireless_page_hidden(source))
        do_ej(source.c_str(), out);
    bool ok = fflush(out) == 0 && !ferror(out);
    ok = fclose(out) == 0 && ok;
    for (size_t done = 0; ok && done < length;) {
        ssize_t n = write(fd, page + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    free(page);
    ok = close(fd) == 0 && ok;
    // The served tree is rebuilt at every start, so the page needs no fsync.
    if (!ok || rename(temp.c_str(), real_target.c_str()) != 0) {
        unlink(temp.c_str());
        fprintf(stderr, "Debug: ej:%d Can't write %s\n", __LINE__, target.c_str());
        return false;
    }
    return true;
}

bool link_page(const std::string &source, const std::string &target)
{
    std::string real_target = root_path(target);
    std::string temp = temp_path_beside(real_target);
    if (symlink(root_path(source).c_str(), temp.c_str()) != 0) {
        fprintf(stderr, "Debug: ej:%d Can't open %s\n", __LINE__, target.c_str());
        return false;
    }
    if (rename(temp.c_str(), real_target.c_str()) != 0) {
        unlink(temp.c_str());
        fprintf(stderr, "Debug: ej:%d Can't open %s\n", __LINE__, target.c_str());
        return false;
    }
    return true;
}

int generate_page(const char *page, int mode)
{
    // A page name is a path inside both trees; any other name names no page.
    if (!page || !page_path_confined(page))
        return 1000;
    GenerationLock lock(page);
    std::string source = std::string("/www") + "/" + page;
    std::string target = std::string("/tmp/www") + "/" + page;
    make_tree_dirs();
    struct stat st;
    if (stat(root_path(source).c_str(), &st) != 0) {
        unlink(root_path(target).c_str());  // a page without a template is not served
        return 1000;
    }
    bool ok = mode == 1 ? link_page(source, target) : write_expanded(source, target);
    return ok ? 1000 : 1002;
}

void store_tags(const char *tags)
{
    snprintf(ej_redirect_tags, sizeof ej_redirect_tags, "%s", tags ? tags : "");
}
}  // namespace

extern "C" CAMCGI_EXPORT int update_www(const char *page, int mode)
{
    std::lock_guard<std::mutex> guard(g_generation_mutex);
    return generate_page(page, mode);
}

extern "C" CAMCGI_EXPORT int update_redirect(const char *tags)
{
    std::lock_guard<std::mutex> guard(g_generation_mutex);
    store_tags(tags);
    return generate_page(kRedirectPage, 0);
}

extern "C" CAMCGI_EXPORT int do_redirect(FILE *stream, const char *tags)
{
    int fd;
    {
        std::lock_guard<std::mutex> guard(g_generation_mutex);
        store_tags(tags);
        generate_page(kRedirectPage, 0);
        // Opened before the lock is let go, so another redirect cannot change what is sent.
        fd = open(root_path(std::string("/tmp/www/") + kRedirectPage).c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (!stream) {
        if (fd >= 0)
            close(fd);
        return 0;
    }
    if (fd >= 0) {
        copy_fd_to_stream(fd, stream);
        close(fd);
    }
    return fflush(stream);
}

}  // namespace camcgi
