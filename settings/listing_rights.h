// Who may see password values (and every other secret of the schema) in the parameter
// listings: the super user only, whose password would give every right of the camera. The input
// function notes the caller from the credentials its authentication just proved; the output
// function reads the note once.
#pragma once

namespace camcgi {
// True when the header's credentials were proved by this request's authentication and belong
// to an account of the group "administrator" (or to the MAC-derived account).
bool caller_is_administrator(const char *authorization);
// True when the header's credentials were proved by this request's authentication and are
// the super user's (or the MAC-derived account's, which passes every level).
bool caller_is_super_user(const char *authorization);
void note_listing_caller(const char *authorization);
// The note of the current request, cleared by reading it; false when none was taken.
bool take_listing_caller_is_super();
// Removes the "key=value\r\n" lines of password keys from a listing of len bytes (whose values
// have their line breaks escaped), in place; returns the new length; text[len] must be its NUL.
int drop_password_lines(char *text, int len);
}  // namespace camcgi
