// The program's entry point: --help and --version, then the steps of RunProgram with the Qt
// backend.

#include "app/CommandLine.h"
#include "app/RunProgram.h"
#include "ui/qt/QtBackend.h"

#include <cstdio>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (const char* answer = CommandLineAnswer(argv[i])) {
            std::fputs(answer, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    // Qt sees only the program's name: its own options (-platform, -reverse, -qwindowtitle …)
    // are arguments like any other here, and ignored.
    static char defaultName[] = "NejiKikaku";
    static char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : defaultName, nullptr};
    static int qtArgc = 1;

    TApplication app(UnicodeString::FromUtf8(qtArgv[0]));
    return RunProgram(app, [] { return CreateQtBackend(qtArgc, qtArgv); });
}
