// The page the scenario table is replayed on (web_scenarios.py): the program as it starts in
// the browser, with one function more, through which the harness reads what the controls
// hold after each step, to check the page's elements against them.

#include "app/RunProgram.h"
#include "forms/Quorvel_.h"
#include "support/ScenarioControls.h"
#include "ui/web/WebBackend.h"

#include <emscripten/emscripten.h>

#include <string>

// What the main window's controls hold, as one JSON object of the table's fields (UTF-8,
// NUL-terminated, valid until the next call); "{}" before the window exists.
extern "C" EMSCRIPTEN_KEEPALIVE const char* neji_table_controls()
{
    static std::string json;
    json = Quorvel_Form1 ? ObservedAsJson(ObserveControls(*Quorvel_Form1)) : std::string("{}");
    return json.c_str();
}

int main()
{
    static TApplication* app = new TApplication(u"NejiKikaku");
    return RunProgram(*app, [] { return CreateWebBackend(); });
}
