// Replies of the cgi/admin/ XML CGIs read back as XML: an element by its path from the root, the
// result code, and the names of an element's children.
#pragma once
#include "platform/xml_document.h"
#include "tests/kirop/kirop_camera.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>

inline const char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

struct XmlCgiReply {
    std::string raw;
    std::optional<XmlDocument> doc;

    // The element on a "/"-separated path below <root>.
    XmlElement element(const std::string &path) const
    {
        XmlElement e = doc ? doc->root() : XmlElement();
        if (!e || e.name() != "root")
            return XmlElement();
        for (size_t from = 0; e && from <= path.size();) {
            size_t to = path.find('/', from);
            e = e.first_child(path.substr(from, to == std::string::npos ? std::string::npos : to - from));
            from = to == std::string::npos ? path.size() + 1 : to + 1;
        }
        return e;
    }
    std::string at(const std::string &path) const
    {
        XmlElement e = element(path);
        return e ? e.text() : "(none)";
    }
    std::string child_names(const std::string &path) const
    {
        std::string names;
        XmlElement e = element(path);
        for (XmlElement c = e ? e.first_child() : XmlElement(); c; c = c.next_sibling())
            names += (names.empty() ? "" : " ") + c.name();
        return names;
    }
};

// A signed administrator GET of cgi, parsed.
inline void fetch_xml(KiropCamera &cam, const std::string &cgi, const std::string &query, XmlCgiReply &r)
{
    r.raw = cam.body("/cgi/admin/" + cgi + query);
    ASSERT_EQ(r.raw.rfind(kXmlDeclaration, 0), 0u) << r.raw;
    r.doc = XmlDocument::parse(r.raw);
    ASSERT_TRUE(r.doc) << r.raw;
}

// One line of config/eventsetup.cgi's lists ("server", "media", "event"), without its name and end.
inline std::string setup_list(KiropCamera &cam, const std::string &type)
{
    std::string body = cam.body("/config/eventsetup.cgi?action=get&type=" + type);
    size_t from = body.find('='), to = body.find("\r\n");
    return from == std::string::npos || to == std::string::npos ? body : body.substr(from + 1, to - from - 1);
}

// The ";"-separated fields of a listed record, enciphered fields left out ("*").
inline std::string plain_fields(const std::string &record, std::initializer_list<int> enciphered)
{
    std::string out;
    size_t from = 0;
    for (int field = 1; from <= record.size(); ++field) {
        size_t to = record.find(';', from);
        std::string value = record.substr(from, to == std::string::npos ? std::string::npos : to - from);
        for (int e : enciphered)
            if (e == field)
                value = "*";
        out += (field > 1 ? ";" : "") + value;
        from = to == std::string::npos ? record.size() + 1 : to + 1;
    }
    return out;
}
