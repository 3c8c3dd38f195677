#include "platform/brand_record.h"

#include "platform/files.h"
#include "platform/nvram.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr size_t kFields = 4;

void put_field(std::string &record, size_t index, const std::string &text)
{
    size_t n = std::min(text.size(), BRAND_FIELD_SIZE - 1);
    record.replace(index * BRAND_FIELD_SIZE, n, text, 0, n);
}

void get_field(const std::string &record, size_t index, char *out)
{
    if (!out)
        return;
    std::memset(out, 0, BRAND_FIELD_SIZE);
    if (record.size() < (index + 1) * BRAND_FIELD_SIZE)
        return;
    const char *field = record.data() + index * BRAND_FIELD_SIZE;
    std::memcpy(out, field, strnlen(field, BRAND_FIELD_SIZE - 1));
}

}  // namespace

int read_brand_from_flash(char *brand, char *product, char *hardware_id, char *mac)
{
    std::string record = read_file(kBrandRecordPath).value_or("");
    char *out[kFields] = {brand, product, hardware_id, mac};
    for (size_t i = 0; i < kFields; ++i)
        get_field(record, i, out[i]);
    return record.size() == kFields * BRAND_FIELD_SIZE ? 0 : -1;
}

int write_brand_to_flash(const char *brand, const char *product, const char *hardware_id, const char *mac)
{
    const char *given[kFields] = {brand, product, hardware_id, mac};
    const char *from_settings[kFields] = {"Brand.Brand", "Brand.ProdNbr", "Properties.System.HardwareID",
                                          "Network.Interface.I0.Active.MACAddress"};
    std::string values[kFields];
    for (size_t i = 0; i < kFields; ++i)
        values[i] = given[i] ? given[i] : nvram_safe_get("%s", from_settings[i]);

    std::string record(kFields * BRAND_FIELD_SIZE, '\0');
    for (size_t i = 0; i < kFields; ++i)
        put_field(record, i, values[i]);
    std::string path = kBrandRecordPath;
    make_dirs(path.substr(0, path.rfind('/')));
    if (!write_file_atomic(kBrandRecordPath, record))
        return -1;
    if (!brand) {
        // A camera takes its brand defaults from this record when it restores its settings.
        restore_defaults_nvram_set("Brand.Brand", values[0].substr(0, BRAND_FIELD_SIZE - 1).c_str());
        restore_defaults_nvram_set("Brand.ProdNbr", values[1].substr(0, BRAND_FIELD_SIZE - 1).c_str());
    }
    return 0;
}
