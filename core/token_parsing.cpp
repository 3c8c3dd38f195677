#include "core/token_parsing.h"

#include <cstdlib>
#include <cstring>

namespace camcgi {

TokenList *token_parsing(const char *text, const char *delimiters)
{
    if (!text || !delimiters)
        return nullptr;
    auto *list = static_cast<TokenList *>(calloc(1, sizeof(TokenList)));
    if (!list)
        return nullptr;
    bool newline_ends_text = !strchr(delimiters, '\n');
    const char *start = text;
    for (const char *p = text;; ++p) {
        bool at_end = *p == '\0' || (newline_ends_text && *p == '\n');
        if (!at_end && !strchr(delimiters, *p))
            continue;
        if (list->count == TOKEN_MAX) {
            free_token(list);
            return nullptr;
        }
        size_t len = static_cast<size_t>(p - start);
        char *token = static_cast<char *>(malloc(len + 1));
        if (token) {
            memcpy(token, start, len);
            token[len] = '\0';
        }
        list->tokens[list->count++] = token;
        if (at_end)
            return list;
        start = p + 1;
    }
}

void free_token(TokenList *list)
{
    if (!list)
        return;
    for (int32_t i = 0; i < list->count; ++i)
        free(list->tokens[i]);
    free(list);
}

}  // namespace camcgi
