// Calls of the settings subsystem into the fisheye dewarp engines, which are not built yet.
// Until they are, stand-ins answer them: each only records its call and returns 0.
#pragma once
#include <string>
#include <vector>

extern "C" {
int g_F_n_CheckM3CFecDisplayMode(const char *key, const char *value);
int g_F_n_CheckM3CFecResolution(void);
int g_F_n_CheckHi3519FecDisplayMode(const char *key, const char *value);
int g_F_n_CheckHi3519FecResolution(void);
int g_F_n_SetFisheyeDefault(void);
}

// The calls answered so far ("name" or "name key value"), in order (also in <root>/.sim/camera.log).
std::vector<std::string> camera_stand_in_calls();
void camera_stand_in_clear();
