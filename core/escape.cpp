#include "core/escape.h"

#include "platform/web_alert.h"

namespace camcgi {

namespace {
void append_html(std::string &out, char c)
{
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default: out += c;
    }
}

constexpr std::string_view kBreak = "<br/>";
}

std::string escape_html(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        append_html(out, c);
    return out;
}

std::string escape_html_keep_breaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i).starts_with(kBreak)) {
            out += kBreak;
            i += kBreak.size() - 1;
            continue;
        }
        append_html(out, text[i]);
    }
    return out;
}

std::string escape_js_string(std::string_view text)
{
    return js_string_escape(text);
}

std::string escape_html_in_js(std::string_view text)
{
    return escape_js_string(escape_html(text));
}

}  // namespace camcgi
