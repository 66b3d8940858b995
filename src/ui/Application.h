#pragma once
// TApplication: one per process. It creates the forms, runs the event loop through its
// backend, and is the one place where an exception that leaves an event handler is caught
// and shown: Exception in the error box, EAbort silently, anything else in a generic box.

#include "base/Exception.h"
#include "ui/Backend.h"
#include "ui/Component.h"
#include "ui/WindowHost.h"

#include <exception>
#include <functional>
#include <memory>

class TForm;

class TApplication : public TComponent, public TWindowHost {
public:
    // exeName: the path the program was started as; it gives the application's title.
    explicit TApplication(UnicodeString exeName);
    ~TApplication() override;

    // Loads the user's number format settings: the decimal separator from the backend, or,
    // without one, from the process's C locale.
    void Initialize();
    bool MainFormOnTaskBar() const { return FMainFormOnTaskBar; }
    void SetMainFormOnTaskBar(bool v) { FMainFormOnTaskBar = v; }

    // Constructs a form of class T, which loads its layout; the first form created becomes
    // the main form. reference points at it until the application releases it.
    template <class T>
    void CreateForm(T*& reference)
    {
        reference = Adopt(std::make_unique<T>());
        if (!FMainForm) FMainForm = reference;
    }
    TForm* MainForm() const { return FMainForm; }

    // Shows the main form and runs the event loop until Terminate.
    void Run();
    void Terminate();
    // Closing the main form ends the application.
    bool EndOnClose(const TForm& form) override;
    bool Terminated() const { return FTerminated; }
    // The process's exit status, the same for every entry point: 0 once Run has shown the
    // main form and its event loop has ended as asked (the main form closed), 1 otherwise:
    // before that, or when start-up failed or an error escaped Run.
    int ExitCode() const { return FRunCompleted ? 0 : 1; }

    const UnicodeString& Title() const { return FTitle; }

    // The toolkit that shows the forms; it also measures texts for the controls (see
    // TBackend). Set it before creating forms, so that their labels are measured by it.
    void SetBackend(std::unique_ptr<TBackend> backend);
    TBackend* Backend() const { return FBackend.get(); }

    // Runs handler; whatever it throws is handled as the rules above say and goes no further.
    void Dispatch(const std::function<void()>& handler) noexcept override;
    // Shows e in the error box.
    void ShowException(const Exception& e);
    // Handles the exception in flight (call from a catch block).
    void HandleException() noexcept;

    // The error box's title for a program started as exeName: the file name up to its first
    // ".", every character after the first in lower case.
    static UnicodeString TitleFromExeName(const UnicodeString& exeName);
    // The error box's text for e: the innermost message, with "." appended when its last
    // character's code is above that of "."; an empty message stays empty.
    static UnicodeString ErrorText(const Exception& e);

    // The backend's answers for the controls; without a backend, the controls' defaults.
    TInputTraits InputTraits() const override;
    UnicodeString ClipboardText() const override;
    void SetClipboardText(const UnicodeString& text) override;
    TTextSize MeasureText(const TFont& font, const UnicodeString& text) const override;

private:
    void ShowBox(const UnicodeString& text, TMessageKind kind);

    UnicodeString FTitle;
    bool FMainFormOnTaskBar = false;
    bool FTerminated = false;
    bool FRunCompleted = false;
    TForm* FMainForm = nullptr;
    std::unique_ptr<TBackend> FBackend;
};

// The process's application object, from its construction to its destruction.
extern TApplication* Application;

// Writes a message box's title and text to stderr as one line, "title: text", for when no
// box can be shown (no backend, no display).
void PrintMessageBox(const UnicodeString& title, const UnicodeString& text);
