#pragma once
// The browser backend of the window library: the controls as HTML elements of the page the
// program runs in (emscripten).

#include "ui/Backend.h"

#include <memory>

// Creates the backend. The page's event loop is the browser's: Run returns at once, and the
// program goes on answering events after main has returned, so the application object and
// its forms must outlive main.
std::unique_ptr<TBackend> CreateWebBackend();

// Called when the program's start is over (main returns): where no form was shown (an error
// at the start, shown in the message box), the page's first frame goes and the page says the
// program cannot be used, instead of leaving a form that would never answer.
void EndWebStart();
