// The default stream (the profile keys without a number) is always one of the numbered
// profiles; these checks keep the two in step and publish the profiles as stream-profile texts.
#pragma once

inline constexpr int kDefaultVideoChanged = 1001;  // the default keys changed: push them into their profile

extern "C" {
// kDefaultVideoChanged pushes the default keys into the matching profile; any other mode pulls
// the matching profile into the default keys.
void check_default_video(int mode);
void check_default_video_mpeg4(int mode);
void check_default_video_h264(int mode);
// Rewrites StreamProfile.S<s>.* from the enabled profiles and clears the rest.
void generate_rude_multiprofile_parameter(void);
}
