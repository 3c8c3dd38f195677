// Stand-ins for the functions of the PTZ layer that the image code calls directly (see
// camera/stand_ins.h). Each sends its one motor command, as the layer will, and says it is not
// built.
#include "camera/stand_ins.h"

#include "platform/message.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace camcgi {

namespace {
void not_built(const char *name)
{
    fprintf(stderr, "Debug: %s is not built yet\n", name);
}
}  // namespace

extern "C" {

int g_F_n_PtzSetIrisType(const char *channel, const char *type)
{
    not_built("g_F_n_PtzSetIrisType");
    if (!channel || !type)
        return -1;
    return g_F_n_CameraSendMsg(channel, 86, strcasecmp(type, "P-Iris") == 0 ? 1 : 0, 0, 0, 0, 0, 0);
}

int g_F_n_PtzGoPosIris(const char *channel, int step)
{
    not_built("g_F_n_PtzGoPosIris");
    if (!channel)
        return -1;
    return g_F_n_CameraSendMsg(channel, 81, step, 0, 0, 0, 0, 0);
}

int g_F_n_PtzPIrisReverse(const char *channel, int reverse)
{
    not_built("g_F_n_PtzPIrisReverse");
    if (!channel)
        return -1;
    return g_F_n_CameraSendMsg(channel, 93, reverse, 0, 0, 0, 0, 0);
}

int ptz_camera_reverse(const char *flip, const char *mirror)
{
    not_built("ptz_camera_reverse");
    return CameraSendMsg(62, mirror ? std::atoi(mirror) : 0, flip ? std::atoi(flip) : 0, 0, 0, 0, 0);
}

}  // extern "C"

}  // namespace camcgi
