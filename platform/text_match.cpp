#include "platform/text_match.h"

#include <cstring>

extern "C" int regmatch(const char *text, const char *expression, regmatch_t *matches, int count)
{
    if (!text || !expression)
        return 0;
    regex_t re;
    if (regcomp(&re, expression, REG_EXTENDED | (matches && count > 0 ? 0 : REG_NOSUB)) != 0)
        return -1;
    bool groups = matches && count > 0;
    int result = regexec(&re, text, groups ? static_cast<size_t>(count) : 0, groups ? matches : nullptr, 0);
    regfree(&re);
    return result == 0 ? 1 : 0;
}

extern "C" void g_S_substr(char *dest, int size, const char *source, int start, int end)
{
    if (!dest || size <= 0)
        return;
    dest[0] = '\0';
    if (!source)
        return;
    int length = static_cast<int>(std::strlen(source));
    start = start < 0 ? 0 : start > length ? length : start;
    end = end > length ? length : end;
    int n = end - start;
    if (n <= 0)
        return;
    if (n > size - 1)
        n = size - 1;
    std::memcpy(dest, source + start, static_cast<size_t>(n));
    dest[n] = '\0';
}

extern "C" char *strtoupper(char *text)
{
    for (char *p = text; p && *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    return text;
}

extern "C" char *strtolower(char *text)
{
    for (char *p = text; p && *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
    return text;
}

std::string url_encode(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
