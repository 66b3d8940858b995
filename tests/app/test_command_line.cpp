// The answers to --help and --version, and the same answers laid out for a message box.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only the exact strings --help and --version get an answer. Another case, a short form, an extra
// letter, an empty argument or a value after "=" all give nullptr. The narrow and the UTF-16
// overloads agree for --version.
TEST(CommandLine, AnswersHelpAndVersionOnly)
{
    EXPECT_STREQ(CommandLineAnswer(std::string_view("--version")), "NejiKikaku 9.8.7\n");
    EXPECT_STREQ(CommandLineAnswer(std::u16string_view(u"--version")), "NejiKikaku 9.8.7\n");
    ASSERT_NE(CommandLineAnswer(std::string_view("--help")), nullptr);
    for (const char* other : {"--Help", "-h", "--versions", "", "--help=1"})
        EXPECT_EQ(CommandLineAnswer(std::string_view(other)), nullptr) << other;
}

TEST(CommandLineBoxText, FlowsParagraphsAndTabsTheOptions)
{
    struct Row {
        const char* Name;
        std::string Console, Box;
    };
    // The rows trace the rules. An indented option line loses its indent, and the gap after the
    // option becomes one tab, while the description keeps its inner spaces. A line beginning in
    // upper case keeps its own line. A blank line keeps paragraphs apart. Trailing line feeds are
    // dropped, so text of only line feeds becomes empty.
    const Row rows[] = {
        {"the help", CommandLineAnswer(std::string_view("--help")),
         "Usage: NejiKikaku [--help | --version]\n"
         "Shows the dimensions M, D and H of metric bolts and hexagon nuts, M3 to M64, beside a drawing of the "
         "part, in a window of its own.\n"
         "\n"
         "--help\tprint this help and exit\n"
         "--version\tprint the version and exit\n"
         "\n"
         "Any other argument is ignored."},
        {"the version", "NejiKikaku 9.8.7\n", "NejiKikaku 9.8.7"},
        {"a line in upper case starts a line of its own", "First line\nSecond line\n", "First line\nSecond line"},
        {"a continuation after a blank line stays apart", "One.\n\nlower case\n", "One.\n\nlower case"},
        {"an option line goes on no line before it", "text\n  --flag  does it\n", "text\n--flag\tdoes it"},
        {"an option without a description", "  --flag\n", "--flag"},
        {"an option's description keeps its own spaces", "  -x   a  b\n", "-x\ta  b"},
        {"no line feed at the end", "just text", "just text"},
        {"empty", "", ""},
        {"only line feeds", "\n\n", ""},
    };
    for (const Row& r : rows) {
        // The row name goes into the failure message, so a failing case can be told apart from the
        // others.
        EXPECT_EQ(CommandLineBoxText(r.Console), r.Box) << r.Name;
    }
}

}  // namespace
