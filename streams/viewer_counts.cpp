#include "streams/viewer_counts.h"

#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/path_root.h"

#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char *kPipe = "/tmp/message";
constexpr const char *kStreamCountFile = "/tmp/stream_cnt";
constexpr const char *kStillCountFile = "/tmp/still_image_cnt";
constexpr int kWaitMs = 5000;
constexpr size_t kReadSize = 1023;
constexpr size_t kInfoSize = 1024;

struct ViewerState {
    std::mutex mutex;
    int info_counter = 1;
    int stream_count = 0;
    int still_count = 0;
    int http_stream_count = 0;
    std::string info;
};

ViewerState g_state;

// Start and stop of the reader thread; the thread itself only reads `stopping` and the wake pipe.
std::mutex g_life_mutex;
bool g_started = false;
std::thread g_reader;
int g_wake[2] = {-1, -1};

// The usual decimal reading: leading blanks and a sign, then digits; anything else gives 0.
int decimal(const char *text)
{
    long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

bool key_is(const char *line, size_t key_length, const char *key)
{
    return std::strlen(key) == key_length && strncasecmp(line, key, key_length) == 0;
}

// Waits until fd is readable or the wake pipe is written; 1 readable, 0 time-out or wake, -1 error.
int wait_readable(int fd, int timeout_ms, bool *woken)
{
    struct pollfd fds[2] = {{g_wake[0], POLLIN, 0}, {fd, POLLIN, 0}};
    int n = poll(fds, fd >= 0 ? 2 : 1, timeout_ms);
    if (n < 0)
        return errno == EINTR ? 0 : -1;
    if (fds[0].revents & POLLIN) {
        *woken = true;
        return 0;
    }
    return n > 0 && fd >= 0 && (fds[1].revents & POLLIN) ? 1 : 0;
}

// Opened read-write, the pipe always has a writer: writers never find it closed between two
// reads, and the reader never sees an end of file.
int open_pipe()
{
    int fd = ::open(root_path(kPipe).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void message_thread(int fd)
{
    std::string pending;  // a line a read cut in two waits here for its end
    for (;;) {
        bool woken = false;
        if (fd < 0) {
            fd = open_pipe();
            if (fd < 0) {
                printf("Can't open %s pipe!\n", kPipe);
                wait_readable(-1, kWaitMs, &woken);
                if (woken)
                    return;
                continue;
            }
        }
        int ready = wait_readable(fd, kWaitMs, &woken);
        if (woken)
            break;
        if (ready < 0) {
            perror("select");
            printf("select fail\n");
            ::close(fd);
            fd = -1;
            continue;
        }
        if (ready == 0)
            continue;
        char buf[kReadSize];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            continue;
        pending.append(buf, static_cast<size_t>(n));
        size_t start = 0;
        for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = pending.substr(start, end - start);
            camcgi::message_handle_line(line.c_str());
        }
        pending.erase(0, start);
        if (pending.size() > kReadSize) {
            // A line longer than any the writers send: taken as it stands rather than kept growing.
            camcgi::message_handle_line(pending.c_str());
            pending.clear();
        }
    }
    if (fd >= 0)
        ::close(fd);
}

bool closed_state(const char *key)
{
    return strcasecmp(nvram_safe_get("%s", key).c_str(), "closed") == 0;
}

}  // namespace

void camcgi::message_handle_line(const char *line)
{
    const char *colon = std::strchr(line, ':');
    if (!colon)
        return;
    size_t key_length = static_cast<size_t>(colon - line);
    const char *value = colon + 1;
    std::lock_guard<std::mutex> lock(g_state.mutex);
    if (key_is(line, key_length, "STREAM_VIEWER")) {
        g_state.stream_count = decimal(value);
        nvram_set_no_modify_flag("STREAM_VIEWER", value);
        write_file(kStreamCountFile, "w", value, static_cast<int>(std::strlen(value)));
    } else if (key_is(line, key_length, "STILLIMAGE_VIEWER")) {
        g_state.still_count = decimal(value);
        nvram_set_no_modify_flag("STILLIMAGE_VIEWER", value);
        write_file(kStillCountFile, "w", value, static_cast<int>(std::strlen(value)));
    } else if (key_is(line, key_length, "HTTPSTREAM_VIEWER")) {
        g_state.http_stream_count = decimal(value);
        nvram_set_no_modify_flag("HTTPSTREAM_VIEWER", value);
    } else if (key_is(line, key_length, "INFO")) {
        g_state.info.assign(value, strnlen(value, kInfoSize - 1));
        ++g_state.info_counter;
    }
}

extern "C" void write_file(const char *path, const char *mode, const void *bytes, int length)
{
    if (!path || !mode || (!bytes && length > 0))
        return;
    FILE *f = fopen(root_path(path).c_str(), mode);
    if (!f)
        return;
    if (length > 0)
        fwrite(bytes, 1, static_cast<size_t>(length), f);
    fclose(f);
}

extern "C" int get_file_count(const char *path)
{
    if (!path)
        return 0;
    FILE *f = fopen(root_path(path).c_str(), "r");
    if (!f)
        return 0;
    char buf[64] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = '\0';
    for (char *p = buf; *p; ++p)
        if (std::isdigit(static_cast<unsigned char>(*p)))
            return decimal(p);
    return 0;
}

extern "C" int message_init(void)
{
    std::lock_guard<std::mutex> life(g_life_mutex);
    if (g_started)
        return 0;
    std::string pipe = root_path(kPipe);
    struct stat st;
    // Only the camera's own programs (owner and group) may post counts.
    make_dirs("/tmp");
    if (stat(pipe.c_str(), &st) != 0 && mkfifo(pipe.c_str(), 0660) != 0)
        printf("create %s pipe fail!\n", kPipe);
    {
        std::lock_guard<std::mutex> lock(g_state.mutex);
        g_state.info_counter = 1;
        g_state.still_count = 0;
        g_state.http_stream_count = 0;
        g_state.info.clear();
        ::unlink(root_path(kStillCountFile).c_str());
        g_state.stream_count = get_file_count(kStreamCountFile);
    }
    if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    // Open before the first writer can come: a count posted right after start is not lost.
    int fd = open_pipe();
    try {
        g_reader = std::thread(message_thread, fd);
    } catch (const std::system_error &) {
        if (fd >= 0)
            ::close(fd);
        ::close(g_wake[0]);
        ::close(g_wake[1]);
        g_wake[0] = g_wake[1] = -1;
        return -1;
    }
    g_started = true;
    return 0;
}

void camcgi::message_stop()
{
    std::lock_guard<std::mutex> life(g_life_mutex);
    if (!g_started)
        return;
    char byte = 1;
    ssize_t ignored = ::write(g_wake[1], &byte, 1);
    (void)ignored;
    g_reader.join();
    ::close(g_wake[0]);
    ::close(g_wake[1]);
    g_wake[0] = g_wake[1] = -1;
    g_started = false;
}

namespace {
// The library's unload: the reader thread must not outlive the code it runs.
struct ReaderStop {
    ~ReaderStop() { camcgi::message_stop(); }
} g_reader_stop;
}  // namespace

extern "C" int message_retrieve(int /*fd*/, FILE *out)
{
    std::string text;
    {
        std::lock_guard<std::mutex> lock(g_state.mutex);
        int viewers = g_state.stream_count + g_state.still_count + g_state.http_stream_count;
        text = "VIEWER=" + std::to_string(viewers) + "\nINFO=" + std::to_string(g_state.info_counter) + ":" +
               g_state.info + "\n";
    }
    if (strcasecmp(nvram_safe_get("Brand.Brand").c_str(), "Calderwyn-Folvex") == 0) {
        text += std::string("INPUT=") + (closed_state("Input.I0.Active") ? "Active" : "Inactive") + "\n";
        text += std::string("OUTPUT=") + (closed_state("Output.O0.Active") ? "Active" : "Inactive") + "\n";
    }
    if (out) {
        fwrite(text.data(), 1, text.size(), out);
        fflush(out);
    }
    return 0;
}
