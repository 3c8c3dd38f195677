// libcamcgi.so exports its C ABI and nothing else: exactly the names its headers mark with
// CAMCGI_EXPORT, none of them weak, and no C++ name.
#include "tests/core/nm_symbols.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

// The name a declaration after "CAMCGI_EXPORT" declares: the identifier before its first "(",
// "[" or ";".
std::string declared_name(const std::string &text, size_t from)
{
    size_t end = text.find_first_of("([;", from);
    if (end == std::string::npos)
        return "";
    while (end > from && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    size_t start = end;
    while (start > from && (std::isalnum(static_cast<unsigned char>(text[start - 1])) || text[start - 1] == '_'))
        --start;
    return text.substr(start, end - start);
}

// The names declared after CAMCGI_EXPORT in the headers of the library's folders.
std::set<std::string> marked_names()
{
    const std::string mark = "CAMCGI_EXPORT ";
    std::set<std::string> names;
    for (const char *folder : {"include/camcgi", "core", "settings", "camera", "streams", "storage", "kirop", "events"}) {
        std::filesystem::path dir = std::filesystem::path(CAMCGI_SOURCE_DIR) / folder;
        if (!std::filesystem::is_directory(dir))
            continue;
        for (const auto &entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() != ".h" || entry.path().filename() == "export.h")
                continue;
            std::ifstream in(entry.path());
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1))
                names.insert(declared_name(text, at + mark.size()));
        }
    }
    return names;
}

TEST(Exports, TheLibraryExportsExactlyTheMarkedNamesAndNoneWeak)
{
    std::set<std::string> marked = marked_names();
    ASSERT_TRUE(marked.count("cgi_mime_handler") && marked.count("mime_handlers")) << "no marked name found";

    std::vector<NmSymbol> symbols = nm_symbols(CAMCGI_LIBRARY_FILE, true);
    ASSERT_FALSE(symbols.empty()) << "nm cannot read " << CAMCGI_LIBRARY_FILE;
    std::set<std::string> exported;
    for (const NmSymbol &s : symbols) {
        if (s.name.rfind("__", 0) == 0 && !marked.count(s.name))
            continue;  // the implementation's own, such as a sanitizer's ODR indicators
        exported.insert(s.name);
        EXPECT_EQ(std::string("WwVvu").find(s.type), std::string::npos) << s.name << " is weak or unique (" << s.type << ")";
        EXPECT_NE(s.name.rfind("_Z", 0), 0u) << s.name << " is a C++ name";
        EXPECT_TRUE(marked.count(s.name)) << s.name << " is exported but not marked CAMCGI_EXPORT";
    }
    for (const std::string &name : marked)
        EXPECT_TRUE(exported.count(name)) << name << " is marked CAMCGI_EXPORT but not exported: mark its "
                                          << "definition too, or it is not built";
}

// The camera's own programs read these by name, so they stay exported data of the library.
TEST(Exports, TheDigitalPtzRunMasksAreExportedData)
{
    std::vector<NmSymbol> symbols = nm_symbols(CAMCGI_LIBRARY_FILE, true);
    ASSERT_FALSE(symbols.empty()) << "nm cannot read " << CAMCGI_LIBRARY_FILE;
    for (const char *name : {"vg_nTour", "vg_nAutoPan"}) {
        auto s = std::find_if(symbols.begin(), symbols.end(), [&](const NmSymbol &x) { return x.name == name; });
        ASSERT_NE(s, symbols.end()) << name << " is not exported";
        EXPECT_NE(std::string("BD").find(s->type), std::string::npos) << name << " is not data (" << s->type << ")";
    }
}

}  // namespace
