// A small checker for the inline scripts the pages generate: string literals well formed
// (no raw line break, ended before the script ends), brackets balanced outside literals and
// comments, and nothing that would end the script element early.
#pragma once
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads the literal that starts at script[pos] (a quote) and returns its value, decoded;
// pos ends just after the closing quote. Nothing when the literal is malformed.
inline std::optional<std::string> js_read_string(std::string_view script, size_t &pos)
{
    char quote = script[pos++];
    std::string value;
    while (pos < script.size()) {
        char c = script[pos++];
        if (c == quote)
            return value;
        if (c == '\n' || c == '\r')
            return std::nullopt;
        if (script.substr(pos - 1).starts_with("\xE2\x80\xA8") || script.substr(pos - 1).starts_with("\xE2\x80\xA9"))
            return std::nullopt;  // line terminators to older engines
        if (c != '\\') {
            value += c;
            continue;
        }
        if (pos >= script.size())
            return std::nullopt;
        char e = script[pos++];
        switch (e) {
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        case 't': value += '\t'; break;
        case 'x':
        case 'u': {
            size_t digits = e == 'x' ? 2 : 4;
            if (pos + digits > script.size())
                return std::nullopt;
            unsigned code = std::stoul(std::string(script.substr(pos, digits)), nullptr, 16);
            pos += digits;
            if (code < 0x80) {
                value += static_cast<char>(code);
            } else if (code < 0x800) {
                value += static_cast<char>(0xC0 | (code >> 6));
                value += static_cast<char>(0x80 | (code & 0x3F));
            } else {
                value += static_cast<char>(0xE0 | (code >> 12));
                value += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                value += static_cast<char>(0x80 | (code & 0x3F));
            }
            break;
        }
        default: value += e;  // \\ \" \' \/
        }
    }
    return std::nullopt;
}

// Empty when the script passes; else what is wrong with it.
inline std::string js_check_script(std::string_view script)
{
    std::string lower(script);
    for (char &c : lower)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (lower.find("</script") != std::string::npos)
        return "contains </script";
    if (lower.find("<!--") != std::string::npos)
        return "contains <!--";
    std::vector<char> open;
    for (size_t pos = 0; pos < script.size();) {
        char c = script[pos];
        if (c == '"' || c == '\'') {
            size_t at = pos;
            if (!js_read_string(script, pos))
                return "bad string literal at " + std::to_string(at) + ": " + std::string(script.substr(at, 40));
            continue;
        }
        if (script.substr(pos).starts_with("//")) {
            pos = script.find('\n', pos);
            if (pos == std::string_view::npos)
                break;
            continue;
        }
        if (c == '(' || c == '[' || c == '{')
            open.push_back(c);
        if (c == ')' || c == ']' || c == '}') {
            char want = c == ')' ? '(' : c == ']' ? '[' : '{';
            if (open.empty() || open.back() != want)
                return "unbalanced " + std::string(1, c) + " at " + std::to_string(pos);
            open.pop_back();
        }
        ++pos;
    }
    return open.empty() ? "" : "unclosed " + std::string(1, open.back());
}

// The text of each <script> element without a src attribute, in order.
inline std::vector<std::string> inline_scripts(std::string_view page)
{
    std::vector<std::string> scripts;
    for (size_t at = 0; (at = page.find("<script", at)) != std::string_view::npos;) {
        size_t body = page.find('>', at);
        size_t end = page.find("</script>", body);
        if (body == std::string_view::npos || end == std::string_view::npos)
            break;
        if (page.substr(at, body - at).find("src=") == std::string_view::npos)
            scripts.emplace_back(page.substr(body + 1, end - body - 1));
        at = end + 9;
    }
    return scripts;
}
