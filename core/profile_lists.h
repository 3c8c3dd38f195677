// Page functions that offer the stream profiles: the live view's profile selector and its
// script arrays, option lists, the profiles' settings as script arrays and frame-rate choices.
#pragma once
#include <cstdio>

extern "C" {
int fps(int eid, FILE *out, int argc, char **argv);
int get_max_fps(int eid, FILE *out, int argc, char **argv);
int write_profile(int eid, FILE *out, int argc, char **argv);
int write_profile_option(int eid, FILE *out, int argc, char **argv);
int timelapse_write_profile_option(int eid, FILE *out, int argc, char **argv);
int write_H264Baseline_profile_option(int eid, FILE *out, int argc, char **argv);
int setting_profile_name(int eid, FILE *out, int argc, char **argv);
int has_mjpeg_profile(int eid, FILE *out, int argc, char **argv);
int profile(int eid, FILE *out, int argc, char **argv);
}
