// The sensor's capture mode.
#pragma once

// 1 while the sensor runs in a megapixel profile mode, else 0.
extern "C" int isMegaMode(void);
