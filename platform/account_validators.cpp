#include "platform/account_validators.h"

#include <cstring>
#include <initializer_list>

namespace {
constexpr size_t kTextMax = 63;  // the account record holds 64 bytes
constexpr int kValid = 1001;
constexpr int kInvalid = 1003;

bool name_char(unsigned char c)
{
    return c >= 0x20 && c <= 0x7e && !std::strchr(",:\"\\", c);
}

bool password_char(unsigned char c)
{
    return c >= 0x20 && c != 0x7f && c != ',';
}

int checked(const char *text, bool (*allowed)(unsigned char))
{
    size_t n = std::strlen(text);
    if (n == 0 || n > kTextMax)
        return kInvalid;
    for (size_t i = 0; i < n; ++i)
        if (!allowed(static_cast<unsigned char>(text[i])))
            return kInvalid;
    return kValid;
}
}  // namespace

extern "C" int validate_user_pass(const char *text, int kind)
{
    if (!text)
        return kInvalid;
    if (kind == kValidateUserName)
        return checked(text, name_char);
    if (kind == kValidatePassword)
        return checked(text, password_char);
    return kInvalid;
}

extern "C" int validate_grp(const char *group)
{
    if (!group)
        return kInvalid;
    for (const char *word : {"administrator", "operator", "viewer"})
        if (std::strcmp(group, word) == 0)
            return kValid;
    return kInvalid;
}

extern "C" int validate_sgrp(const char *ptz)
{
    return ptz && (ptz[0] == '\0' || std::strcmp(ptz, "ptz") == 0) ? kValid : kInvalid;
}

extern "C" int validate_brask_username(const char *name, int /*kind*/)
{
    return validate_user_pass(name, kValidateUserName);
}

extern "C" int validate_brask_userpass(const char *password, int /*kind*/)
{
    return validate_user_pass(password, kValidatePassword);
}
