#include "platform/sensor_mode.h"

#include "platform/nvram.h"

#include <cctype>
#include <string>

extern "C" int isMegaMode(void)
{
    // Megapixel modes are the profile modes named "<n> MEGA..." ("5 MEGA", "3 MEGA 30FPS").
    std::string mode = nvram_safe_get("Properties.Image.ProfileMode");
    for (char &c : mode)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return mode.find("MEGA") != std::string::npos ? 1 : 0;
}
