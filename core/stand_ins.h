// Functions of later work that the request framework calls directly. Until a function is built,
// its stand-in in core/stand_ins.cpp answers with the least its callers need. Building one means
// declaring it in its own family's header, including that header where it is called, and
// deleting its stand-in here and in stand_ins.cpp (a stand-in left behind fails the link).
#pragma once

extern "C" {
// Video profiles: the highest frame-rate limit over all of them.
int g_F_n_GetMaxFPSOfProfile(void);
}
