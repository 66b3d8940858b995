// The Windows program's entry point: the Win32 backend, then the main window and its event
// loop. The same steps as main.cpp.

#include "forms/Quorvel_.h"
#include "platform/Application.h"
#include "platform/win32/Win32Backend.h"

#include <windows.h>
#include <objbase.h>

#include <string>

namespace {

// The path the program was started from, which gives the application's title.
UnicodeString ModuleFileName()
{
    std::u16string path(MAX_PATH, u'\0');
    while (true) {
        const DWORD n = GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(path.data()),
                                           static_cast<DWORD>(path.size()));
        if (n == 0) return u"NejiKikaku";
        if (n < path.size()) {
            path.resize(n);
            return UnicodeString(std::move(path));
        }
        if (path.size() >= 32768) return u"NejiKikaku";
        path.resize(path.size() * 2);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // The picture decoder (the Windows Imaging Component) is a COM server of this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    int status = 1;
    {
        TApplication app(ModuleFileName());
        try {
            // Before Initialize(): it asks the backend for the user's decimal separator.
            app.SetBackend(CreateWin32Backend());
            Application->Initialize();
            Application->SetMainFormOnTaskBar(true);
            Application->CreateForm(Quorvel_Form1);
            Application->Run();
        } catch (const Exception& e) {
            Application->ShowException(e);
        } catch (...) {
            Application->ShowException(Exception(u""));
        }
        // 0 only after the window was shown and closed as asked, as on Linux.
        status = app.ExitCode();
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return status;
}
