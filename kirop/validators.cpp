#include "kirop/validators.h"

#include "core/token_parsing.h"
#include "platform/ip_address.h"
#include "platform/nvram.h"
#include "platform/syslog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace camcgi {

namespace {
constexpr char kFirstPrintable = 33;  // "!"
constexpr char kLastPrintable = 126;  // "~"

enum class Charset { name, label, printable };

struct TextRule {
    const char *subject;         // "Camera name", as the NULL and character messages name it
    const char *length_subject;  // "camera name", as the length message names it
    size_t min, max;
    Charset charset;
    bool secret;  // the refused text stays out of the messages
};

const TextRule kCameraName{"Camera name", "camera name", 1, 32, Charset::name, false};
const TextRule kOsdLabel{"OSD label", "OSD label", 0, 32, Charset::label, false};
const TextRule kPppoeUser{"PPPoE user", "PPPoE user", 1, 30, Charset::printable, false};
const TextRule kPppoePassword{"PPPoE password", "PPPoE password", 1, 30, Charset::printable, true};
const TextRule kDdnsUser{"DDNS user", "DDNS user", 1, 30, Charset::printable, false};
const TextRule kDdnsPassword{"DDNS password", "DDNS password", 1, 30, Charset::printable, true};

// Standard output with a newline, the system log at error level without.
void refusal(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void refusal(const char *fmt, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    printf("%s\n", text);
    sys_log(LOG_ERR, "%s", text);
}

bool allowed(Charset set, unsigned char c)
{
    switch (set) {
    case Charset::name:
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    case Charset::label:
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    case Charset::printable:
        return c >= kFirstPrintable && c <= kLastPrintable;
    }
    return false;
}

void character_refusal(const TextRule &rule, const char *text)
{
    switch (rule.charset) {
    case Charset::name:
        refusal("[KIROP] %s (%s) is invalid. (Valid characters: a-z,A-Z,0-9,-)", rule.subject, text);
        return;
    case Charset::label:
        refusal("[KIROP] %s (%s) is invalid. (Valid characters: A-Z,0-9,-)", rule.subject, text);
        return;
    case Charset::printable:
        if (rule.secret)
            refusal("[KIROP] %s is invalid. (Valid characters: %c~%c)", rule.subject, kFirstPrintable, kLastPrintable);
        else
            refusal("[KIROP] %s (%s) is invalid. (Valid characters: %c~%c)", rule.subject, text, kFirstPrintable,
                    kLastPrintable);
        return;
    }
}

int validate_text(const TextRule &rule, const char *text)
{
    if (!text) {
        refusal("[KIROP] %s is NULL", rule.subject);
        return 0;
    }
    size_t length = std::strlen(text);
    if (length < rule.min || length > rule.max) {
        refusal("[KIROP] Length of %s is incorrect. Length %d is not in the range  %d ~ %d)", rule.length_subject,
                static_cast<int>(length), static_cast<int>(rule.min), static_cast<int>(rule.max));
        return 0;
    }
    for (const char *p = text; *p; ++p)
        if (!allowed(rule.charset, static_cast<unsigned char>(*p))) {
            character_refusal(rule, text);
            return 0;
        }
    return 1;
}
}  // namespace

extern "C" int g_F_b_ValidateCameraName(const char *text)
{
    return validate_text(kCameraName, text);
}

extern "C" int g_F_b_ValidateOSDLabel(const char *text)
{
    return validate_text(kOsdLabel, text);
}

extern "C" int g_F_b_ValidatePPPoEUser(const char *text)
{
    return validate_text(kPppoeUser, text);
}

extern "C" int g_F_b_ValidatePPPoEPwd(const char *text)
{
    return validate_text(kPppoePassword, text);
}

extern "C" int g_F_b_ValidateDDNSUser(const char *text)
{
    return validate_text(kDdnsUser, text);
}

extern "C" int g_F_b_ValidateDDNSPwd(const char *text)
{
    return validate_text(kDdnsPassword, text);
}

extern "C" int g_F_n_ValidateIPRange(const char *range, char *out)
{
    if (!range)
        return -1;
    // Split by hand: the token splitter would end the text at a newline and pass what follows.
    std::string text(range);
    size_t tilde = text.find('~');
    if (tilde == std::string::npos || text.find('~', tilde + 1) != std::string::npos)
        return -1;
    std::string first = text.substr(0, tilde), second = text.substr(tilde + 1);
    int order;
    if (first.find(':') != std::string::npos) {
        if (!g_F_b_CheckIPv6(first.c_str()) || !g_F_b_CheckIPv6(second.c_str()))
            return -1;
        order = g_F_n_CmpIPv6(first.c_str(), second.c_str());
    } else {
        if (validate_ip_value(first.c_str(), 1) != 1001 || validate_ip_value(second.c_str(), 1) != 1001)
            return -1;
        order = g_F_n_CmpIP(first.c_str(), second.c_str());
    }
    if (order <= 0)
        return 1;
    if (out)
        snprintf(out, kIpRangeTextSize, "%s~%s", second.c_str(), first.c_str());
    return 0;
}

extern "C" int g_F_n_GetUserNum(void)
{
    Tokens users(token_parsing(nvram_safe_get("user.username").c_str(), ","));
    return users ? users->count : 0;
}

}  // namespace camcgi
