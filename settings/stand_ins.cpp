// Stand-ins for settings functions that later work builds.
#include "settings/stand_ins.h"

#include <cstdio>

extern "C" int g_F_n_CheckMaxFps(int mode, const char *standard)
{
    fprintf(stderr, "Debug: g_F_n_CheckMaxFps(%d, %s): frame-rate limits not built yet\n", mode,
            standard ? standard : "(null)");
    return 0;
}
