// The pattern language of the dispatch rows: alternatives joined by "|", each matching the
// whole text; "?" one character, "*" a run without "/", "**" any run.
#include "camcgi/httpd.h"

#include <cstring>

namespace camcgi {

namespace {
int match_here(const char *p, const char *pend, const char *t)
{
    while (p < pend) {
        if (*p == '*') {
            bool deep = (p + 1 < pend && p[1] == '*');
            const char *rest = p + (deep ? 2 : 1);
            // Longest run first, then shorter ones down to empty.
            const char *end = t;
            if (deep)
                end = t + std::strlen(t);
            else
                while (*end && *end != '/')
                    ++end;
            // A literal after the run can only follow at a place holding that character.
            const bool literal_next = rest < pend && *rest != '*' && *rest != '?';
            for (const char *cut = end;; --cut) {
                if ((!literal_next || *cut == *rest) && match_here(rest, pend, cut))
                    return 1;
                if (cut == t)
                    return 0;
            }
        }
        if (*t == '\0')
            return 0;
        if (*p != '?' && *p != *t)
            return 0;
        ++p;
        ++t;
    }
    return *t == '\0';
}
}

extern "C" CAMCGI_EXPORT int match_one(const char *pattern, int pattern_len, const char *text)
{
    if (!pattern || !text || pattern_len < 0)
        return 0;
    return match_here(pattern, pattern + pattern_len, text);
}

extern "C" CAMCGI_EXPORT int match(const char *pattern, const char *text)
{
    if (!pattern || !text)
        return 0;
    for (const char *alt = pattern;;) {
        const char *bar = std::strchr(alt, '|');
        int len = bar ? static_cast<int>(bar - alt) : static_cast<int>(std::strlen(alt));
        if (match_one(alt, len, text))
            return 1;
        if (!bar)
            return 0;
        alt = bar + 1;
    }
}

}  // namespace camcgi
