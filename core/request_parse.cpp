// Request parsing: the query or body into the key table, and the table's readers.
#include "camcgi/httpd.h"
#include "core/key_table.h"
#include "platform/clock.h"
#include "platform/timed_io.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <strings.h>
#include <unordered_map>
#include <vector>

namespace camcgi {

namespace {
struct KeyTable {
    size_t capacity = 0;
    std::vector<std::pair<char *, char *>> pairs;
    std::unordered_map<std::string_view, size_t> index;
    std::vector<std::unique_ptr<char[]>> owned;  // the parsed texts the pairs point into
};

std::unique_ptr<KeyTable> g_table;

// Each parse works on a copy of its own, so the caller may reuse the text (post_buf) for
// the next parse without leaving earlier pairs pointing at overwritten bytes.
char *own_copy(KeyTable &t, const char *s)
{
    size_t n = std::strlen(s) + 1;
    t.owned.push_back(std::make_unique<char[]>(n));
    std::memcpy(t.owned.back().get(), s, n);
    return t.owned.back().get();
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c - 'a' + 10;
}

// A decoded piece whose text holds a NUL, or whose name holds a control byte: the C string
// the key table keeps would not be the text the client sent.
bool name_is_odd(std::string_view piece)
{
    size_t eq = piece.find('=');
    for (size_t i = 0; i < piece.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(piece[i]);
        if (c == 0 || ((c < 0x20 || c == 0x7f) && i < eq))
            return true;
    }
    return false;
}

constexpr long kDrainUnstated = 4096;  // bytes dropped when the request states no length
constexpr int64_t kDrainMs = 50;       // nor for longer than this: a sender never holds the thread

// Drops what the client still sends of its request: at most left bytes (the rest of its
// Content-Length; below 0 when it states none: a small fixed amount), only what is already
// there, and within a fixed time.
void drain(int fd, long left)
{
    if (left < 0)
        left = kDrainUnstated;
    const int64_t end = monotonic_ms() + kDrainMs;
    char junk[128];
    while (left > 0 && monotonic_ms() < end) {
        int n = safe_read(fd, junk, static_cast<int>(std::min<long>(left, sizeof junk)));
        if (n <= 0)
            break;
        left -= n;
    }
}
}

void for_each_query_field(char *text, const std::function<void(char *name, char *value)> &fn, bool *odd_name)
{
    for (char *piece = text; piece;) {
        char *amp = std::strchr(piece, '&');
        if (amp)
            *amp = '\0';
        if (*piece) {
            size_t decoded = decode_in_place(piece);  // before the split: an encoded "=" in a name splits there
            if (odd_name && name_is_odd(std::string_view(piece, decoded)))
                *odd_name = true;
            if (char *eq = std::strchr(piece, '=')) {
                *eq = '\0';
                char *name = piece;
                if (strncasecmp(name, "root.", 5) == 0)
                    name += 5;
                fn(name, eq + 1);
            }
        }
        piece = amp ? amp + 1 : nullptr;
    }
}

size_t key_table_size()
{
    return g_table ? g_table->pairs.size() : 0;
}

bool key_table_exists()
{
    return g_table != nullptr;
}

extern "C" CAMCGI_EXPORT void unescape(char *s)
{
    if (s)
        decode_in_place(s);
}

size_t decode_in_place(char *s)
{
    size_t len = std::strlen(s);
    size_t out = 0;
    for (size_t in = 0; in < len; ++in) {
        char c = s[in];
        if (c == '+') {
            s[out++] = ' ';
        } else if (c == '%' && in + 2 < len && std::isxdigit(static_cast<unsigned char>(s[in + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(s[in + 2]))) {
            s[out++] = static_cast<char>(hex_value(s[in + 1]) * 16 + hex_value(s[in + 2]));
            in += 2;
        } else {
            s[out++] = c;  // a "%" without two hex digits stays as it is
        }
    }
    s[out] = '\0';
    return out;
}

extern "C" CAMCGI_EXPORT void set_cgi(char *name, char *value)
{
    if (!g_table || !name || !value)
        return;
    KeyTable &t = *g_table;
    if (t.index.count(name))
        return;  // the first pair with a name wins
    if (t.pairs.size() >= t.capacity)
        return;  // beyond the table's capacity
    t.pairs.emplace_back(name, value);
    t.index.emplace(name, t.pairs.size() - 1);
}

extern "C" CAMCGI_EXPORT char *get_cgi(const char *name)
{
    if (!g_table || !name)
        return nullptr;
    auto it = g_table->index.find(name);
    return it == g_table->index.end() ? nullptr : g_table->pairs[it->second].second;
}

extern "C" CAMCGI_EXPORT void init_cgi(char *query)
{
    if (!query) {
        g_table.reset();
        return;
    }
    size_t pieces = 1;
    for (const char *p = query; *p; ++p)
        pieces += (*p == '&');
    if (!g_table) {
        g_table = std::make_unique<KeyTable>();
        g_table->capacity = pieces + 1;
        g_table->pairs.reserve(g_table->capacity);
        g_table->index.reserve(g_table->capacity);
    }
    for_each_query_field(own_copy(*g_table, query), [](char *name, char *value) { set_cgi(name, value); });
}

extern "C" CAMCGI_EXPORT int cgi_in(const char *method, const char *url, httpd_fd *conn, int content_length,
                                    const char *cgi_name)
{
    if (!conn || !conn->stream)
        return CGI_FAIL;
    if (!post_buf) {
        post_buf = static_cast<char *>(std::calloc(1, POST_BUF_SIZE));
        if (!post_buf) {
            fprintf(stderr, "Debug: cgi_parse:%d cgi_in : post_buf == NULL\n", __LINE__);
            return CGI_FAIL;
        }
    }
    if (method && strcasecmp(method, "post") == 0) {
        int size = content_length < 9999 ? content_length + 1 : POST_BUF_SIZE;
        if (size < 1)
            size = 1;
        post_buf[0] = '\0';
        int n = fgets_with_timeout(conn->fd, post_buf, size, 2000);
        drain(conn->fd, content_length > 0 ? std::max(content_length - std::max(n, 0), 0) : -1);
        if (n < 1)
            return CGI_FAIL;
        init_cgi(post_buf);
        return CGI_DONE;
    }
    if (method && strcasecmp(method, "get") == 0) {
        const char *u = url ? url : "";
        const char *name = cgi_name ? cgi_name : "";
        char with_mark[128];
        snprintf(with_mark, sizeof with_mark, "%s?", name);
        const char *query = nullptr;
        if (const char *at = std::strstr(u, with_mark))
            query = at + std::strlen(with_mark);
        else if (const char *at2 = std::strstr(u, name))
            query = at2 + std::strlen(name);
        if (!query) {
            drain(conn->fd, content_length > 0 ? content_length : -1);
            return CGI_FAIL;
        }
        // post_buf holds at most 9,999 characters; a longer query is cut there.
        snprintf(post_buf, POST_BUF_SIZE, "%s", query);
        init_cgi(post_buf);
        drain(conn->fd, content_length > 0 ? content_length : -1);
        return CGI_DONE;
    }
    drain(conn->fd, content_length > 0 ? content_length : -1);
    return CGI_DONE;
}

}  // namespace camcgi
