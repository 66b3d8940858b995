/*
 * Keeps the process's one application object, registered as the global Application and as the
 * window host, and hands forms, message boxes, the clipboard and text measuring to the installed
 * backend. Without a backend each service falls back to something local: locale settings, a line
 * on stderr, an empty clipboard, estimated text sizes. Exceptions that escape event handlers come
 * through Dispatch to HandleException, which sorts them by type. Run needs a backend and a main
 * form, so SetBackend and CreateForm come before it.
 */
#include "ui/Application.h"

#include "base/NumberFormat.h"

#include <cstdio>
#include <new>

TApplication* Application = nullptr;

TApplication::TApplication(UnicodeString exeName) : FTitle(TitleFromExeName(exeName))
{
    // Both are set together here, and the destructor clears each only while it still points at
    // this object.
    Application = this;
    SetWindowHost(this);
}

TApplication::~TApplication()
{
    // Forms go first, while the backend that holds their windows still exists.
    DestroyComponents();
    if (Application == this) Application = nullptr;
    if (WindowHost() == this) SetWindowHost(nullptr);
}

void TApplication::Initialize()
{
    if (FBackend)
        FormatSettings.DecimalSeparator = FBackend->DecimalSeparator();
    else
        LoadFormatSettingsFromLocale();
}

void TApplication::Run()
{
    if (!FMainForm) return;
    if (!FBackend) throw Exception(u"No window system is available to show the program's window.");
    FBackend->ShowForm(*FMainForm);
    // When Terminate came before the loop started, the loop is skipped and Run still counts as
    // completed.
    if (!FTerminated) FBackend->Run();
    // Reached only when ShowForm and the loop return without throwing, so ExitCode gives 0 only
    // after a normal end.
    FRunCompleted = true;
}

void TApplication::Terminate()
{
    FTerminated = true;
    if (FBackend) FBackend->Quit();
}

bool TApplication::EndOnClose(const TForm& form)
{
    if (&form != FMainForm) return false;
    Terminate();
    return true;
}

void TApplication::SetBackend(std::unique_ptr<TBackend> backend) { FBackend = std::move(backend); }

void TApplication::Dispatch(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        HandleException();
    }
}

void TApplication::HandleException() noexcept
{
    try {
        try {
            // Rethrowing the exception in flight lets the clauses below sort it by type, which is
            // why this must run inside a catch block.
            throw;
        } catch (const EAbort&) {
            // dropped silently
        } catch (const Exception& e) {
            ShowException(e);
        } catch (const std::bad_alloc&) {
            ShowException(EOutOfMemory());
        } catch (const std::exception& e) {
            ShowBox(u"Unexpected error: " + UnicodeString::FromUtf8(e.what()), TMessageKind::Error);
        } catch (...) {
            ShowBox(u"Unexpected error of an unknown kind.", TMessageKind::Error);
        }
    } catch (...) {
        // Showing the error failed as well (no memory left for the box): nothing more to do.
    }
}

void TApplication::ShowException(const Exception& e) { ShowBox(ErrorText(e), TMessageKind::Error); }

void TApplication::ShowBox(const UnicodeString& text, TMessageKind kind)
{
    if (FBackend) {
        FBackend->ShowMessageBox(FTitle, text, kind);
    } else {
        PrintMessageBox(FTitle, text);
    }
}

void PrintMessageBox(const UnicodeString& title, const UnicodeString& text)
{
    std::fprintf(stderr, "%s: %s\n", title.ToUtf8().c_str(), text.ToUtf8().c_str());
    std::fflush(stderr);
}

UnicodeString TApplication::TitleFromExeName(const UnicodeString& exeName)
{
    std::u16string_view name = exeName.view();
    const size_t slash = name.find_last_of(u"/\\");
    if (slash != std::u16string_view::npos) name = name.substr(slash + 1);
    // From "C:\bin\MYAPP.EXE" the name is "MYAPP" (everything from the first dot is dropped), and
    // the title becomes "Myapp".
    name = name.substr(0, name.find(u'.'));
    if (name.empty()) return {};
    return UnicodeString(name.substr(0, 1)) + LowerCase(UnicodeString(name.substr(1)));
}

UnicodeString TApplication::ErrorText(const Exception& e)
{
    UnicodeString text = e.BaseException().Message();
    // Example: "Disk full" becomes "Disk full.", while "Done." stays as it is.
    if (!text.IsEmpty() && text.view().back() > u'.') text += u".";
    return text;
}

TInputTraits TApplication::InputTraits() const { return FBackend ? FBackend->InputTraits() : TInputTraits{}; }

UnicodeString TApplication::ClipboardText() const { return FBackend ? FBackend->ClipboardText() : UnicodeString(); }

void TApplication::SetClipboardText(const UnicodeString& text)
{
    if (FBackend) FBackend->SetClipboardText(text);
}

TTextSize TApplication::MeasureText(const TFont& font, const UnicodeString& text) const
{
    return FBackend ? FBackend->MeasureText(font, text) : EstimateTextSize(font, text);
}
