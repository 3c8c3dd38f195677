// Stand-ins for the functions of later work that settings code calls directly (see
// settings/stand_ins.h). Each does the least its callers need and says it is not built.
#include "settings/stand_ins.h"

#include "core/table_fill.h"

namespace camcgi {

extern "C" {

int g_S_UpdateONVIFParam(int)
{
    stand_in_called("g_S_UpdateONVIFParam");
    return 0;
}

int stop_all_audio_tunnel(void)
{
    stand_in_called("stop_all_audio_tunnel");
    return 0;
}

int generate_pass_from_mac(void)
{
    stand_in_called("generate_pass_from_mac");
    return 0;
}

int g_S_GenerateOpenVPNConfig(void)
{
    stand_in_called("g_S_GenerateOpenVPNConfig");
    return 0;
}

int pwdgrp_cgi_in(const char *, const char *, httpd_fd *, const char *, int)
{
    stand_in_called("pwdgrp_cgi_in");
    return CGI_FAIL;
}

void pwdgrp_cgi_out(const char *, httpd_fd *)
{
    stand_in_called("pwdgrp_cgi_out");
}

int g_F_n_SetPrivacyMaskEnable(int)
{
    stand_in_called("g_F_n_SetPrivacyMaskEnable");
    return 0;
}

}  // extern "C"

}  // namespace camcgi
