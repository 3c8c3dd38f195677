// The MAC-derived account's password (user.password_from_mac), made from the camera's MAC
// address under a secret of this camera's own: the MAC, which anyone on the network can read,
// does not give it.
#pragma once

inline constexpr char kMacPasswordKeySetting[] = "Properties.System.MacPasswordKey";

extern "C" {
// Stores the password of the active wired MAC address (Network.Interface.I0.Active.MACAddress,
// any case) into user.password_from_mac. The secret is made from the system's random source at
// the first call and kept in kMacPasswordKeySetting, which no listing, read or backup shows.
// 0; -1 when there is no MAC address or no secret could be made (the password left as it is).
int generate_pass_from_mac(void);
}
