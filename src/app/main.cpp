// The program's entry point: the Qt backend, then the main window and its event loop.

#include "forms/Quorvel_.h"
#include "platform/Application.h"
#include "platform/qt/QtBackend.h"

int main(int argc, char** argv)
{
    TApplication app(UnicodeString::FromUtf8(argc > 0 && argv[0] ? argv[0] : "NejiKikaku"));
    try {
        // Before Initialize(): the backend's QApplication puts the user's locale in force,
        // from which Initialize() reads the decimal separator.
        app.SetBackend(CreateQtBackend(argc, argv));
        Application->Initialize();
        Application->SetMainFormOnTaskBar(true);
        Application->CreateForm(Quorvel_Form1);
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e);
    } catch (...) {
        Application->ShowException(Exception(u""));
    }
    return 0;
}
