// Text forms of the settings store: the settings file, the backup body, listing helpers.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Settings file, one record a line:
//   key=value    a stored value
//   @key=value   a default changed at run time (restore_defaults_nvram_set)
//   !key         a key that has a default but was deleted, so it reads as absent
// Escapes: "\\", "\n" and "\r" in keys and values; "\=" in keys, and "\!", "\@", "\#" for a
// key's first character, so a record's kind and the backup's end line are never ambiguous.
enum class StoreLineKind { value, changed_default, deleted };
struct StoreLine {
    StoreLineKind kind;
    std::string key;
    std::string value;
};

std::string escape_key(std::string_view key);
std::string escape_value(std::string_view value);
std::string unescape_store_text(std::string_view text);
std::string store_line(StoreLineKind kind, std::string_view key, std::string_view value);  // ends in "\n"
// A line without its line end; nullopt when it is malformed (no "=", empty key).
std::optional<StoreLine> parse_store_line(std::string_view line);
std::optional<std::pair<std::string, std::string>> parse_key_value(std::string_view line);

// key equals group or lies under "group."; a group ending in "." matches by that prefix.
bool key_in_group(std::string_view key, std::string_view group);
// Comma-separated groups; empty items are skipped and an empty list holds every key.
bool key_in_groups(std::string_view key, std::string_view groups);
// Password settings: the last component of the key contains "password" or ends in "pwd", in
// any case ("user.password", "Network.PPPoE.Password", "Network.SNMP.RWUser.AuthPwd").
bool is_password_key(std::string_view key);
// A stored key or value as a listing, a getparam.cgi reply or a Kirop reply writes it: CR and
// LF as the two characters "\r" and "\n", so a value never adds a line of its own.
std::string listed_text(std::string_view text);

// Copies the whole lines of text (each ended by "\n") that fit in size - 1 bytes, then a NUL.
// Returns the bytes copied, -1 when out is null or size is not positive.
int copy_whole_lines(std::string_view text, char *out, int size);

// Backup body: the 4-byte magic "CS1\n", key=value lines (escaped as above), and the end line
// "#sha256=<64 hex digits>\n" holding the SHA-256 of every byte before it.
inline constexpr std::string_view backup_magic = "CS1\n";
inline constexpr std::string_view backup_end_tag = "#sha256=";
std::string backup_body(const std::vector<std::pair<std::string, std::string>> &entries);
// The entries of an intact body; nullopt for a wrong magic or checksum, or a malformed line.
std::optional<std::vector<std::pair<std::string, std::string>>> parse_backup_body(std::string_view body);
// The value of key in the key lines starting at lines; the scan ends at a NUL or the end line.
std::optional<std::string> find_backup_key(const char *lines, std::string_view key);

// Product profile: "key=value" lines, blanks around key and value ignored, "#" comment lines.
// nullopt for a line without "=" or with an empty key; error then names the line.
std::optional<std::vector<std::pair<std::string, std::string>>> parse_product_profile(std::string_view text,
                                                                                      std::string *error = nullptr);
