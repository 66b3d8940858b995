#pragma once
// The Qt 6 Widgets backend of the window library.

#include "ui/Backend.h"

#include <functional>
#include <memory>

class QMessageBox;

// Creates the backend. The first call also creates the process's QApplication (and owns
// it); later calls share it. Call it before TApplication::Initialize(): QApplication sets
// the C locale from the environment, and Initialize() reads the decimal separator from it.
std::unique_ptr<TBackend> CreateQtBackend(int& argc, char** argv);

// Called with every message box just before it opens, while it is fully set up; for tests.
// Passing an empty function removes the observer.
void SetQtMessageBoxObserver(std::function<void(QMessageBox&)> observer);
