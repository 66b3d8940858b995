#pragma once
// The command line every desktop program knows: --help and --version. Any other argument is
// ignored (Qt's own options too), and the window opens.

#include <string_view>

// The answer to one argument: the usage text for --help, the program's name and version for
// --version (each ending in a line feed); nullptr for any other argument. The programs answer
// the first argument that has an answer, and then exit.
const char* CommandLineAnswer(std::string_view argument);
const char* CommandLineAnswer(std::u16string_view argument);
