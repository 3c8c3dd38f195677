// The Kirop date and time: config/datetime.cgi reads and sets the clock source, NTP server, time
// zone (a code of the zone table, or, under the rule "mapping", an index of the Brask zone list),
// the manual date and time and the daylight-saving rule.
#pragma once
#include "camcgi/export.h"
#include "camcgi/httpd.h"

#include <cstdint>

extern "C" {
struct TZMappingRow {
    char name[32];
    uint16_t code;  // 0 ends the table
};
// Zone names by their API codes; a code of several rows stands for its first row.
extern const TZMappingRow vm_tTZMappingTable[];

struct BraskTZRow {
    const char *name;   // a zone name of the same kind as the mapping table's
    const char *label;  // shown by the camera's pages, not read here
};
// Zones by their 1-based index; a row of two nulls ends the table.
CAMCGI_EXPORT extern const BraskTZRow vg_tBraskTZ[];

int g_F_n_DateTimeCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                        int content_length);
void g_S_DateTimeCGIOut(const char *path, httpd_fd *conn);
}

namespace camcgi {
// The zone name of a code ("GMT" for none), and the code of a zone name (0 for none).
const char *zone_of_code(long code);
uint16_t code_of_zone(const char *name);
// Rows of vg_tBraskTZ before its end row.
int brask_zone_count();
}  // namespace camcgi
