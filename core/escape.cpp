#include "core/escape.h"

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
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";      // U+2028, a line break to older scripts
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9"; // U+2029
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
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        std::string_view rest = text.substr(i);
        char c = text[i];
        if (rest.starts_with("</")) {
            out += "<\\/";
            ++i;
        } else if (rest.starts_with("<!--")) {
            out += "\\x3C!--";
            i += 3;
        } else if (rest.starts_with(kLineSeparator)) {
            out += "\\u2028";
            i += kLineSeparator.size() - 1;
        } else if (rest.starts_with(kParagraphSeparator)) {
            out += "\\u2029";
            i += kParagraphSeparator.size() - 1;
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\'') {
            out += "\\'";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

std::string escape_html_in_js(std::string_view text)
{
    return escape_js_string(escape_html(text));
}

}  // namespace camcgi
