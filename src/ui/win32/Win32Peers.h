#pragma once
// The native windows behind the window library's controls. A peer belongs to its control,
// mirrors the control's state into its window and turns the user's raw input (messages) into
// the control's User... calls, which decide what happens. Nothing here keeps state of its own
// that the control does not have, except caches of fonts, brushes and decoded pictures.
//
// No exception may leave a window procedure: every procedure here catches what escapes, and
// every call into the controls runs through Guarded.

#include "ui/Application.h"
#include "ui/Control.h"
#include "ui/Input.h"
#include "ui/Peer.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TComboBox;
class TForm;
class TGraphic;
class TImage;
class TLabeledEdit;
class TPanel;
class TRadioButton;
class TRadioGroup;
class TWinControl;

// The module the program's windows and resources belong to.
HINSTANCE ProgramInstance();

// The DPI the windows of window's form are scaled for: what the form's peer decided (see
// TWin32Peer::FormDpi), else the DPI of the monitor the window is on.
int DpiOf(HWND window);

class TWin32Peer : public TControlPeer {
public:
    explicit TWin32Peer(TControl& control);
    ~TWin32Peer() override;
    TWin32Peer(const TWin32Peer&) = delete;
    TWin32Peer& operator=(const TWin32Peer&) = delete;

    TControl& Control() const { return FControl; }
    // The window that stands for the control and takes its bounds.
    HWND Window() const { return FWindow; }
    // The window the control's children are placed on.
    virtual HWND Container() const { return FWindow; }
    // The window that takes the keyboard focus for the control.
    virtual HWND FocusWindow() const { return FWindow; }

    void Changed(TChange what) final;
    // Mirrors every part of the control's state into the windows just made, which have not
    // been painted yet: nothing is invalidated or redrawn meanwhile.
    void MirrorAll();

    // Creates a child window of the peer at the control's place, shown when the control is
    // and a tab stop when it is one, so that it needs no move, show or restyling once it is
    // made: on a desktop each of those costs a round of sizing and painting messages.
    // param goes to WM_NCCREATE as CreateWindowExW's last argument.
    HWND CreateChild(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style, HWND parent,
                     void* param = nullptr);

    // A notification (WM_COMMAND) the peer's window sent to its parent.
    virtual void Command(WORD /*code*/) {}
    // The colours a window of the system's classes that belongs to this peer is painted
    // with (WM_CTLCOLOR... for child); nullptr leaves them to the system.
    virtual HBRUSH ControlColors(UINT message, HDC dc, HWND child);

    // A key pressed in one of the peer's windows, before the system translates it into
    // characters: the control decides whether it takes it. A key taken is neither translated
    // nor handed to the window.
    virtual bool UserKey(const TKeyInput& /*key*/) { return false; }

    // A message for one of the peer's windows, before the window's own procedure sees it.
    // Returns true when the message was handled; result is then what the procedure returns.
    virtual bool Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The form's windows are now shown at another DPI (Dpi()): fonts, places and pictures
    // are made again for it.
    virtual void Rescale();
    // The DPI the peer's windows are scaled for: their form's.
    int Dpi() const { return DpiOf(FWindow); }
    // For the peer of a form: the DPI it shows the form's windows at, which it decides from
    // the monitor's DPI and work area; 0 for the peer of any other control.
    virtual int FormDpi() const { return 0; }

    // One of the peer's windows is gone (WM_NCDESTROY), destroyed by the system with its
    // parent: the peer no longer refers to it.
    virtual void WindowDestroyed(HWND window);

protected:
    // Takes window as the peer's own: destroyed with the peer, and found by PeerOfWindow.
    // Windows of the system's classes are subclassed so that Message sees their messages.
    void Attach(HWND window);
    // Subclasses a further window of the peer (the edit inside a combo box, a label).
    void Hook(HWND window);
    virtual void Mirror(TChange what);
    // Whether this kind of window takes the focus at all (by click or Tab).
    virtual bool Focusable() const { return false; }
    // Reports to the form that the focus entered this control.
    void FocusEntered();
    // Calls the window's own procedure for a message of a subclassed window.
    static LRESULT Default(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Marks window for repainting, unless the windows are still being made.
    void Invalidate(HWND window) const;
    // Whether a change is to be shown at once (WM_SETFONT's redraw flag): not while the
    // windows are being made.
    BOOL Redraw() const { return FMirroringAll ? FALSE : TRUE; }
    // Whether the windows are still being made (MirrorAll runs).
    bool MirroringAll() const { return FMirroringAll; }

    // A brush of color: the system's own for a system colour, else one the peer keeps.
    HBRUSH BrushOf(TColor color);
    // Fills window's client area on dc in color (WM_ERASEBKGND, WM_PRINTCLIENT).
    void FillBackground(HWND window, HDC dc, TColor color);
    // Answers WM_PAINT for window: paint draws on the device context of the paint.
    static void PaintWindow(HWND window, const std::function<void(HDC)>& paint);
    // The font the control draws with, as a handle shared with equal fonts.
    HFONT FontHandle() const;

private:
    TControl& FControl;
    HWND FWindow = nullptr;
    std::shared_ptr<class TFontHandle> FFont;
    HBRUSH FBrush = nullptr;  // the last plain colour's brush, made by BrushOf
    TColor FBrushColor = 0;
    bool FMirroringAll = false;
};

// The peer a window belongs to, nullptr for a window that belongs to none.
TWin32Peer* PeerOfWindow(HWND window);

// What the backend object holds for the peers it made: how the first window shows, and the
// pauses of a form's drawing under way. One per backend, shared by its form peers.
class TWin32Shared {
public:
    explicit TWin32Shared(int startShowCommand) : FStartShowCommand(startShowCommand) {}

