// The browser program's entry point: the steps of RunProgram with the browser backend. The
// page's event loop goes on after main returns, so the application object lives on as well.

#include "app/RunProgram.h"
#include "ui/web/WebBackend.h"

int main()
{
    static TApplication* app = new TApplication(u"NejiKikaku");
    const int code = RunProgram(*app, [] { return CreateWebBackend(); });
    EndWebStart();
    return code;
}
