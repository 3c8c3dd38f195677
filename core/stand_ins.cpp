// Stand-ins for the functions of later work that the request framework calls directly (see
// core/stand_ins.h). Each does the least its callers need and says it is not built.
#include "core/stand_ins.h"

#include <cstdio>

namespace {
void not_built(const char *name)
{
    fprintf(stderr, "Debug: %s is not built yet\n", name);
}
}  // namespace

extern "C" {

int g_F_n_GetMaxFPSOfProfile(void)
{
    not_built("g_F_n_GetMaxFPSOfProfile");
    return 0;
}

}  // extern "C"
