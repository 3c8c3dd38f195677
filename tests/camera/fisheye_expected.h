// The cases of tests/camera/fisheye_expected.py: window texts and stream sizes computed on
// their own from the dewarp formulas, read from the script's output.
#pragma once
#include "test_paths.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fisheye_test {

// One output line: its kind ("curve", "m3c", ...) and its fields after the kind.
struct ExpectedCase {
    std::string kind;
    std::vector<std::string> fields;
};

// Runs the script once per process; an empty list when python3 or the script fails.
inline const std::vector<ExpectedCase> &expected_cases()
{
    static const std::vector<ExpectedCase> cases = [] {
        std::vector<ExpectedCase> out;
        std::string command = std::string("python3 '") + CAMCGI_SOURCE_DIR + "/tests/camera/fisheye_expected.py'";
        FILE *p = popen(command.c_str(), "r");
        if (!p)
            return out;
        std::string text;
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            text.append(buf, n);
        if (pclose(p) != 0)
            return std::vector<ExpectedCase>{};
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            ExpectedCase c;
            size_t start = 0;
            for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
                c.fields.push_back(line.substr(start, tab - start));
            c.fields.push_back(line.substr(start));
            c.kind = c.fields.front();
            c.fields.erase(c.fields.begin());
            out.push_back(std::move(c));
        }
        return out;
    }();
    return cases;
}

// The cases of one kind whose lines have the given number of fields.
inline std::vector<std::vector<std::string>> cases_of(const std::string &kind, size_t fields)
{
    std::vector<std::vector<std::string>> out;
    for (const ExpectedCase &c : expected_cases())
        if (c.kind == kind && c.fields.size() == fields)
            out.push_back(c.fields);
    return out;
}

// "Name=value&..." split into pairs.
inline std::vector<std::pair<std::string, std::string>> query_fields(const std::string &query)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream parts(query);
    for (std::string part; std::getline(parts, part, '&');) {
        size_t eq = part.find('=');
        out.emplace_back(part.substr(0, eq), eq == std::string::npos ? "" : part.substr(eq + 1));
    }
    return out;
}

}  // namespace fisheye_test
