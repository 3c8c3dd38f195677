// A small XML document: built element by element, printed compactly after a declaration the
// caller gives, and read back. Values are escaped by the XML library, never pasted into markup.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

// A handle on one element of a document; empty (false) when no such element exists. It stays
// valid as long as its document.
class XmlElement {
public:
    XmlElement() = default;
    explicit XmlElement(tinyxml2::XMLElement *element) : element_(element) {}
    explicit operator bool() const { return element_ != nullptr; }

    // Appends a child element; with text, the element holds it (an empty text prints <x></x>).
    XmlElement add(std::string_view name);
    XmlElement add(std::string_view name, std::string_view text);
    void set_attribute(std::string_view name, std::string_view value);

    std::string name() const;
    std::string text() const;  // the element's text, empty when it has none
    std::optional<std::string> attribute(std::string_view name) const;
    XmlElement first_child(std::string_view name = {}) const;  // any name when empty
    XmlElement next_sibling(std::string_view name = {}) const;

private:
    friend class XmlDocument;
    tinyxml2::XMLElement *element_ = nullptr;
};

// How a reply form writes an element with nothing inside.
enum class EmptyElements { open /* <x></x> */, closed /* <x/> */ };

class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;
    XmlDocument(XmlDocument &&) noexcept;
    XmlDocument &operator=(XmlDocument &&) noexcept;

    // Appends a top-level element (a document has one; a second is the caller's fault).
    XmlElement add(std::string_view name);
    XmlElement add(std::string_view name, std::string_view text);
    XmlElement root() const;

    // The declaration as given, then the elements without blanks or line breaks between them;
    // an element with nothing inside prints as <x></x>, or <x/> when empty is closed.
    std::string print(std::string_view declaration, EmptyElements empty = EmptyElements::open) const;
    // The document text parses as XML (a declaration before the root is allowed); nullopt when not.
    static std::optional<XmlDocument> parse(std::string_view text);

private:
    std::unique_ptr<tinyxml2::XMLDocument> doc_;
};
