// The reply form of the cgi/admin/ XML CGIs: the declaration, <root>, an optional result code,
// then the configuration, one document without line breaks written with one timed write.
#pragma once
#include "camcgi/httpd.h"
#include "platform/xml_document.h"

#include <string_view>

namespace camcgi {

class XmlReply {
public:
    XmlReply();
    // <result><code>code</code></result>
    void result(const char *code);
    XmlElement element(XmlElement parent, const char *name);
    // The part of value the escape keeps, less bytes XML cannot carry; empty gives <name/>.
    void text(XmlElement parent, const char *name, std::string_view value);
    void number(XmlElement parent, const char *name, long value);
    XmlElement root() { return root_; }
    std::string printed() const;
    // Into getparam_result (cleared first), then one timed write of 4,000 ms.
    void send(httpd_fd *conn) const;

private:
    XmlDocument doc_;
    XmlElement root_;
};

}  // namespace camcgi
