// Reading a stored or requested window text: whatever it holds, the windows read, written back
// and read again are the same windows (HI3519 exactly; M3C once its reals went through "%f"),
// and a goto is read without undefined behaviour.
#include "camera/fisheye.h"
#include "fuzz/fuzz_input.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<char> text = fuzz_c_text(data, size);
    camcgi::HI3519Windows hi{}, hi_again{};
    camcgi::read_hi3519_windows(text.data(), hi);
    camcgi::read_hi3519_windows(camcgi::hi3519_window_text(hi, 4), hi_again);
    if (camcgi::hi3519_window_text(hi_again, 4) != camcgi::hi3519_window_text(hi, 4))
        __builtin_trap();

    camcgi::M3CWindows m3c{}, m3c_again{}, m3c_third{};
    camcgi::read_m3c_windows(text.data(), m3c);
    std::string once = camcgi::m3c_window_text(m3c, 4);
    camcgi::read_m3c_windows(once, m3c_again);
    std::string twice = camcgi::m3c_window_text(m3c_again, 4);
    camcgi::read_m3c_windows(twice, m3c_third);
    if (camcgi::m3c_window_text(m3c_third, 4) != twice)
        __builtin_trap();

    int32_t pan = 0, tilt = 0;
    float zoom = 0;
    if (camcgi::scan_m3c_goto(text.data(), pan, tilt, zoom) > 3)
        __builtin_trap();
    return 0;
}
