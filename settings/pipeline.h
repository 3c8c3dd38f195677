// The settings pipeline: validation against the schema, the single store point, the
// page-reload table, the change-tag queue and the change-handler table.
#pragma once
#include "camcgi/export.h"
#include "camcgi/httpd.h"
#include "platform/nvram.h"

extern "C" {
// arg: the request's stream (setparam.cgi) or null; handlers hand it on to REBOOT.
using param_change_handler_fn = int (*)(void *arg, const char *pending_tags);

struct ParamChangeHandlerRow {
    const char *tag;                  // "[NETWORK_RESTART]"
    param_change_handler_fn handler;  // null ends the table
};

struct PageReloadRow {
    const char *page;      // under the page tree, "asp/view.asp"
    const char *key_list;  // prefixes joined by "|", or "*"; null ends the table
    int dirty;
};

extern ParamChangeHandlerRow param_cgi_handlers[];
extern PageReloadRow validate_page_reloads[];

void update_param(httpd_fd *conn);
int parameter_set(httpd_fd *conn, const ParamSchemaRow *row, const char *key, const char *value, char *errbuf);
int param_nvram_set(const char *key, const char *value);
int check_validate_page(const char *key, const char *list, int exact);
int check_page_reload(const char *key);
int page_reload(void);
int add_param_cgi_response(const char *tag);
int parameter_change_handler(void *arg);
int list_param(httpd_fd *conn);
CAMCGI_EXPORT void param_file_output(const char *url, httpd_fd *conn);
}

namespace camcgi {
// True when value may be stored under key by its schema row: short enough, and passing the row's
// validator unless the row takes an empty value as it is. A null row checks the length only.
bool schema_accepts(const ParamSchemaRow *row, const char *key, const char *value, void *ctx);
// The schema row of a whole key, or null.
const ParamSchemaRow *schema_row_of(const char *key);
}  // namespace camcgi
