// ONVIF profile settings: the configuration lookups, the copy of a video profile into its
// encoder configuration and the rebuild of the Onvif group for a DVM-mode switch.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
// onvif.cgi: the input function parses the request, the output function updates the ONVIF
// profiles and their encoder configurations.
int onvif_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void onvif_cgi_out(const char *url, httpd_fd *conn);
// The first configuration index (1 to Properties.DynamicParam.MaxONVIFProfile) without an owner,
// among video (kind not 0) or audio (kind 0) configurations; 0 when none.
int get_onvif_configuration_nousing(int kind);
// The first configuration whose owner list holds profile; -1 when none.
int find_onvif_configuration_index(int profile, int kind);
// Copies video profile n's settings into ONVIF encoder configuration n.
void g_S_UpdateONVIFParam(int profile);
void set_dvm_param(int dvm_on);
}
