// Appliers for recording and storage settings.
#include "settings/applier_text.h"
#include "settings/appliers.h"
#include "settings/pipeline.h"

#include <strings.h>

namespace camcgi {

extern "C" {

// The share is mounted again after the change handlers run, when its account or place changed.
int set_NetworkShareParam(const char *key, const char *)
{
    if (!stored_is("Brand.Brand", "Brask"))
        return 1;
    for (const char *share_key : {"Storage.S1.Anonymous", "Storage.S1.Login", "Storage.S1.Password", "Storage.S1.Path",
                                  "Storage.S1.Address"})
        if (same_nocase(key, share_key))
            return add_param_cgi_response("[NETWORKSHARE_CAHNGE]");
    return 0;
}

}  // extern "C"

}  // namespace camcgi
