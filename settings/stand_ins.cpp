// Stand-ins for the functions of later work that settings code calls directly (see
// settings/stand_ins.h). Each does the least its callers need and says it is not built.
#include "settings/stand_ins.h"

#include "platform/command_runner.h"
#include "platform/files.h"

#include <cstdio>
#include <mutex>

namespace camcgi {

namespace {
void not_built(const char *name)
{
    fprintf(stderr, "Debug: %s is not built yet\n", name);
}

std::mutex g_sd_mutex;
std::vector<std::string> g_sd_calls;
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

void sd_control(const char *command, int)
{
    not_built("sd_control");
    std::string entry = std::string("sd_control ") + (command ? command : "");
    std::lock_guard<std::mutex> lock(g_sd_mutex);
    g_sd_calls.push_back(entry);
    if (command_backend() == CommandBackend::simulated) {
        make_dirs("/.sim");
        append_file("/.sim/sd_control.log", entry + "\n");
    }
}

}  // extern "C"

std::vector<std::string> sd_control_recorded_calls()
{
    std::lock_guard<std::mutex> lock(g_sd_mutex);
    return g_sd_calls;
}

void sd_control_clear_recorded()
{
    std::lock_guard<std::mutex> lock(g_sd_mutex);
    g_sd_calls.clear();
}

}  // namespace camcgi
