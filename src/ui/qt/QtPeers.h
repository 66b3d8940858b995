#pragma once
// The Qt widgets behind the window library's controls. A peer belongs to its control, mirrors
// the control's state into its widget and turns the user's raw input into the control's
// User... calls, which decide what happens. Nothing here keeps state of its own that the
// control does not hold, except caches of decoded pictures.

#include "ui/Application.h"
#include "ui/Control.h"
#include "ui/Peer.h"
#include "ui/qt/QtPeerWidgets.h"

#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class TComboBox;
class TForm;
class TImage;
class TLabeledEdit;
class TPanel;
class TRadioButton;
class TRadioGroup;
class TWinControl;
class QEvent;
class QLabel;

class TQtPeer;

// The event filter and signal context of one peer. It is destroyed before the peer's
// widgets, which disconnects every signal and removes every filter that could call back into
// a peer that is going away.
class TPeerHook : public QObject {
public:
    explicit TPeerHook(TQtPeer& peer) : FPeer(peer) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TQtPeer& FPeer;
};

class TQtPeer : public TControlPeer {
public:
    explicit TQtPeer(TControl& control);
    ~TQtPeer() override;
    TQtPeer(const TQtPeer&) = delete;
    TQtPeer& operator=(const TQtPeer&) = delete;

    TControl& Control() const { return FControl; }
    // The widget that stands for the control: it takes the focus and the control's bounds.
    QWidget* Widget() const { return FWidget; }
    // The widget the control's children are placed on.
    virtual QWidget* Container() const { return FWidget; }

    void Changed(TChange what) final;
    // Mirrors every part of the control's state.
    void MirrorAll();

    // Called by the hook for every event of a watched object; true consumes the event.
    virtual bool EventFilter(QObject* watched, QEvent* event);

protected:
    // Takes widget as the peer's own: watched for focus, deleted with the peer.
    void Attach(QWidget* widget);
    virtual void Mirror(TChange what);
    // Whether this kind of widget takes the focus at all (by click or Tab).
    virtual bool Focusable() const { return false; }
    TPeerHook& Hook() { return *FHook; }
    // Ends every callback into this peer; derived peers call it before deleting widgets of
    // their own.
    void Unhook() { FHook.reset(); }

private:
    TControl& FControl;
    QPointer<QWidget> FWidget;
    std::unique_ptr<TPeerHook> FHook;
};

// Creates peers for form and every control on it that has none yet, parents before
// children, so that Qt's stacking follows the order the controls were created in.
void CreatePeers(TForm& form);

// A widget that leaves its drawing to its peer.
template <class Base>
class TPaintedWidget : public Base {
public:
    using Base::Base;
    std::function<void(QPainter&)> OnPaint;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        Base::paintEvent(event);
        if (!OnPaint) return;
        try {
            QPainter painter(this);
            OnPaint(painter);
        } catch (...) {
            // Drawing must not fail in Qt's hands; the peers report their own errors.
        }
    }
};

// The peers, one file each (QtFormPeer.cpp, QtPanelPeer.cpp ...); QtPeerFactory.cpp picks one
// by the control's kind. Each places its widgets on parent, the container of the control's
// parent.
std::unique_ptr<TQtPeer> MakeFormPeer(TForm& form);
std::unique_ptr<TQtPeer> MakeChildPeer(TPanel& panel, QWidget* parent);
std::unique_ptr<TQtPeer> MakeChildPeer(TImage& image, QWidget* parent);
std::unique_ptr<TQtPeer> MakeChildPeer(TRadioGroup& group, QWidget* parent);
std::unique_ptr<TQtPeer> MakeChildPeer(TRadioButton& button, QWidget* parent);
std::unique_ptr<TQtPeer> MakeChildPeer(TComboBox& box, QWidget* parent);
std::unique_ptr<TQtPeer> MakeChildPeer(TLabeledEdit& edit, QWidget* parent);
