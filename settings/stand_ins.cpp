// Stand-ins for the functions of later work that settings code calls directly (see
// settings/stand_ins.h). Each does the least its callers need and says it is not built.
#include "settings/stand_ins.h"

#include <cstdio>

namespace camcgi {

namespace {
void not_built(const char *name)
{
    fprintf(stderr, "Debug: %s is not built yet\n", name);
}
}  // namespace

extern "C" {

int g_S_UpdateONVIFParam(int)
{
    not_built("g_S_UpdateONVIFParam");
    return 0;
}

int stop_all_audio_tunnel(void)
{
    not_built("stop_all_audio_tunnel");
    return 0;
}

int generate_pass_from_mac(void)
{
    not_built("generate_pass_from_mac");
    return 0;
}

int g_S_GenerateOpenVPNConfig(void)
{
    not_built("g_S_GenerateOpenVPNConfig");
    return 0;
}

int pwdgrp_cgi_in(const char *, const char *, httpd_fd *, const char *, int)
{
    not_built("pwdgrp_cgi_in");
    return CGI_FAIL;
}

void pwdgrp_cgi_out(const char *, httpd_fd *)
{
    not_built("pwdgrp_cgi_out");
}

int g_F_n_SetPrivacyMaskEnable(int)
{
    not_built("g_F_n_SetPrivacyMaskEnable");
    return 0;
}

}  // extern "C"

}  // namespace camcgi
