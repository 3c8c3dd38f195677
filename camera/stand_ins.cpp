// Stand-ins for functions of the PTZ layer that the image code calls; the layer replaces them.
#include "camera/stand_ins.h"

#include "platform/message.h"

#include <cstdlib>
#include <strings.h>

extern "C" {

int g_F_n_PtzSetIrisType(const char *channel, const char *type)
{
    if (!channel || !type)
        return -1;
    return g_F_n_CameraSendMsg(channel, 86, strcasecmp(type, "P-Iris") == 0 ? 1 : 0, 0, 0, 0, 0, 0);
}

int g_F_n_PtzGoPosIris(const char *channel, int step)
{
    if (!channel)
        return -1;
    return g_F_n_CameraSendMsg(channel, 81, step, 0, 0, 0, 0, 0);
}

int g_F_n_PtzPIrisReverse(const char *channel, int reverse)
{
    if (!channel)
        return -1;
    return g_F_n_CameraSendMsg(channel, 93, reverse, 0, 0, 0, 0, 0);
}

int ptz_camera_reverse(const char *flip, const char *mirror)
{
    return CameraSendMsg(62, mirror ? std::atoi(mirror) : 0, flip ? std::atoi(flip) : 0, 0, 0, 0, 0);
}

}  // extern "C"
