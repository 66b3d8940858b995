#pragma once
// The application as the program starts it, on the Qt backend of the test process (its
// QApplication is made once, in main.cpp).

#include "forms/Quorvel_.h"
#include "ui/Application.h"
#include "ui/qt/QtBackend.h"

#include <memory>

// The application with its main window created in form, not shown yet.
inline std::unique_ptr<TApplication> StartProgram(TQuorvel_Form1*& form)
{
    int argc = 0;
    auto app = std::make_unique<TApplication>(u"/usr/bin/NejiKikaku");
    app->SetBackend(CreateQtBackend(argc, nullptr));
    app->Initialize();
    app->CreateForm(form);
    return app;
}
