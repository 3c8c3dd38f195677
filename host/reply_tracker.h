// Follows the bytes of one reply to tell whether the connection may stay open after it:
// only when the head said "Connection: keep-alive", carried a Content-Length, and exactly
// that many body bytes followed.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class ReplyTracker {
public:
    void feed(std::string_view bytes);
    bool allows_keep_alive() const;

private:
    void parse_head();

    std::string head_;
    bool head_done_ = false;
    bool broken_ = false;      // unreadable head, or bytes past the announced body
    bool keep_alive_ = false;
    bool has_length_ = false;
    uint64_t length_ = 0;
    uint64_t body_ = 0;
};

// Feeds every timed write on fd to tracker until unwatch_replies(fd). Safe from any thread.
void watch_replies(int fd, ReplyTracker *tracker);
void unwatch_replies(int fd);
