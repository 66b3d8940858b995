// The program's entry point: --help and --version, then the steps of RunProgram with the Qt
// backend.

#include "app/RunProgram.h"
#include "ui/qt/QtBackend.h"

#include <cstdio>
#include <string_view>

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

// The answer to --help or --version, whichever comes first; nullptr when neither is given.
// Every other argument is ignored.
const char* CommandLineAnswer(int argc, char** argv)
{
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--help") return kHelp;
        if (arg == "--version") return "NejiKikaku " NEJI_VERSION "\n";
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const char* answer = CommandLineAnswer(argc, argv)) {
        std::fputs(answer, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Qt sees only the program's name: its own options (-platform, -reverse, -qwindowtitle …)
    // are arguments like any other here, and ignored.
    static char defaultName[] = "NejiKikaku";
    static char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : defaultName, nullptr};
    static int qtArgc = 1;

    TApplication app(UnicodeString::FromUtf8(qtArgv[0]));
    return RunProgram(app, [] { return CreateQtBackend(qtArgc, qtArgv); });
}
