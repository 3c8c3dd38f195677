// Splitting a list text into tokens: delimiters and text split at the input's first NUL.
#include "core/token_parsing.h"
#include "fuzz/fuzz_input.h"

#include <cstdint>
#include <cstring>

using namespace camcgi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto [delimiters, text] = fuzz_split_at_nul(data, size);
    TokenList *list = token_parsing(text.c_str(), delimiters.c_str());
    if (!list)
        return 0;
    if (list->count < 0 || list->count > TOKEN_MAX)
        __builtin_trap();
    for (int i = 0; i < list->count; ++i)
        if (list->tokens[i])
            (void)std::strlen(list->tokens[i]);
    free_token(list);
    return 0;
}
