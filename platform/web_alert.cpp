#include "platform/web_alert.h"

#include <string>

namespace {
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";      // U+2028, a line break to older scripts
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9"; // U+2029
}  // namespace

std::string js_string_escape(std::string_view text)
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

extern "C" void websAlert(FILE *stream, const char *text, int code)
{
    if (!stream)
        return;
    std::string statement = "alert_result(\"" + js_string_escape(text ? text : "") + "\", " + std::to_string(code) + ");\n";
    fwrite(statement.data(), 1, statement.size(), stream);
    fflush(stream);
}
