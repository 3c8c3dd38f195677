#include "core/page_path.h"

#include <gtest/gtest.h>

#include <string>

using namespace camcgi;

namespace {

struct PathCase {
    std::string path;
    bool confined;
};

TEST(PagePath, ConfinesRequestPathsToTheTree)
{
    const PathCase cases[] = {
        {"index.asp", true},
        {"js/a.js", true},
        {"asp/../index.asp", false},  // a ".." segment is refused even where it would stay inside
        {"./js/a.js", true},
        {"js/..a.js", true},          // dots inside a name are a name
        {"js/a..js", true},
        {"...", true},
        {"%41.js", true},             // an escape of an ordinary letter
        {"100%.css", true},           // a lone "%" is text
        {"%zz.css", true},
        {"..", false},
        {"../secret.css", false},
        {"js/../../secret.css", false},
        {"js/..", false},
        {"/etc/passwd", false},
        {"//etc/passwd", false},
        {"", false},
        {"%2e%2e/secret.css", false},
        {"%2E%2E/secret.css", false},
        {".%2e/secret.css", false},
        {"..%2fsecret.css", false},
        {"js%2f..%2f..%2fsecret.css", false},
        {"%2fetc/passwd", false},
        {"a%00.css", false},
        {"a%0a.css", false},
        {"a%7f.css", false},
        {std::string("a\x01.css"), false},
        {std::string("a\n.css"), false},
        {std::string("a\x7f.css"), false},
        {std::string("a\0.css", 6), false},
    };
    for (const PathCase &c : cases)
        EXPECT_EQ(page_path_confined(c.path), c.confined) << "path: " << c.path;
}

TEST(PagePath, NormalisedSpellingOfARequestPath)
{
    const std::pair<std::string, std::string> cases[] = {
        {"asp/user.asp", "asp/user.asp"},
        {"./asp/user.asp", "asp/user.asp"},
        {"/asp/user.asp", "asp/user.asp"},
        {"asp//user.asp", "asp/user.asp"},
        {"asp/./user.asp", "asp/user.asp"},
        {"asp/.//.///user.asp", "asp/user.asp"},
        {"root//x.asp", "root/x.asp"},
        {"asp/../user.asp", "asp/../user.asp"},  // kept, for the confinement to refuse
        {"asp/", "asp/"},
        {"asp/.", "asp/"},
        {"/", "/"},
        {"//", "/"},
        {".", "/"},
        {"", ""},
        {"a.b/.c", "a.b/.c"},
        {"%2e/user.asp", "%2e/user.asp"},  // escapes are names: the file sender opens them as spelt
    };
    for (const auto &[path, want] : cases)
        EXPECT_EQ(normalised_request_path(path), want) << "path: " << path;
}

}  // namespace
