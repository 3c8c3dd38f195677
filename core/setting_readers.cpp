// Page functions that write a setting, or a text chosen by comparing one.
#include "core/setting_readers.h"

#include "core/ej_handlers.h"
#include "core/template_engine.h"
#include "platform/nvram.h"
#include "platform/nvram_format.h"

#include <algorithm>
#include <optional>
#include <string>

namespace camcgi {

namespace {
constexpr size_t kValueChars = 1023;
constexpr size_t kWordChars = 255;


bool is_blank(char c)
{
    return c == ' ';
}
}  // namespace

int ej_nvram_compare(const char *key, const char *value)
{
    if (!key || !value)
        return 0;
    std::optional<std::string> stored = nvram_get("%s", key);
    return stored && *stored == value ? 1 : 0;
}

std::string setting_char_refs(std::string_view value, bool keep_utf8)
{
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        bool plain = (c >= 32 && c <= 126 && c != '"' && c != '&' && c != '<' && c != '>' && c != '\'' &&
                      c != '\\') ||
                     (keep_utf8 && c >= 128);
        if (plain)
            out += static_cast<char>(c);
        else
            out += "&#" + std::to_string(c) + ";";
    }
    return out;
}

extern "C" int ej_nvram_get(int, FILE *out, int argc, char **argv)
{
    char *key = nullptr;
    if (ejArgs(argc, argv, "%s", &key) < 1)
        return ej_insufficient_args(out);
    if (is_password_key(key))
        return 0;  // a page is rendered for every caller its row admits: a secret is never written
    std::string value = nvram_safe_get("%s", key);
    if (value.size() > kValueChars)
        value.resize(kValueChars);
    if (value.empty())
        return 0;
    ej_put(out, setting_char_refs(value));
    return 0;
}

extern "C" int nvram_match(int, FILE *out, int argc, char **argv)
{
    char *key = nullptr, *value = nullptr, *text = nullptr;
    if (ejArgs(argc, argv, "%s %s %s", &key, &value, &text) < 3)
        return ej_insufficient_args(out);
    if (ej_nvram_compare(key, value) == 1)
        ej_put(out, text);
    return 0;
}

extern "C" int nvram_invmatch(int, FILE *out, int argc, char **argv)
{
    char *key = nullptr, *value = nullptr, *text = nullptr;
    if (ejArgs(argc, argv, "%s %s %s", &key, &value, &text) < 3)
        return ej_insufficient_args(out);
    if (ej_nvram_compare(key, value) == 0)
        ej_put(out, text);
    return 0;
}

extern "C" int nvram_choice(int, FILE *out, int argc, char **argv)
{
    char *key = nullptr, *value = nullptr, *equal = nullptr, *other = nullptr;
    if (ejArgs(argc, argv, "%s %s %s %s", &key, &value, &equal, &other) < 4)
        return ej_insufficient_args(out);
    ej_put(out, ej_nvram_compare(key, value) == 1 ? equal : other);
    return 0;
}

extern "C" int nvram_list(int, FILE *out, int argc, char **argv)
{
    char *key = nullptr;
    int index = 0;
    if (ejArgs(argc, argv, "%s %d", &key, &index) < 2)
        return ej_insufficient_args(out);
    if (index < 0 || is_password_key(key))
        return 0;
    std::string list = nvram_safe_get("%s", key);
    size_t pos = 0;
    for (int word = 0;; ++word) {
        while (pos < list.size() && is_blank(list[pos]))
            ++pos;
        if (pos >= list.size())
            return 0;  // fewer words than index
        size_t end = pos;
        while (end < list.size() && !is_blank(list[end]))
            ++end;
        if (word == index) {
            std::string_view w = std::string_view(list).substr(pos, std::min(end - pos, kWordChars));
            ej_put(out, setting_char_refs(w));
            return 0;
        }
        pos = end;
    }
}

extern "C" int label(int, FILE *out, int argc, char **argv)
{
    char *unused = nullptr, *expr = nullptr;
    if (ejArgs(argc, argv, "%s %s", &unused, &expr) < 2)
        return ej_insufficient_args(out);
    // expr is template text, a script expression by design.
    std::string piece = std::string("<script>document.write(language[") + expr + "]);</script>";
    ej_put(out, piece);
    return 0;
}

void ej_html_entities(FILE *out)
{
    std::string text = nvram_safe_get("Image.I0.Text.String");
    if (text.find('|') != std::string::npos)
        return;
    std::string refs;
    for (unsigned char c : text)
        refs += "&#" + std::to_string(c) + ";";
    ej_put(out, refs);
}

}  // namespace camcgi
