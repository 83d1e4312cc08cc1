/*
 * Tables of inputs and expected outputs for two percent-escapers. EscapeUrl takes a whole URL and
 * leaves its delimiters alone, while EscapePathSegment takes one name and escapes delimiters too,
 * so that a slash inside the name cannot split the path.
 */
#include "platform/io/UrlEscape.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(UrlEscapeTest, WholeUrlKeepsItsStructureAndEscapesTheRest) {
    // Text outside ASCII is escaped per UTF-8 byte, so one Chinese character becomes three
    // escapes.
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"http://cdn.example.com/android/ui/main panel", "http://cdn.example.com/android/ui/main%20panel"},
        {"https://h:8080/a/b?x=1&y=2#frag", "https://h:8080/a/b?x=1&y=2#frag"},
        {"http://h/弓", "http://h/%E5%BC%93"},
        {"http://h/a%20b", "http://h/a%2520b"},  // '%' is data here: escaping runs once, on plain names
        {"http://h/\"<>\\^`{|}", "http://h/%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"http://[::1]/!$&'()*+,;=@~-._", "http://[::1]/!$&'()*+,;=@~-._"},
        {std::string("a\tb\x7F\n", 5), "a%09b%7F%0A"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(EscapeUrl(c.in), c.out);
    }
}

TEST(UrlEscapeTest, PathSegmentEscapesEverythingButUnreservedCharacters) {
    struct Case {
        // A std::string rather than a char pointer, so that the one-byte NUL case keeps its
        // length.
        std::string in;
        std::string out;
    } cases[] = {
        {"plain-name_1.~", "plain-name_1.~"}, {"a/b", "a%2Fb"}, {"q?x#y", "q%3Fx%23y"},
        {"a b+c&d=e", "a%20b%2Bc%26d%3De"},   {"..", ".."},     {"中", "%E4%B8%AD"},
        {std::string("\0", 1), "%00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(EscapePathSegment(c.in), c.out);
    }
}

}  // namespace
}  // namespace platform
