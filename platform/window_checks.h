// Checks of the stored detection windows and masks before the streaming daemon re-reads them:
// each named instance's rectangle is held within the 10000 by 10000 space with its edges in
// order. Each returns the number of instances it repaired.
#pragma once

extern "C" {
int validate_motion(void);
int validate_aoi(void);
int validate_privacymask(void);
}
