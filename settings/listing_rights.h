// Who may see password values in the parameter listings: administrators only. The input
// function notes the caller from the credentials its authentication just proved; the output
// function reads the note once.
#pragma once

namespace camcgi {
// True when the header's credentials were proved by this request's authentication and belong
// to an account of the group "administrator" (or to the MAC-derived account).
bool caller_is_administrator(const char *authorization);
void note_listing_caller(const char *authorization);
// The note of the current request, cleared by reading it; false when none was taken.
bool take_listing_caller_is_admin();
// Removes the "key=value\r\n" lines of password keys from a listing of len bytes, in place;
// returns the new length; text[len] must be its NUL. A line that no longer matches the store
// ends the listing there.
int drop_password_lines(char *text, int len);
}  // namespace camcgi
