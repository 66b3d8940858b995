#include "app/RunProgram.h"

#include "base/Resources.h"
#include "forms/Quorvel_.h"

int RunProgram(TApplication& app, const std::function<std::unique_ptr<TBackend>()>& makeBackend)
{
    try {
        // Before Initialize(): it asks the backend for the user's decimal separator (the Qt
        // backend's application puts the user's locale in force first).
        app.SetBackend(makeBackend());
        Application->Initialize();
        Application->SetMainFormOnTaskBar(true);
        Application->CreateForm(Quorvel_Form1);
        // The layout has been read, and the pictures' headers: the compiled-in files are not
        // read again until the drawing is first shown, and their memory goes back meanwhile.
        ReleaseAllResourceMemory();
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e);
    } catch (...) {
        Application->ShowException(Exception(u""));
    }
    return app.ExitCode();
}
