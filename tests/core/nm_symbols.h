// The defined symbols nm lists for a library or an object file: for the tests of what the
// library defines and exports.
#pragma once
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

struct NmSymbol {
    char type;  // nm's letter: T text, D data, W weak, ...
    std::string name;
};

// dynamic: the exported symbols (nm -D) rather than the whole symbol table. Empty when nm cannot
// read the file.
inline std::vector<NmSymbol> nm_symbols(const std::string &file, bool dynamic)
{
    std::vector<NmSymbol> symbols;
    std::string command = std::string("nm ") + (dynamic ? "-D " : "") + "--defined-only '" + file + "' 2>/dev/null";
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return symbols;
    char line[4096];
    while (fgets(line, sizeof line, p)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name && type.size() == 1)
            symbols.push_back({type[0], name});
    }
    pclose(p);
    return symbols;
}
