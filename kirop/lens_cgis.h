// The motorised zoom and focus lens through the Kirop API (config/ and ptz/ ptz_*.cgi, focus_*.cgi,
// manual_focus.cgi): positions and ranges, absolute, relative and continuous moves, the home
// zoom, the focus mode and autofocus; and config/ptz_privilege.cgi, which says whether guests may
// drive the lens.
#pragma once
#include "camcgi/httpd.h"

#define CAMCGI_KIROP_PAIR(In, Out)                                                                               \
    int In(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length); \
    void Out(const char *path, httpd_fd *conn);

extern "C" {
CAMCGI_KIROP_PAIR(g_F_n_PTZInfoCGIIn, g_S_PTZInfoCGIOut)
CAMCGI_KIROP_PAIR(g_F_n_PTZPosCGIIn, g_S_PTZPosCGIOut)
CAMCGI_KIROP_PAIR(g_F_n_PTZMoveCGIIn, g_S_PTZMoveCGIOut)
CAMCGI_KIROP_PAIR(g_F_n_PTZMoveRelCGIIn, g_S_PTZMoveRelCGIOut)
CAMCGI_KIROP_PAIR(g_F_n_PTZHomeCGIIn, g_S_PTZHomeCGIOut)
CAMCGI_KIROP_PAIR(g_F_n_FocusTypeCGIIn, g_S_FocusTypeCGIOut)
CAMCGI_KIROP_PAIR(g_F_n_ManualFocusCGIIn, g_S_ManualFocusCGIOut)
CAMCGI_KIROP_PAIR(g_F_n_PTZPrivilegeCGIIn, g_S_PTZPrivilegeCGIOut)
CAMCGI_KIROP_PAIR(g_F_n_FocusInfoCGIIn, g_S_FocusInfoCGIOut)
CAMCGI_KIROP_PAIR(g_F_n_FocusPosCGIIn, g_S_FocusPosCGIOut)
CAMCGI_KIROP_PAIR(g_F_n_FocusActCGIIn, g_S_FocusActCGIOut)
CAMCGI_KIROP_PAIR(g_F_n_PTZDirectionCGIIn, g_S_PTZDirectionCGIOut)
}

#undef CAMCGI_KIROP_PAIR
