#include "core/page_path.h"

#include <string>

namespace camcgi {

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return -1;
}

// One pass of %XY decoding; a "%" without two hex digits stays as it is.
std::string percent_decoded(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        int hi = i + 2 < s.size() && s[i] == '%' ? hex_value(s[i + 1]) : -1;
        int lo = hi >= 0 ? hex_value(s[i + 2]) : -1;
        if (lo >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool stays_inside(std::string_view p)
{
    if (p.empty() || p.front() == '/')
        return false;
    for (unsigned char c : p)
        if (c < 0x20 || c == 0x7f)
            return false;
    while (!p.empty()) {
        size_t slash = p.find('/');
        if (p.substr(0, slash) == "..")
            return false;
        if (slash == std::string_view::npos)
            break;
        p.remove_prefix(slash + 1);
    }
    return true;
}

}  // namespace

std::string normalised_request_path(std::string_view path)
{
    if (path.empty())
        return {};
    std::string out;
    bool trailing = false;  // the last segment was empty or ".": the path names a folder
    while (true) {
        size_t slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        trailing = seg.empty() || seg == ".";
        if (!trailing) {
            if (!out.empty())
                out += '/';
            out += seg;
        }
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    if (out.empty())
        return "/";  // every spelling of the root
    if (trailing)
        out += '/';
    return out;
}

bool page_path_confined(std::string_view path)
{
    return stays_inside(path) && stays_inside(percent_decoded(path));
}

}  // namespace camcgi
