// Stand-ins for the fisheye dewarp engines until they are built: the simulated camera has no
// dewarp engine, so no window or stream size changes; each call is recorded.
#include "camera/stand_ins.h"

#include "platform/sim_log.h"

namespace {
CallRecorder &recorder()
{
    static CallRecorder *r = new CallRecorder("camera.log");  // kept for the life of the process
    return *r;
}

int record(const char *name, const char *key = nullptr, const char *value = nullptr)
{
    std::string entry = name;
    if (key)
        entry += std::string(" ") + key + " " + (value ? value : "");
    recorder().add(std::move(entry));
    return 0;
}
}

extern "C" int g_F_n_CheckM3CFecDisplayMode(const char *key, const char *value)
{
    return record("g_F_n_CheckM3CFecDisplayMode", key ? key : "", value);
}

extern "C" int g_F_n_CheckM3CFecResolution(void)
{
    return record("g_F_n_CheckM3CFecResolution");
}

extern "C" int g_F_n_CheckHi3519FecDisplayMode(const char *key, const char *value)
{
    return record("g_F_n_CheckHi3519FecDisplayMode", key ? key : "", value);
}

extern "C" int g_F_n_CheckHi3519FecResolution(void)
{
    return record("g_F_n_CheckHi3519FecResolution");
}

extern "C" int g_F_n_SetFisheyeDefault(void)
{
    return record("g_F_n_SetFisheyeDefault");
}

std::vector<std::string> camera_stand_in_calls()
{
    return recorder().calls();
}

void camera_stand_in_clear()
{
    recorder().clear();
}
