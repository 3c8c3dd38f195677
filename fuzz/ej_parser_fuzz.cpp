// The page template's block parser: statements, names and arguments.
#include "core/ej_parser.h"

#include <cstdint>
#include <string_view>

using namespace camcgi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    for (const EjCall &call : ej_statements(text))
        if (call.args.size() > kEjMaxArgs)
            __builtin_trap();
    if (ej_split_args(text).size() > kEjMaxArgs)
        __builtin_trap();
    size_t at = ej_find_unquoted(text, "%>");
    if (at != std::string_view::npos && at + 2 > text.size())
        __builtin_trap();
    return 0;
}
