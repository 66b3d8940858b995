#pragma once
// The command line every desktop program knows: --help and --version. Any other argument is
// ignored (Qt's own options too), and the window opens.

#include <string>
#include <string_view>

// The answer to one argument: the usage text for --help, the program's name and version for
// --version (each ending in a line feed); nullptr for any other argument. The programs answer
// the first argument that has an answer, and then exit.
const char* CommandLineAnswer(std::string_view argument);
const char* CommandLineAnswer(std::u16string_view argument);

// An answer as a message box shows it. The console's lines are laid out for 80 columns of a
// fixed-width font; in a box's proportional font, which wraps lines itself, they come out
// ragged. So a line that goes on in the next one (which starts in lower case) is joined to it,
// and an option's name and description, which the console lines up with spaces, are parted
// by a tab, which the box lines up. The last line feed goes.
std::string CommandLineBoxText(std::string_view answer);
