#include "platform/xml_document.h"

#include <tinyxml2.h>

namespace camcgi {

XmlDocument::XmlDocument() : doc_(new tinyxml2::XMLDocument) {}

XmlDocument::~XmlDocument()
{
    delete doc_;
}

XmlElement *XmlDocument::add_element(XmlElement *parent, const char *name)
{
    XmlElement *e = doc_->NewElement(name);
    if (parent)
        parent->InsertEndChild(e);
    else
        doc_->InsertEndChild(e);
    return e;
}

XmlElement *XmlDocument::add_text_element(XmlElement *parent, const char *name, std::string_view text)
{
    XmlElement *e = add_element(parent, name);
    if (!text.empty())
        e->SetText(std::string(text).c_str());
    return e;
}

std::string XmlDocument::print_compact(std::string_view declaration) const
{
    tinyxml2::XMLPrinter printer(nullptr, true);
    doc_->Print(&printer);
    std::string out(declaration);
    out.append(printer.CStr(), static_cast<size_t>(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0));
    return out;
}

bool XmlDocument::parse(std::string_view text)
{
    return doc_->Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS;
}

const XmlElement *XmlDocument::element_at(std::string_view path) const
{
    const tinyxml2::XMLNode *node = doc_;
    while (node && !path.empty()) {
        size_t cut = path.find('/');
        std::string name(path.substr(0, cut));
        node = node->FirstChildElement(name.c_str());
        path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
    }
    return node ? node->ToElement() : nullptr;
}

std::optional<std::string> XmlDocument::text_at(std::string_view path) const
{
    const XmlElement *e = element_at(path);
    if (!e)
        return std::nullopt;
    const char *t = e->GetText();
    return std::string(t ? t : "");
}

std::optional<std::string> XmlDocument::child_names(std::string_view path) const
{
    const XmlElement *e = element_at(path);
    if (!e)
        return std::nullopt;
    std::string names;
    for (const XmlElement *c = e->FirstChildElement(); c; c = c->NextSiblingElement())
        names.append(names.empty() ? "" : " ").append(c->Name());
    return names;
}

}  // namespace camcgi
