// The first flavour's dispatch tables. Rows join as their handlers are built.
#include "camcgi/httpd.h"

extern "C" {
MimeHandlerRow mime_web_handlers[] = {
    {"", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

MimeHandlerRow mime_handlers[] = {
    {"", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
};
}
