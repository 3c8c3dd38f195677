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

#include <string>

namespace camcgi {
// True when value may be stored under key by its schema row: short enough, and passing the row's
// validator unless the row takes an empty value as it is. A null row checks the length only.
bool schema_accepts(const ParamSchemaRow *row, const char *key, const char *value, void *ctx);
// The schema row of a whole key, or null.
const ParamSchemaRow *schema_row_of(const char *key);

// The per-key step of every set: -1 when the value is unchanged (nothing done); after a refusal
// by the schema row's validator (called with validator_context), the length of errbuf with the
// error line appended; else what param_nvram_set answers.
int set_schema_value(void *validator_context, const ParamSchemaRow *row, const char *key, const char *value,
                     char *errbuf);

// The HTTPS rule of one set batch: HTTPS switched on without a port change in the same batch
// is switched back off when the stored port may not be used.
class HttpsSwitchRule {
public:
    void before(const std::string &key, const std::string &value);  // ahead of storing key
    void after(const std::string &key);                              // once key is stored or refused
    void finish();                                                   // after the last key of the batch

private:
    bool switching_on_ = false;
    bool port_changed_ = false;
    int requested_port_ = 0;
    int old_port_ = 0;
};
}  // namespace camcgi
