// The access level a parameter CGI request needs, from the settings it reads or writes.
#pragma once
#include <cstdint>
#include <optional>

namespace camcgi {
// Read from the request the way the parameter CGIs read it: pieces split at "&" and then
// percent-decoded, the first field of a name winning. nullopt when a listed group list cannot
// be split.
std::optional<uint32_t> param_auth_level(const char *url);
// The level of a row whose handler reads no listing (onvif.cgi, userdeftext.cgi,
// innerconfigptz.cgi): the row's own level, raised to the set level of every key the fields
// name, whatever "action" says. The same refusal of NUL and control bytes in a name.
std::optional<uint32_t> param_fields_level(const char *url, uint32_t row_level);
// True when a field of the request, read the same way, holds a NUL in its name or value or a
// control byte in its name: a request the level check never grants.
bool param_fields_have_control_bytes(const char *url);
}  // namespace camcgi
