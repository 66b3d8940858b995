// The Windows program's entry point. Until the Win32 backend is in place the program only
// starts and ends, which is enough to build and check the executable and its resources.

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return 0;
}
