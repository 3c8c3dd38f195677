// Query and body parsing into the key table: unescape, init_cgi and its readers, against a
// model that splits, decodes and stores the pieces one at a time as the parse is defined.
#include "camcgi/httpd.h"
#include "core/key_table.h"
#include "fuzz/fuzz_input.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace {
// The table a parse should leave: pairs in order, the first of a name kept, at most capacity.
struct Model {
    size_t capacity = 0;
    std::vector<std::pair<std::string, std::string>> pairs;

    void parse(const uint8_t *data, size_t size)
    {
        std::vector<char> text = fuzz_c_text(data, size);
        if (capacity == 0) {
            size_t pieces = 1;
            for (const char *p = text.data(); *p; ++p)
                pieces += *p == '&';
            capacity = pieces + 1;
        }
        for (char *piece = text.data(); piece;) {
            char *amp = std::strchr(piece, '&');
            if (amp)
                *amp = '\0';
            unescape(piece);
            if (char *eq = std::strchr(piece, '=')) {
                *eq = '\0';
                std::string name = strncasecmp(piece, "root.", 5) == 0 ? piece + 5 : piece;
                bool seen = false;
                for (const auto &p : pairs)
                    seen = seen || p.first == name;
                if (!seen && pairs.size() < capacity)
                    pairs.emplace_back(name, eq + 1);
            }
            piece = amp ? amp + 1 : nullptr;
        }
    }

    void check() const
    {
        if (camcgi::key_table_size() != pairs.size())
            __builtin_trap();
        for (const auto &[name, value] : pairs) {
            const char *got = get_cgi(name.c_str());
            if (!got || value != got)
                __builtin_trap();
        }
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<char> text = fuzz_c_text(data, size);
    size_t before = std::strlen(text.data());
    unescape(text.data());
    if (std::strlen(text.data()) > before)
        __builtin_trap();  // decoding never lengthens the text

    Model model;
    std::vector<char> query = fuzz_c_text(data, size);
    init_cgi(query.data());
    std::memset(query.data(), 'x', query.size() - 1);  // the table keeps copies of its own
    model.parse(data, size);
    model.check();
    (void)get_cgi("");
    // A second parse of the input's second half adds to the same table, within its capacity.
    std::vector<char> again = fuzz_c_text(data + size / 2, size - size / 2);
    init_cgi(again.data());
    model.parse(data + size / 2, size - size / 2);
    model.check();
    init_cgi(nullptr);
    if (get_cgi(text.data()) || camcgi::key_table_exists())
        __builtin_trap();
    return 0;
}
