// The Windows program's entry point: --help and --version, COM for the picture decoder, the
// title from the module's path, and the steps of RunProgram with the Win32 backend.

#include "app/CommandLine.h"
#include "app/RunProgram.h"
#include "ui/win32/Win32Backend.h"

#include <windows.h>
#include <objbase.h>

#include <cstdlib>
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

// UTF-8 as UTF-16.
std::wstring WideOf(const std::string& utf8)
{
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                                                   static_cast<int>(utf8.size()), nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        static_cast<int>(wide.size()));
    return wide;
}

enum class TWritten { NoOutput, Written, Failed };

// Writes the text to an output handle: a console as UTF-16, a file or pipe as bytes. NoOutput
// when the handle is none: a program of the GUI subsystem started from a console without a
// redirection has no output handle.
TWritten WriteTo(HANDLE out, const std::string& bytes, const std::wstring& wide)
{
    if (out == nullptr || out == INVALID_HANDLE_VALUE || GetFileType(out) == FILE_TYPE_UNKNOWN)
        return TWritten::NoOutput;
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(out, &mode)) {
        const bool ok = WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) &&
                        written == wide.size();
        return ok ? TWritten::Written : TWritten::Failed;
    }
    const bool ok = WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    return ok ? TWritten::Written : TWritten::Failed;
}

// The answer to --help or --version, where the user sees it: on the program's output when it
// has one (redirected to a file or a pipe, or a console), else on the console of the program
// that started it (cmd, PowerShell), else, started without a console (a shortcut, Win+R), in
// a message box. Returns the exit status: 1 when the output could not be written.
int ShowAnswer(const char* answer)
{
    // Windows text ends its lines in CR LF.
    std::string bytes;
    for (const char* c = answer; *c; ++c) {
        if (*c == '\n') bytes += '\r';
        bytes += *c;
    }
    const std::wstring wide = WideOf(bytes);

    TWritten written = WriteTo(GetStdHandle(STD_OUTPUT_HANDLE), bytes, wide);
    if (written == TWritten::NoOutput && AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        written = WriteTo(console, bytes, wide);
        if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
        FreeConsole();
    }
    if (written == TWritten::NoOutput) {
        MessageBoxW(nullptr, WideOf(CommandLineBoxText(answer)).c_str(), L"ネジ規格", MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    return written == TWritten::Written ? 0 : 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand)
{
    // The C runtime splits the command line as every Windows program does (quotes, backslashes).
    for (int i = 1; __wargv && i < __argc && __wargv[i]; ++i) {
        if (const char* answer = CommandLineAnswer(std::u16string_view(reinterpret_cast<const char16_t*>(__wargv[i]))))
            return ShowAnswer(answer);
    }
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
