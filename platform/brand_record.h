// The brand record kept in flash: four fields of 32 bytes (brand, product number, hardware id,
// MAC address), each a text of at most 31 characters padded with NULs.
#pragma once
#include <cstddef>

constexpr size_t BRAND_FIELD_SIZE = 32;

extern "C" {
// Fills each non-null buffer (BRAND_FIELD_SIZE bytes) with its field; empty fields when there is
// no record yet. Returns 0 when a record was read, -1 when there is none.
int read_brand_from_flash(char *brand, char *product, char *hardware_id, char *mac);
// Writes the record in one piece. A null field is taken from the current settings (Brand.Brand,
// Brand.ProdNbr, Properties.System.HardwareID, Network.Interface.I0.Active.MACAddress); when the
// brand is taken so, the record's brand and product number become the defaults the camera
// restores. Longer texts are cut to 31 characters, as the flash fields hold. 0 when written.
int write_brand_to_flash(const char *brand, const char *product, const char *hardware_id, const char *mac);
}

// System path of the record.
inline constexpr const char *kBrandRecordPath = "/mnt/flash/brand.rec";
