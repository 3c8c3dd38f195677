// Sizes of the dispatcher's working buffers that gen_httpd_hdr fills, and the reply head that
// my_send_headers writes, composed apart so a sender can write it together with a body.
#pragma once
#include <cstddef>
#include <string>

namespace camcgi {
constexpr size_t kHeadExtraLinesSize = 265;
constexpr size_t kHeadContentTypeSize = 256;
constexpr int kHeadTimeoutMs = 1000;  // a head is written within this

// The bytes of one reply head, in a buffer of its own (on the heap only for a head longer than
// any the library writes).
class ReplyHead {
public:
    ReplyHead(int status, const char *reason, const char *extra_lines, const char *content_type, int keep_alive);
    ReplyHead(const ReplyHead &) = delete;
    ReplyHead &operator=(const ReplyHead &) = delete;
    const char *data() const { return long_.empty() ? text_ : long_.data(); }
    size_t size() const { return size_; }

private:
    char text_[1024];
    size_t size_ = 0;
    std::string long_;
};
}  // namespace camcgi