    // How the first window to be shown shows (the command the program was started with, see
    // CreateWin32Backend); SW_SHOWNORMAL for every later call.
    int TakeStartShowCommand() { return std::exchange(FStartShowCommand, SW_SHOWNORMAL); }

    // A form's drawing held back while its activation handler runs (see Win32FormPeer.cpp).
    class TPause {
    public:
        virtual void Resume() = 0;

    protected:
        ~TPause() = default;
    };
    // Pauses start and end nested (an activation within the handler's message box makes one
    // inside another): the innermost is the last.
    void PauseStarted(TPause& pause) { FPauses.push_back(&pause); }
    void PauseEnded(TPause& pause) { std::erase(FPauses, &pause); }
    // Draws again the windows of every pause under way; called before anything modal opens
    // meanwhile.
    void ResumeDrawing()
    {
        for (auto it = FPauses.rbegin(); it != FPauses.rend(); ++it) (*it)->Resume();
    }

private:
    int FStartShowCommand;
    std::vector<TPause*> FPauses;
};

// Creates peers for form and every control on it that has none yet, parents before
// children; window order follows the form's order (an earlier sibling lies above a later one).
// The factory: Win32PeerFactory.cpp.
void CreatePeers(TForm& form, const std::shared_ptr<TWin32Shared>& shared);

// The window of a control's peer; nullptr without a peer. (What else the tests read of the
// peers is declared in tests/ui/win32/Win32Peek.h.)
HWND PeerWindow(const TControl& control);

// The window class of the program's own windows (forms, panels, pictures): its procedure
// hands every message to the window's peer and routes the notifications and colour
// requests of child controls to their peers. The form's class carries the program's icon.
enum class TWindowKind { Form, Child };
const wchar_t* RegisterWindowClass(TWindowKind kind);
// Creates a window of the program's own class for peer: a form at its framed client size
// and the system's default place, a child as TWin32Peer::CreateChild does.
HWND CreateOwnWindow(TWin32Peer& peer, TWindowKind kind, DWORD style, DWORD exStyle, HWND parent);
// Moves window to left, top with the size width x height (in its parent's client
// coordinates), unless it is there already.
void PlaceWindow(HWND window, int left, int top, int width, int height);
// PlaceWindow for a rectangle in layout pixels, scaled at the DPI of window's form.
void PlaceScaled(HWND window, int left, int top, int width, int height);
// Shows or hides window without activating it, unless it is so already.
void ShowWindowAs(HWND window, bool visible);

// The peers, one file each (Win32FormPeer.cpp, Win32PanelPeer.cpp ...). Each places its
// window on parent, the container of the control's parent.
std::unique_ptr<TWin32Peer> MakeFormPeer(TForm& form, std::shared_ptr<TWin32Shared> shared);
std::unique_ptr<TWin32Peer> MakeChildPeer(TPanel& panel, HWND parent);
std::unique_ptr<TWin32Peer> MakeChildPeer(TImage& image, HWND parent);
std::unique_ptr<TWin32Peer> MakeChildPeer(TRadioGroup& group, HWND parent);
std::unique_ptr<TWin32Peer> MakeChildPeer(TRadioButton& button, HWND parent);
std::unique_ptr<TWin32Peer> MakeChildPeer(TComboBox& box, HWND parent);
std::unique_ptr<TWin32Peer> MakeChildPeer(TLabeledEdit& edit, HWND parent);
