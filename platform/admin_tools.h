// Platform functions of the small administration CGIs: the device-binding answer and the
// command rewrite before cmd.cgi runs a command.
#pragma once

inline constexpr char kBindKeySetting[] = "Properties.System.BindKey";

extern "C" {
// out := HMAC-SHA-256 of the size bytes of in, under this camera's own binding key (made from
// the system's random source the first time and kept in kBindKeySetting, which no listing or
// backup shows). size must be 32; 0, or -1 when no answer could be made (out zeroed).
int magic_gen(const unsigned char *in, unsigned char *out, int size);
// Rewrites a command line in place before it runs; our platform leaves it as it is.
void g_S_CmdReplace(char *command);
}
