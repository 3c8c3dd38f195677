#include "host/reply_tracker.h"
#include "host/header_text.h"

#include "platform/timed_io.h"

#include <map>
#include <mutex>
#include <strings.h>

namespace {

constexpr size_t kMaxReplyHead = 16384;

std::mutex g_watch_mutex;
std::map<int, ReplyTracker *> g_watched;

void observe_write(int fd, const void *buf, int len)
{
    if (len <= 0)
        return;
    std::lock_guard<std::mutex> lock(g_watch_mutex);
    auto it = g_watched.find(fd);
    if (it != g_watched.end())
        it->second->feed(std::string_view(static_cast<const char *>(buf), static_cast<size_t>(len)));
}

}  // namespace

void ReplyTracker::feed(std::string_view bytes)
{
    if (broken_)
        return;
    if (!head_done_) {
        size_t old = head_.size();
        head_.append(bytes);
        // The blank line may straddle two writes.
        size_t from = old >= 3 ? old - 3 : 0;
        size_t end = head_.find("\r\n\r\n", from);
        if (end == std::string::npos) {
            if (head_.size() > kMaxReplyHead)
                broken_ = true;
            return;
        }
        body_ = head_.size() - (end + 4);
        head_.resize(end + 2);
        head_done_ = true;
        parse_head();
    } else {
        body_ += bytes.size();
    }
    if (has_length_ && body_ > length_)
        broken_ = true;
}

void ReplyTracker::parse_head()
{
    std::string_view rest(head_);
    size_t eol = rest.find("\r\n");
    if (rest.substr(0, 5) != "HTTP/") {
        broken_ = true;
        return;
    }
    rest.remove_prefix(eol + 2);
    while (!rest.empty()) {
        eol = rest.find("\r\n");
        std::string_view line = rest.substr(0, eol);
        rest.remove_prefix(eol + 2);
        size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view name = trim(line.substr(0, colon));
        std::string_view value = trim(line.substr(colon + 1));
        if (equals_nocase(name, "Connection")) {
            keep_alive_ = equals_nocase(value, "keep-alive");
        } else if (equals_nocase(name, "Content-Length")) {
            uint64_t n = 0;
            bool digits = !value.empty() && value.size() <= 18;
            for (char c : value) {
                if (c < '0' || c > '9')
                    digits = false;
                else
                    n = n * 10 + static_cast<uint64_t>(c - '0');
            }
            if (!digits || (has_length_ && n != length_)) {
                broken_ = true;
                return;
            }
            has_length_ = true;
            length_ = n;
        }
    }
}

bool ReplyTracker::allows_keep_alive() const
{
    return head_done_ && !broken_ && keep_alive_ && has_length_ && body_ == length_;
}

void watch_replies(int fd, ReplyTracker *tracker)
{
    static std::once_flag installed;
    std::call_once(installed, [] { set_write_observer(observe_write); });
    std::lock_guard<std::mutex> lock(g_watch_mutex);
    g_watched[fd] = tracker;
}

void unwatch_replies(int fd)
{
    std::lock_guard<std::mutex> lock(g_watch_mutex);
    g_watched.erase(fd);
}
