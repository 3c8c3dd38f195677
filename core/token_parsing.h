// Splits a list kept in one text (account lists, schedules, coordinates) into tokens,
// keeping empty tokens so that parallel lists stay aligned by position.
#pragma once
#include <cstdint>
#include <memory>

#define TOKEN_MAX 1000

namespace camcgi {
struct TokenList {
    int32_t count;             // 0 to TOKEN_MAX
    char *tokens[TOKEN_MAX];   // tokens[0..count-1]; a slot is null when its copy could not be allocated
};

// Null when the list cannot be allocated or the text gives more than TOKEN_MAX tokens.
// Without "\n" in the delimiters the text ends at its first newline. The text is not modified.
TokenList *token_parsing(const char *text, const char *delimiters);
void free_token(TokenList *list);

// Owns a list and frees it with free_token.
struct TokenListFree {
    void operator()(TokenList *t) const { free_token(t); }
};
using Tokens = std::unique_ptr<TokenList, TokenListFree>;
}  // namespace camcgi
