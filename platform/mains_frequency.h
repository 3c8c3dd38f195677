// The mains frequency the camera was set up for, as its boot environment gives it.
#pragma once

// 50 or 60 (other values possible); 60 when the environment does not say.
extern "C" int g_F_n_GetFrequencyFromEnv(void);
