/*
 * Maps the --help and --version arguments, narrow or UTF-16, to fixed answer texts, and reflows an
 * answer for a message box. The matching is exact and case-sensitive, done unit by unit against
 * ASCII option names. The reflow works line by line, keeping a flag that says whether the next
 * line may continue the previous one.
 */
#include "app/CommandLine.h"

#ifndef NEJI_VERSION
#error "NEJI_VERSION, the project's version, is defined by the build"
#endif

namespace {

constexpr const char* kHelp =
    "Usage: NejiKikaku [--help | --version]\n"
    "Shows the dimensions M, D and H of metric bolts and hexagon nuts, M3 to M64,\n"
    "beside a drawing of the part, in a window of its own.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Any other argument is ignored.\n";

// NEJI_VERSION must expand to a string literal, since it is joined to the other pieces at compile
// time.
constexpr const char* kVersion = "NejiKikaku " NEJI_VERSION "\n";

template <typename Char>
bool Equals(std::basic_string_view<Char> argument, std::string_view option)
{
    // A size mismatch ends the match early, so "--helpx" is not taken for "--help".
    if (argument.size() != option.size()) return false;
    for (std::size_t i = 0; i < option.size(); ++i)
        if (argument[i] != static_cast<Char>(option[i])) return false;
    return true;
}

template <typename Char>
const char* Answer(std::basic_string_view<Char> argument)
{
    if (Equals(argument, "--help")) return kHelp;
    if (Equals(argument, "--version")) return kVersion;
    return nullptr;
}

}  // namespace

const char* CommandLineAnswer(std::string_view argument) { return Answer(argument); }
const char* CommandLineAnswer(std::u16string_view argument) { return Answer(argument); }

std::string CommandLineBoxText(std::string_view answer)
{
    std::string box;
    bool joinable = false;  // the line before can go on in this one
    while (!answer.empty()) {
        const std::size_t end = answer.find('\n');
        std::string_view line = answer.substr(0, end);
        // With no line feed left, the rest is the last line and the loop ends.
        answer = end == std::string_view::npos ? std::string_view() : answer.substr(end + 1);
        const std::size_t indent = line.find_first_not_of(' ');
        // An indented line whose first non-space is '-' is an option line, such as "  --help
        // print this help and exit".
        const bool option = indent != std::string_view::npos && indent > 0 && line[indent] == '-';
        if (option) {
            line.remove_prefix(indent);
            // The first double space ends the option's name, so that line becomes "--help\tprint
            // this help and exit".
            const std::size_t gap = line.find("  ");
            const std::size_t text = gap == std::string_view::npos ? gap : line.find_first_not_of(' ', gap);
            if (!box.empty()) box += '\n';
            box += text == std::string_view::npos ? std::string(line)
                                                  : std::string(line.substr(0, gap)) + '\t' + std::string(line.substr(text));
            joinable = false;
            continue;
        }
        // "beside a drawing…" starts in lower case and is joined to the line before it with a
        // space; an empty line clears the flag and so stays a paragraph break.
        if (joinable && !line.empty() && line.front() >= 'a' && line.front() <= 'z')
            box += ' ';
        else if (!box.empty())
            box += '\n';
        box += line;
        joinable = !line.empty();
    }
    while (!box.empty() && box.back() == '\n') box.pop_back();
    return box;
}
