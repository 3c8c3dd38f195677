// A small XML document over tinyxml2: elements and text built in order, printed compactly after
// a declaration the caller gives, and read back.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace camcgi {

using XmlElement = tinyxml2::XMLElement;

class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;

    // A new last child of parent (the document itself for null).
    XmlElement *add_element(XmlElement *parent, const char *name);
    // A new last child holding text; an empty text gives the empty element.
    XmlElement *add_text_element(XmlElement *parent, const char *name, std::string_view text);
    // declaration, then the document without line breaks or indents.
    std::string print_compact(std::string_view declaration) const;

    // False when text is not a well-formed document.
    bool parse(std::string_view text);
    // The text of the first element on path ("root/config/record/enable"); empty for an empty
    // element, nullopt without one.
    std::optional<std::string> text_at(std::string_view path) const;
    // The names of the children of the element on path, in order.
    std::optional<std::string> child_names(std::string_view path) const;

private:
    const XmlElement *element_at(std::string_view path) const;
    tinyxml2::XMLDocument *doc_;
};

}  // namespace camcgi
