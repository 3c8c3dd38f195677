// The multipart parser of uploads: any bytes, binary included.
#include "core/upload.h"

#include <cstdint>
#include <string_view>

using namespace camcgi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view body(reinterpret_cast<const char *>(data), size);
    MultipartFile file;
    const char *why = nullptr;
    int r = find_multipart_file(body, file, &why);
    if (r != 1000) {
        if (r != 1005 || !why || file.size != 0 || !file.name.empty())
            __builtin_trap();  // a refusal says why and leaves nothing found
        return 0;
    }
    // The file lies inside the body, after the boundary line, and the boundary follows it.
    size_t eol = body.find("\r\n");
    if (eol == std::string_view::npos || eol > 255 || file.start > size || file.size > size - file.start ||
        file.start <= eol || file.name.size() > 127)
        __builtin_trap();
    std::string_view after = body.substr(file.start + file.size);
    if (after.substr(0, 2) != "\r\n" || after.substr(2, eol) != body.substr(0, eol))
        __builtin_trap();
    return 0;
}
