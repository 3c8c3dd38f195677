// Functions of later work that Kirop code calls directly. Until a function is built, its
// stand-in in kirop/stand_ins.cpp answers with the least its callers need. Building one means
// declaring it in its own family's header, including that header where it is called, and
// deleting its stand-in here and in stand_ins.cpp (a stand-in left behind fails the link).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
// Talk-back audio: takes the upload on fd (0) or refuses it (-1). The stand-in refuses, so the
// caller closes the connection.
int handle_audio_over_http_tunnel_request(int method, int fd, FILE *stream, char *mime);
// Selects the talk-back codec; 0.
int audio_set_encode_type(int codec);
}

// The stand-ins called so far, in order ("<name> <argument>"), for tests of their callers.
namespace camcgi {
std::vector<std::string> kirop_stand_in_calls();
void kirop_stand_in_clear();
}  // namespace camcgi
