// The platform's validator of preset names: a name that a preset record can hold as one field.
#pragma once

extern "C" {
// 1001 for a name of 1 to 63 characters without ":", "~" or a control byte; 1003 otherwise
// (also for a null name).
int validate_presetname(const char *name);
}
