// Stand-ins for platform functions that later work builds.
#include "platform/stand_ins.h"

#include "platform/nvram.h"

extern "C" int get_max_profile(void)
{
    int n = 0;
    while (nvram_get("Image.I0.Appearance%d.Format", n + 1))
        ++n;
    return n;
}
