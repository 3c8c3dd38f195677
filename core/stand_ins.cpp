// Stand-ins for the functions of later work that the request framework calls directly (see
// core/stand_ins.h). Each does the least its callers need and says it is not built.
#include "core/stand_ins.h"

#include "core/table_fill.h"

extern "C" {

int get_max_profile(void)
{
    camcgi::stand_in_called("get_max_profile");  // no video profiles
    return 0;
}

int g_F_n_GetMaxFPSOfProfile(void)
{
    camcgi::stand_in_called("g_F_n_GetMaxFPSOfProfile");
    return 0;
}

}  // extern "C"
