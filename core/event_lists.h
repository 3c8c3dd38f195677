// Page functions that list events, PTZ presets, guard tours, motion windows, PTZ drivers and
// the event servers (FTP, TCP, HTTP, network share) as options of the setup pages.
#pragma once
#include <cstdio>

extern "C" {
int running_tour_index(int eid, FILE *out, int argc, char **argv);
int event(int eid, FILE *out, int argc, char **argv);
int preset(int eid, FILE *out, int argc, char **argv);
int tour(int eid, FILE *out, int argc, char **argv);
int motion(int eid, FILE *out, int argc, char **argv);
int ftpserver(int eid, FILE *out, int argc, char **argv);
int tcpserver(int eid, FILE *out, int argc, char **argv);
int httpserver(int eid, FILE *out, int argc, char **argv);
int sambaserver(int eid, FILE *out, int argc, char **argv);
int ptz_drivers(int eid, FILE *out, int argc, char **argv);
}
