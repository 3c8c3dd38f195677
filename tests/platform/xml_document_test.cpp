// The XML document: compact print after the caller's declaration, escaping done by the library,
// empty elements kept open and closed, and a document read back.
#include "platform/xml_document.h"

#include <gtest/gtest.h>

TEST(XmlDocument, PrintsCompactlyWithEscapedValuesAndOpenEmptyElements)
{
    XmlDocument doc;
    XmlElement top = doc.add("iscsi");
    top.add("storagestatus", "");
    XmlElement target = top.add("targets").add("target", "<b>&\"x\"");
    target.set_attribute("login", "1\"><y");
    top.add("empty");
    EXPECT_EQ(doc.print("<?xml version=\"1.0\" ?>"),
              "<?xml version=\"1.0\" ?><iscsi><storagestatus></storagestatus><targets>"
              "<target login=\"1&quot;&gt;&lt;y\">&lt;b&gt;&amp;\"x\"</target></targets><empty></empty></iscsi>");

    std::optional<XmlDocument> back = XmlDocument::parse(doc.print("<?xml version=\"1.0\" ?>"));
    ASSERT_TRUE(back);
    XmlElement read = back->root().first_child("targets").first_child("target");
    EXPECT_EQ(read.text(), "<b>&\"x\"");
    EXPECT_EQ(read.attribute("login"), "1\"><y");
    EXPECT_FALSE(read.next_sibling());
    EXPECT_FALSE(XmlDocument::parse("<a><b></a>"));
}
