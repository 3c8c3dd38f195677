// Validators of the platform library that the PTZ and lens code calls: preset names and numbers
// (1001 accepted, 1003 refused) and the forms of number texts (non-zero accepted, 0 refused).
#pragma once

extern "C" {
// 1 to 63 characters, none of them ":" or "~" (they separate the fields of a stored preset) or
// a control byte.
int validate_presetname(const char *name);
// A decimal number from 1 to Properties.DynamicParam.MaxPreset, without sign or leading zero.
int validate_presetno(const char *number);
int g_F_n_IsNumStr(const char *text);     // decimal digits
int g_F_n_IsSNumStr(const char *text);    // decimal digits after an optional "-" or "+"
int g_F_n_IsFloatStr(const char *text);   // decimal digits with at most one "." among them
int g_F_n_IsSFloatStr(const char *text);  // the same after an optional "-" or "+"
}
