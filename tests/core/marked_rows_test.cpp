// What later work builds: the rows of the library's tables still marked NOT_BUILT, and the
// stand-ins of direct calls into later work. A marked function that the library defines fails
// here, so a built function cannot stay out of its row.
#include "core/table_fill.h"
#include "tests/core/nm_symbols.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace camcgi;

namespace {

// The functions an object file or library defines, by name.
std::set<std::string> defined_functions(const std::string &file)
{
    std::set<std::string> names;
    for (const NmSymbol &s : nm_symbols(file, false))
        if (std::string("TtWwi").find(s.type) != std::string::npos)
            names.insert(s.name);
    return names;
}

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

TEST(MarkedRows, ListsWhatIsNotBuiltAndFailsWhenAMarkedFunctionIsDefined)
{
    std::set<std::string> library = defined_functions(CAMCGI_LIBRARY_FILE);
    ASSERT_TRUE(library.count("cgi_mime_handler")) << "nm cannot read " << CAMCGI_LIBRARY_FILE;

    // A stand-in may stand for a marked function that later work calls directly; the real one
    // would clash with it at link time.
    std::map<std::string, std::string> stand_ins;  // function, object file
    for (const std::string &object : split(CAMCGI_STAND_IN_OBJECTS, ':'))
        for (const std::string &f : defined_functions(object))
            if (f.rfind("_Z", 0) != 0)  // not the file's own helpers
                stand_ins[f] = object.substr(object.rfind('/', object.rfind('/') - 1) + 1);

    std::map<std::string, size_t> per_table;
    std::cout << "Rows whose function is not built yet (table, row, function):\n";
    for (const camcgi::MarkedFunction &m : camcgi::marked_functions()) {
        std::cout << "  " << m.table << "  " << m.row << "  " << m.function << "\n";
        ++per_table[m.table];
        EXPECT_FALSE(library.count(m.function) && !stand_ins.count(m.function))
            << m.function << " is built: name it in its row of " << m.table << " (" << m.row << ")";
    }
    for (const char *table : {"mime_web_handlers", "mime_handlers", "nvram_set_handlers", "param_cgi_handlers",
                              "ej_handlers", "vg_tMimeBraskWebHandlers", "vg_tMimeKiropHandlers"})
        std::cout << "  " << table << ": " << per_table[table] << " marked\n";

    std::cout << "Stand-ins of direct calls into later work (object, function):\n";
    for (const auto &[function, object] : stand_ins)
        std::cout << "  " << object << "  " << function << "\n";
}

TEST(MarkedRows, AMarkerNamesItsFunctionAndFillsTheStandIn)
{
    auto marked = camcgi::row_function<int (*)(int)>("test table", "row", NOT_BUILT(later_function));
    EXPECT_TRUE(camcgi::not_built(marked));
    EXPECT_EQ(marked(7), 0) << "the stand-in does nothing";
    EXPECT_TRUE(camcgi::is_marked("later_function"));

    auto built = camcgi::row_function<int (*)(int)>("test table", "row", +[](int x) { return x; });
    EXPECT_FALSE(camcgi::not_built(built));
    EXPECT_EQ(built(7), 7);
}

}  // namespace
