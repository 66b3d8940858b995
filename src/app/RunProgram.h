#pragma once
// The program's steps, the same on every platform.

#include "ui/Application.h"

#include <functional>
#include <memory>

// Sets the backend that makeBackend makes (it may fail), starts the application, creates
// the main window and runs its event loop; whatever fails is shown in the error box.
// Returns the exit status: 0 only after the window was shown and closed as asked.
int RunProgram(TApplication& app, const std::function<std::unique_ptr<TBackend>()>& makeBackend);
