// Link state of the camera's wired network interface.
#pragma once

// 1 when the wired link is up, 0 when it is down or its state cannot be read.
extern "C" int check_lan(void);
