// Stand-ins for the video profile queries: until the profile rules are built there are no
// video profiles.
#include "core/stand_ins.h"

extern "C" int get_max_profile(void)
{
    return 0;
}

extern "C" int g_F_n_GetMaxFPSOfProfile(void)
{
    return 0;
}
