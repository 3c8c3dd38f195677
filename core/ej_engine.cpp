// Template expansion: ordinary text is copied as it is read; each "<% ... %>" block is
// replaced by what the page functions it calls write.
#include "core/ej_handlers.h"
#include "core/ej_parser.h"
#include "core/template_engine.h"
#include "platform/path_root.h"
#include "platform/timed_io.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace camcgi {

namespace {
// The working buffer holds 999 template characters and a terminator.
constexpr size_t kBlockBufferChars = 999;
constexpr int kFileChunk = 8192;
constexpr int kFileWriteTimeoutMs = 10000;

void run_call(const EjCall &call, FILE *out)
{
    std::vector<std::string> texts = call.args;
    std::vector<char *> argv;
    argv.reserve(texts.size() + 1);
    for (std::string &t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    for (const EjHandlerRow *row = ej_handlers; row->name; ++row) {
        if (call.name != row->name)
            continue;
        row->handler(0, out, static_cast<int>(texts.size()), argv.data());
    }
}

void run_block(std::string_view block, FILE *out)
{
    for (const EjCall &call : ej_statements(block))
        run_call(call, out);
}
}  // namespace

extern "C" CAMCGI_EXPORT int do_ej(const char *template_path, FILE *out)
{
    if (!template_path || !out)
        return 0;
    FILE *in = fopen(root_path(template_path).c_str(), "r");
    if (!in)
        return 0;
    std::string buf;
    buf.reserve(kBlockBufferChars);
    bool in_block = false;
    size_t block_start = 0;  // where the block's text begins in buf: after "<%", or 0 after a spill
    int c;
    while ((c = getc(in)) != EOF) {
        buf += static_cast<char>(c);
        if (!in_block) {
            if (buf == "<")
                continue;
            if (buf == "<%") {
                in_block = true;
                block_start = 2;
                continue;
            }
            fwrite(buf.data(), 1, buf.size(), out);
            buf.clear();
            continue;
        }
        if (buf.size() >= kBlockBufferChars) {
            // Overlong block: the buffered text goes out as it is and the search goes on.
            fwrite(buf.data(), 1, buf.size(), out);
            buf.clear();
            block_start = 0;
            continue;
        }
        std::string_view body = std::string_view(buf).substr(block_start);
        size_t end = ej_find_unquoted(body, "%>");
        if (end == std::string_view::npos)
            continue;
        run_block(body.substr(0, end), out);
        buf.clear();
        in_block = false;
    }
    return fclose(in);
}

extern "C" CAMCGI_EXPORT int ejArgs(int argc, char **argv, const char *format, ...)
{
    if (!argv || !format || !*format || argc < 1)
        return 0;
    va_list ap;
    va_start(ap, format);
    int taken = 0;
    for (const char *p = format; *p && taken < argc; ++p) {
        if (*p != '%')
            continue;
        const char *arg = argv[taken++];
        char conv = *++p;
        if (conv == 'd')
            *va_arg(ap, int *) = arg ? atoi(arg) : 0;
        else if (conv == 's')
            *va_arg(ap, char **) = const_cast<char *>(arg);
        if (!conv)
            break;
    }
    va_end(ap);
    return taken;
}

// Copies what is left of an open file to the descriptor under stream; the caller closes fd.
void copy_fd_to_stream(int fd, FILE *stream)
{
    // Anything the caller has buffered (the reply head) must reach the socket first.
    fflush(stream);
    int out = fileno(stream);
    std::vector<char> chunk(kFileChunk);
    for (;;) {
        ssize_t n = read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        if (write_with_timeout(out, chunk.data(), static_cast<int>(n), kFileWriteTimeoutMs) < 1)
            return;
    }
}

extern "C" CAMCGI_EXPORT void do_file(const char *path, FILE *stream)
{
    if (!stream || !path)
        return;
    int fd = open(root_path(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    copy_fd_to_stream(fd, stream);
    close(fd);
}

}  // namespace camcgi
