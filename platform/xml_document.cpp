#include "platform/xml_document.h"

#include <tinyxml2.h>

namespace {

std::string owned(std::string_view text)
{
    return std::string(text);
}

// An element with nothing inside is written open and closed, <x></x>, never <x/>.
void keep_open(tinyxml2::XMLElement *element)
{
    if (!element->FirstChild()) {
        element->InsertEndChild(element->GetDocument()->NewText(""));
        return;
    }
    for (tinyxml2::XMLElement *child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        keep_open(child);
}

}  // namespace

XmlElement XmlElement::add(std::string_view name)
{
    if (!element_)
        return XmlElement();
    tinyxml2::XMLElement *child = element_->GetDocument()->NewElement(owned(name).c_str());
    element_->InsertEndChild(child);
    return XmlElement(child);
}

XmlElement XmlElement::add(std::string_view name, std::string_view text)
{
    XmlElement child = add(name);
    if (child.element_)
        child.element_->InsertEndChild(element_->GetDocument()->NewText(owned(text).c_str()));
    return child;
}

void XmlElement::set_attribute(std::string_view name, std::string_view value)
{
    if (element_)
        element_->SetAttribute(owned(name).c_str(), owned(value).c_str());
}

std::string XmlElement::name() const
{
    return element_ && element_->Name() ? element_->Name() : "";
}

std::string XmlElement::text() const
{
    const char *t = element_ ? element_->GetText() : nullptr;
    return t ? t : "";
}

std::optional<std::string> XmlElement::attribute(std::string_view name) const
{
    const char *v = element_ ? element_->Attribute(owned(name).c_str()) : nullptr;
    if (!v)
        return std::nullopt;
    return std::string(v);
}

XmlElement XmlElement::first_child(std::string_view name) const
{
    if (!element_)
        return XmlElement();
    return XmlElement(name.empty() ? element_->FirstChildElement() : element_->FirstChildElement(owned(name).c_str()));
}

XmlElement XmlElement::next_sibling(std::string_view name) const
{
    if (!element_)
        return XmlElement();
    return XmlElement(name.empty() ? element_->NextSiblingElement()
                                   : element_->NextSiblingElement(owned(name).c_str()));
}

XmlDocument::XmlDocument() : doc_(std::make_unique<tinyxml2::XMLDocument>()) {}
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument &&) noexcept = default;
XmlDocument &XmlDocument::operator=(XmlDocument &&) noexcept = default;

XmlElement XmlDocument::add(std::string_view name)
{
    tinyxml2::XMLElement *element = doc_->NewElement(owned(name).c_str());
    doc_->InsertEndChild(element);
    return XmlElement(element);
}

XmlElement XmlDocument::add(std::string_view name, std::string_view text)
{
    XmlElement element = add(name);
    element.element_->InsertEndChild(doc_->NewText(owned(text).c_str()));
    return element;
}

XmlElement XmlDocument::root() const
{
    return XmlElement(const_cast<tinyxml2::XMLElement *>(doc_->RootElement()));
}

std::string XmlDocument::print(std::string_view declaration, EmptyElements empty) const
{
    tinyxml2::XMLPrinter printer(nullptr, true);
    for (tinyxml2::XMLElement *e = doc_->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (empty == EmptyElements::open)
            keep_open(e);
        e->Accept(&printer);
    }
    return std::string(declaration) + std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
}

std::optional<XmlDocument> XmlDocument::parse(std::string_view text)
{
    XmlDocument doc;
    if (doc.doc_->Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS || !doc.doc_->RootElement())
        return std::nullopt;
    return doc;
}
