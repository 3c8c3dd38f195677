#include "core/message_tables.h"

#include <cstring>

namespace camcgi {

const char *msg_text(const MsgTable &table, const char *language)
{
    if (!language)
        return "";
    for (const MsgEntry *e = table; e->language; ++e)
        if (strcmp(e->language, language) == 0)
            return e->text ? e->text : "";
    return "";
}

}  // namespace camcgi
