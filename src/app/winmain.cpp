// The Windows program's entry point: COM for the picture decoder, the title from the module's
// path, and the steps of RunProgram with the Win32 backend.

#include "app/RunProgram.h"
#include "ui/win32/Win32Backend.h"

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

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand)
{
    // The picture decoder (the Windows Imaging Component) is a COM server of this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    int status = 1;
    {
        TApplication app(ModuleFileName());
        status = RunProgram(app, [showCommand] { return CreateWin32Backend(showCommand); });
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return status;
}
