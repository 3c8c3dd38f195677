// The development host's request-head parser on arbitrary bytes.
#include "host/request_head.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view buf(reinterpret_cast<const char *>(data), size);
    size_t end = find_head_end(buf);
    if (end != std::string_view::npos && end > buf.size())
        std::abort();  // the end lies past the bytes given
    std::string error;
    std::optional<RequestHead> head = parse_request_head(end == std::string_view::npos ? buf : buf.substr(0, end), &error);
    if (head)
        (void)request_wants_keep_alive(*head);
    (void)parse_byte_range(buf);
    return 0;
}
