// The platform library's validators of account fields: 1001 valid, 1003 invalid.
#pragma once

// Kinds of text validate_user_pass checks.
constexpr int kValidateUserName = 1003;
constexpr int kValidatePassword = 1001;

extern "C" {
// A user name: 1 to 63 printable characters without ",", ":", '"' or "\". A password: 1 to 63
// bytes without "," or control bytes (a "," would shift every account list). Any other kind
// is invalid.
int validate_user_pass(const char *text, int kind);
// "administrator", "operator" or "viewer".
int validate_grp(const char *group);
// The PTZ right of an account: "ptz", or empty for none.
int validate_sgrp(const char *ptz);
// The second flavour's checks, the same as validate_user_pass's, so both flavours take the same
// accounts; kind is the one the caller names (1003 for a name, 1001 for a password).
int validate_brask_username(const char *name, int kind);
int validate_brask_userpass(const char *password, int kind);
}
