// Request parsing: the query or body into the key table, and the table's readers.
#include "camcgi/httpd.h"
#include "core/key_table.h"
#include "platform/clock.h"
#include "platform/timed_io.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <strings.h>
#include <type_traits>
#include <vector>

namespace camcgi {

namespace {
struct Pair {
    char *name;
    char *value;
};

// An index slot: the name's hash and the pair's place plus one (0 for an empty slot).
struct Slot {
    uint32_t hash;
    uint32_t pair;
};

// The memory of one parse, one allocation: the first parse's holds the table itself, its pairs
// and its index, then every parse's holds its own copy of the parsed text.
struct Block {
    Block *next;
};

struct KeyTable {
    Block *blocks;  // the first block holds this table
    size_t capacity;
    size_t count;
    size_t mask;  // index slots - 1
    Pair *pairs;
    Slot *slots;
};

KeyTable *g_table = nullptr;

constexpr size_t align_up(size_t n, size_t a)
{
    return (n + a - 1) / a * a;
}

uint32_t name_hash(const char *s, size_t len)
{
    uint64_t h = 0x9e3779b97f4a7c15ull ^ len;
    uint64_t w = 0;
    if (len >= 8) {
        const char *last = s + len - 8;
        for (; s < last; s += 8) {
            std::memcpy(&w, s, 8);
            h = (h ^ w) * 0xff51afd7ed558ccdull;
        }
        std::memcpy(&w, last, 8);  // the last eight bytes, overlapping the word before
    } else {
        for (size_t i = 0; i < len; ++i)
            w |= static_cast<uint64_t>(static_cast<uint8_t>(s[i])) << (8 * i);
    }
    h ^= w;
    // Every input bit reaches the low bits the index uses.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

// The slot of name, or the empty slot where it would go.
Slot &slot_of(KeyTable &t, const char *name, uint32_t hash)
{
    for (size_t i = hash & t.mask;; i = (i + 1) & t.mask) {
        Slot &s = t.slots[i];
        if (!s.pair || (s.hash == hash && std::strcmp(t.pairs[s.pair - 1].name, name) == 0))
            return s;
    }
}

// The first pair with a name wins; pairs beyond the table's capacity are dropped.
void store_pair(KeyTable &t, char *name, uint32_t hash, char *value)
{
    Slot &s = slot_of(t, name, hash);
    if (s.pair || t.count >= t.capacity)
        return;
    t.pairs[t.count] = {name, value};
    s = {hash, static_cast<uint32_t>(++t.count)};
}

// The table for a first parse of pieces pieces, with room behind it for text_size bytes of
// text; null when memory is short.
KeyTable *new_table(size_t pieces, size_t text_size, char *&text)
{
    size_t capacity = pieces + 1;
    size_t slots = 16;
    while (slots < 2 * capacity)
        slots *= 2;
    const size_t at_table = align_up(sizeof(Block), alignof(KeyTable));
    const size_t at_pairs = align_up(at_table + sizeof(KeyTable), alignof(Pair));
    const size_t at_slots = align_up(at_pairs + capacity * sizeof(Pair), alignof(Slot));
    const size_t at_text = at_slots + slots * sizeof(Slot);
    char *mem = static_cast<char *>(std::malloc(at_text + text_size));
    if (!mem)
        return nullptr;
    auto *block = reinterpret_cast<Block *>(mem);
    block->next = nullptr;
    auto *t = reinterpret_cast<KeyTable *>(mem + at_table);
    t->blocks = block;
    t->capacity = capacity;
    t->count = 0;
    t->mask = slots - 1;
    t->pairs = reinterpret_cast<Pair *>(mem + at_pairs);
    t->slots = reinterpret_cast<Slot *>(mem + at_slots);
    std::memset(static_cast<void *>(t->slots), 0, slots * sizeof(Slot));
    text = mem + at_text;
    return t;
}

// Room for text_size more bytes of text, kept until the table ends.
char *new_text_block(KeyTable &t, size_t text_size)
{
    const size_t at_text = sizeof(Block);
    char *mem = static_cast<char *>(std::malloc(at_text + text_size));
    if (!mem)
        return nullptr;
    auto *block = reinterpret_cast<Block *>(mem);
    block->next = t.blocks->next;  // the table's own block stays first
    t.blocks->next = block;
    return mem + at_text;
}

void free_table(KeyTable *t)
{
    Block *first = t->blocks;
    for (Block *b = first->next; b;) {
        Block *next = b->next;
        std::free(b);
        b = next;
    }
    std::free(first);
}

// "&" bytes in the first len bytes of s, sixteen at a time.
size_t count_ampersands(const char *s, size_t len)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
    constexpr uint64_t kAmps = kOnes * '&';
    // 1 in the low bit of each byte of x that is "&".
    auto amps = [](uint64_t x) {
        x ^= kAmps;
        return (~(((x & kLow7) + kLow7) | x | kLow7)) >> 7;
    };
    size_t count = 0;
    size_t i = 0;
    while (i + 16 <= len) {
        uint64_t lanes = 0;  // a counter per byte, emptied before it can overflow
        for (int round = 0; round < 127 && i + 16 <= len; ++round, i += 16) {
            uint64_t a, b;
            std::memcpy(&a, s + i, 8);
            std::memcpy(&b, s + i + 8, 8);
            lanes += amps(a) + amps(b);
        }
        // The eight counters (each at most 254) added up in pairs, then in fours, then all.
        uint64_t pairs = (lanes & 0x00ff00ff00ff00ffull) + ((lanes >> 8) & 0x00ff00ff00ff00ffull);
        count += (pairs * 0x0001000100010001ull) >> 48;
    }
    for (; i < len; ++i)
        count += s[i] == '&';
    return count;
}

// The value of each hex digit, -1 for every other byte.
struct HexDigits {
    int8_t value[256];
    constexpr HexDigits() : value()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = c >= '0' && c <= '9'   ? static_cast<int8_t>(c - '0')
                       : c >= 'a' && c <= 'f' ? static_cast<int8_t>(c - 'a' + 10)
                       : c >= 'A' && c <= 'F' ? static_cast<int8_t>(c - 'A' + 10)
                                              : -1;
    }
};
constexpr HexDigits kHex;

int hex_of(char c)
{
    return kHex.value[static_cast<uint8_t>(c)];
}

bool is_control(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

// The byte a piece's text stands for at r, which it then passes: a "+" a blank, a "%" with two
// hex digits their byte.
char decoded_at(char *&r)
{
    char c = *r++;
    if (c == '+')
        return ' ';
    if (c == '%') {
        int hi = hex_of(r[0]);
        int lo = hi >= 0 ? hex_of(r[1]) : -1;
        if (lo >= 0) {
            r += 2;
            return static_cast<char>(hi * 16 + lo);
        }
    }
    return c;
}

bool starts_with_root(const char *name)
{
    return (name[0] | 0x20) == 'r' && strncasecmp(name, "root.", 5) == 0;
}

// The bytes that end a run of plain text: in a value the end of the piece, "+" and "%"; in a
// name "=" too, and, when odd names are asked about, every control byte.
struct Stops {
    bool value[256];
    bool name[256];
    bool odd_name[256];
    constexpr Stops() : value(), name(), odd_name()
    {
        for (int c = 0; c < 256; ++c) {
            value[c] = c == 0 || c == '&' || c == '+' || c == '%';
            name[c] = value[c] || c == '=';
            odd_name[c] = name[c] || c < 0x20 || c == 0x7f;
        }
    }
};
constexpr Stops kStops;

// Moves r past the plain bytes that follow (up to a byte stop names), copying them to w when
// decoding has already shortened the piece.
[[gnu::always_inline]] inline void pass_plain(char *&r_ref, char *&w_ref, const bool *stop)
{
    char *r = r_ref;
    char *w = w_ref;
    if (w == r) {
        while (!stop[static_cast<uint8_t>(*r)])
            ++r;
        w = r;
    } else {
        while (!stop[static_cast<uint8_t>(*r)])
            *w++ = *r++;
    }
    r_ref = r;
    w_ref = w;
}

// Splits the text in place into pieces at "&", decodes each piece in place (a "+" a blank, a
// "%" with two hex digits their byte, a decoded "%" never again) and calls fn(name, name length,
// value) for each piece whose decoded text has a "=" before any NUL, with a leading "root."
// (any case) dropped from the name. With odd_name it is set when a piece decodes to a NUL or
// to a control byte before its first "=".
template <typename Fn>
void split_fields(char *text, Fn &&fn, bool *odd_name)
{
    for (char *piece = text;;) {
        char *r = piece;
        char *w = piece;
        char *eq = nullptr;  // the first decoded "=", when no NUL came before it
        bool nul = false;
        // The name, up to the first "=" of the decoded text.
        for (;;) {
            if (odd_name)
                pass_plain(r, w, kStops.odd_name);  // a control byte is odd
            else
                pass_plain(r, w, kStops.name);
            if (*r == '&' || *r == '\0')
                break;
            char c = decoded_at(r);
            *w++ = c;
            if (c == '=' && !nul) {
                eq = w - 1;
                break;
            }
            if (is_control(static_cast<unsigned char>(c))) {
                nul = nul || c == '\0';
                if (odd_name)
                    *odd_name = true;
            }
        }
        // A reader that indexes names gets each name's hash while the value is still to
        // scan, so its index slot is on the way by then.
        char *name = piece;
        uint32_t hash = 0;
        if (eq) {
            if (starts_with_root(name))
                name += 5;
            if constexpr (std::is_invocable_v<Fn, char *, size_t, char *, uint32_t>)
                hash = fn.prepare(name, static_cast<size_t>(eq - name));
        }
        // The value, up to the end of the piece.
        if (eq) {
            for (;;) {
                pass_plain(r, w, kStops.value);
                if (*r == '&' || *r == '\0')
                    break;
                char c = decoded_at(r);
                *w++ = c;
                if (c == '\0' && odd_name)
                    *odd_name = true;
            }
        }
        const bool last = *r == '\0';
        *r = '\0';
        *w = '\0';
        if (eq) {
            *eq = '\0';
            if constexpr (std::is_invocable_v<Fn, char *, size_t, char *, uint32_t>)
                fn(name, static_cast<size_t>(eq - name), eq + 1, hash);
            else
                fn(name, static_cast<size_t>(eq - name), eq + 1);
        }
        if (last)
            return;
        piece = r + 1;
    }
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
    split_fields(text, [&](char *name, size_t, char *value) { fn(name, value); }, odd_name);
}

size_t key_table_size()
{
    return g_table ? g_table->count : 0;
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
    char *end = s + std::strlen(s);
    char *w = s;
    // A "%" needs its two digits inside the text; one without them stays as it is.
    for (char *r = s; r < end;)
        *w++ = (*r == '%' && end - r < 3) ? *r++ : decoded_at(r);
    *w = '\0';
    return static_cast<size_t>(w - s);
}

extern "C" CAMCGI_EXPORT void set_cgi(char *name, char *value)
{
    if (!g_table || !name || !value)
        return;
    store_pair(*g_table, name, name_hash(name, std::strlen(name)), value);
}

extern "C" CAMCGI_EXPORT char *get_cgi(const char *name)
{
    if (!g_table || !name)
        return nullptr;
    const Slot &s = slot_of(*g_table, name, name_hash(name, std::strlen(name)));
    return s.pair ? g_table->pairs[s.pair - 1].value : nullptr;
}

extern "C" CAMCGI_EXPORT void init_cgi(char *query)
{
    if (!query) {
        if (g_table)
            free_table(g_table);
        g_table = nullptr;
        return;
    }
    // Each parse works on a copy of its own, so the caller may reuse the text (post_buf) for
    // the next parse without leaving earlier pairs pointing at overwritten bytes.
    size_t len = std::strlen(query);
    char *text = nullptr;
    const size_t room = len + 1;
    if (!g_table)
        g_table = new_table(count_ampersands(query, len) + 1, room, text);
    else
        text = new_text_block(*g_table, room);
    if (!g_table || !text)
        return;  // out of memory: the fields are not there, as for an empty query
    std::memcpy(text, query, len + 1);
    // Each name hashed, and its index slot fetched, before its value is scanned.
    struct Store {
        KeyTable &t;
        uint32_t prepare(const char *name, size_t len)
        {
            uint32_t hash = name_hash(name, len);
            __builtin_prefetch(&t.slots[hash & t.mask]);
            return hash;
        }
        void operator()(char *name, size_t, char *value, uint32_t hash) { store_pair(t, name, hash, value); }
    } store{*g_table};
    split_fields(text, store, nullptr);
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
