// Parser of an HTTP/1.x request head: the request line and the headers the host hands on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr size_t kMaxRequestHead = 8192;  // request line, headers and the blank line
constexpr size_t kGatherMax = 16384;        // body bytes gathered before dispatch, at most
constexpr size_t kConfigMngLineMax = 10000;  // the one line ConfigMng reads after its head

struct ByteRange {
    uint32_t start = 0;
    uint32_t end = 0;  // last byte position, inclusive; 0 for a range without an end
};

struct RequestHead {
    std::string method;
    std::string target;   // as received, query included
    int version_minor = 1;  // HTTP/1.<minor>
    std::string host;
    bool has_content_length = false;
    int content_length = 0;
    bool has_transfer_encoding = false;
    std::string content_type;
    std::string user_agent;
    std::string referer;
    std::optional<std::string> authorization;
    std::string uid;      // value of the "uid" cookie
    bool connection_close = false;
    bool connection_keep_alive = false;
    std::string if_modified_since;
    std::optional<ByteRange> range;
};

// Offset just past the blank line that ends the head in buf, or npos when it is not there yet.
size_t find_head_end(std::string_view buf);

// Parses a whole head (ending with the blank line). nullopt for a malformed head, with the
// reason in *error.
std::optional<RequestHead> parse_request_head(std::string_view head, std::string *error = nullptr);

// "bytes=N-M" or "bytes=N-"; anything else (suffix ranges, lists, M < N, overflow) is no range.
std::optional<ByteRange> parse_byte_range(std::string_view value);

// Whether the client asked to keep the connection open after this request.
bool request_wants_keep_alive(const RequestHead &head);

// ConfigMng reads one line after its head, whatever its Content-Length says.
bool reads_a_line_after_head(const RequestHead &head);
// Talk-back uploads: their body is audio that the library's playback thread reads as it comes.
bool is_talkback_upload(const RequestHead &head);
// Whether the bytes after a head hold all the library will read of the request at once: the
// body up to its Content-Length (at most kGatherMax), or ConfigMng's one line (ended by "\n"
// or kConfigMngLineMax bytes long), nothing for a talk-back upload; peer_done when the peer has
// stopped sending.
bool request_gathered(const RequestHead &head, std::string_view after_head, bool peer_done);
