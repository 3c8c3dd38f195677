// Control of the ONVIF service, beside its change handler.
#pragma once

extern "C" {
int start_onvif(void);
// Clears the ONVIF settings (keeping the service off and its version) and stops the service.
int stop_onvif(void);
// 1 while the target service runs, else 0.
int check_TargetService(void);
}
