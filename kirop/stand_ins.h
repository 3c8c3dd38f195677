// Functions of later work that Kirop code calls directly. Until a function is built, its
// stand-in in kirop/stand_ins.cpp answers with the least its callers need. Building one means
// declaring it in its own family's header, including that header where it is called, and
// deleting its stand-in here and in stand_ins.cpp (a stand-in left behind fails the link).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
// One source's sample, exchanged with the event-data library as laid out here (96 bytes).
struct EventDetectionData {
    int32_t type;        // set by the caller: 0 motion, 1 audio detection, 2 tampering, 3 inputs, 4 outputs, 5 PIR
    int32_t values[20];  // audio detection: level at [0], threshold at [1]
    int32_t state;
    int32_t sequence;    // -1 before the first call, then the library's
    uint8_t fresh;       // non-zero: a new sample
    uint8_t padding[3];
};
static_assert(sizeof(EventDetectionData) == 96, "the library's record stride");

// The event-data library: fills count records whose type the caller has set. Reads nothing yet.
int g_F_n_GetEventDetectionData(int mode, int count, EventDetectionData *records);
// Called once when the caller stops using the records, with the same count and records.
void g_S_CloseEventDetectionData(int count, EventDetectionData *records);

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
