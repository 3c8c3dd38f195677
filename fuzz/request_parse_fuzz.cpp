// Query and body parsing into the key table: unescape, init_cgi and its readers.
#include "camcgi/httpd.h"
#include "fuzz/fuzz_input.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<char> text = fuzz_c_text(data, size);
    size_t before = std::strlen(text.data());
    unescape(text.data());
    if (std::strlen(text.data()) > before)
        __builtin_trap();  // decoding never lengthens the text

    std::vector<char> query = fuzz_c_text(data, size);
    init_cgi(query.data());
    std::memset(query.data(), 'x', query.size() - 1);  // the table keeps copies of its own
    // Look up the name of every piece, as the CGIs do.
    std::string all(text.data());
    std::vector<char> names = fuzz_c_text(data, size);
    for (char *piece = std::strtok(names.data(), "&"); piece; piece = std::strtok(nullptr, "&")) {
        if (char *eq = std::strchr(piece, '='))
            *eq = '\0';
        if (char *v = get_cgi(piece))
            (void)std::strlen(v);
    }
    (void)get_cgi("");
    // A second parse adds to the same table.
    std::vector<char> again = fuzz_c_text(data, size);
    init_cgi(again.data());
    if (char *v = get_cgi(all.c_str()))
        (void)std::strlen(v);
    init_cgi(nullptr);
    return 0;
}
