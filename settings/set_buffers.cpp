// The change-tag queue, the error lines of a set request, and the masks that keep password
// values out of logs and replies.
#include "settings/set_buffers.h"

#include "camcgi/httpd.h"
#include "platform/nvram_format.h"
#include "platform/syslog.h"
#include "settings/pipeline.h"

#include <cstring>
#include <strings.h>

namespace camcgi {

namespace {
constexpr char kMask[] = "********";

// Request fields that carry a password without a settings key's name: ConfigMng's "paswd", the
// text encrypt.cgi hashes, and the self-test tool's server and proxy passwords.
bool is_password_field(const std::string &name)
{
    return is_password_key(name) || name == "paswd" || name == "String" || name == "pass" || name == "proxypass";
}
}

bool tag_pending(const char *tag)
{
    return tag && param_cgi_response && std::strstr(param_cgi_response, tag) != nullptr;
}

void clear_set_buffers()
{
    if (param_cgi_response)
        std::memset(param_cgi_response, 0, PARAM_CGI_RESPONSE_SIZE);
    if (setparam_result)
        std::memset(setparam_result, 0, SETPARAM_RESULT_SIZE);
}

bool append_bounded(char *buf, size_t size, std::string_view line)
{
    if (!buf || size == 0)
        return false;
    size_t used = strnlen(buf, size);
    if (used >= size || line.size() > size - 1 - used)
        return false;
    std::memcpy(buf + used, line.data(), line.size());
    buf[used + line.size()] = '\0';
    return true;
}

void append_set_error(char *errbuf, const char *key, const char *value)
{
    std::string line = "# Error: Error setting '";
    line += key ? key : "";
    line += "' to '";
    line += shown_value(key, value);
    line += "'!\n";
    // A full buffer keeps the lines it has; the reply still carries errors.
    append_bounded(errbuf, SETPARAM_RESULT_SIZE, line);
}

const char *shown_value(const char *key, const char *value)
{
    if (key && is_password_key(key))
        return kMask;
    return value ? value : "";
}

std::string masked_url(const char *url)
{
    std::string out;
    if (!url)
        return out;
    std::string_view rest(url);
    while (!rest.empty()) {
        size_t cut = rest.find_first_of("?&");
        std::string_view piece = rest.substr(0, cut);
        size_t eq = piece.find('=');
        if (eq != std::string_view::npos) {
            std::string name(piece.substr(0, eq));
            unescape(name.data());
            name.resize(std::strlen(name.c_str()));
            if (is_password_field(name)) {
                out.append(piece.substr(0, eq + 1));
                out += kMask;
            } else {
                out.append(piece);
            }
        } else {
            out.append(piece);
        }
        if (cut == std::string_view::npos)
            break;
        out += rest[cut];
        rest.remove_prefix(cut + 1);
    }
    return out;
}

extern "C" int add_param_cgi_response(const char *tag)
{
    if (!tag)
        return -1;
    if (!param_cgi_response)
        return -1;
    if (tag_pending(tag))
        return 0;
    if (!append_bounded(param_cgi_response, PARAM_CGI_RESPONSE_SIZE, tag)) {
        // Losing a tag would leave a change unapplied without a word: say so.
        sys_log(LOG_ERR, "add_param_cgi_response: no room for %s", tag);
        return -1;
    }
    return 0;
}

}  // namespace camcgi
