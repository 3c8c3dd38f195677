// Text forms of the settings store: the settings file's lines, the backup body, the profile.
#include "fuzz/fuzz_input.h"
#include "platform/nvram_format.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);

    // Every line of a settings file, and what it reads back as once written again.
    for (size_t begin = 0; begin <= text.size();) {
        size_t nl = text.find('\n', begin);
        std::string_view line = text.substr(begin, nl == std::string_view::npos ? std::string_view::npos : nl - begin);
        if (std::optional<StoreLine> parsed = parse_store_line(line)) {
            std::string again = store_line(parsed->kind, parsed->key, parsed->value);
            std::optional<StoreLine> back = parse_store_line(std::string_view(again).substr(0, again.size() - 1));
            if (!back || back->kind != parsed->kind || back->key != parsed->key || back->value != parsed->value)
                __builtin_trap();  // a stored record must read back as itself
        }
        (void)parse_key_value(line);
        (void)unescape_store_text(line);
        if (nl == std::string_view::npos)
            break;
        begin = nl + 1;
    }

    if (auto entries = parse_backup_body(text)) {
        for (const auto &[key, value] : *entries)
            (void)key_in_groups(key, value);
    }
    std::vector<char> lines = fuzz_c_text(data, size);
    (void)find_backup_key(lines.data(), "Network.eth0.IPAddress");
    (void)parse_product_profile(text);
    (void)is_password_key(text);

    char out[64];
    (void)copy_whole_lines(text, out, static_cast<int>(sizeof out));
    return 0;
}
