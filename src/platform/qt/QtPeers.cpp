/*
 * Builds and drives the Qt widgets behind a form's controls. Each supported control gets a TQtPeer
 * subclass that owns its widget, copies the control's state into it through Mirror whenever
 * Changed reports a kind of change, and passes user input back to the control's User methods.
 * Input arrives through a TPeerHook event filter and through signals connected with the hook as
 * context. Every call into a control runs inside Guarded, so no exception unwinds through Qt.
 * CreatePeers works parent first, because each child widget needs its parent's container;
 * ApplyTabOrder then chains the focusable widgets in the controls' tab order.
 */
#include "platform/qt/QtPeers.h"

#include "platform/Application.h"
#include "platform/ComboBox.h"
#include "platform/Form.h"
#include "platform/Image.h"
#include "platform/LabeledEdit.h"
#include "platform/Panel.h"
#include "platform/RadioButton.h"
#include "platform/RadioGroup.h"
#include "platform/qt/QtConvert.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

// Exceptions that escape the dispatched call are printed to stderr and swallowed; one leaving this
// noexcept function would terminate the program.
void Guarded(const std::function<void()>& call) noexcept
{
    try {
        DispatchEvent(call);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Unhandled error in an event handler: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Unhandled error of an unknown kind in an event handler\n");
    }
}

// An exception from a peer's filter counts as "not handled", so Qt delivers the event normally
// instead of unwinding through its event loop.
bool TPeerHook::eventFilter(QObject* watched, QEvent* event)
{
    try {
        return FPeer.EventFilter(watched, event);
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------
// The common part

TQtPeer::TQtPeer(TControl& control) : FControl(control), FHook(std::make_unique<TPeerHook>(*this)) {}

// The hook goes first, and Qt removes a deleted event filter, so events raised while the widget is
// deleted no longer reach this half-destroyed peer. When FWidget yields null, delete does nothing.
TQtPeer::~TQtPeer()
{
    FHook.reset();
    delete FWidget.data();
}

// Attach must come before MirrorAll, because Changed mirrors nothing until FWidget is set.
void TQtPeer::Attach(QWidget* widget)
{
    FWidget = widget;
    widget->installEventFilter(FHook.get());
}

void TQtPeer::Changed(TChange what)
{
    // Changes reported before a widget is attached, or once it is gone, are dropped.
    if (FWidget) Mirror(what);
}

void TQtPeer::MirrorAll()
{
    // Each kind of change is sent once, so a new widget starts with the control's whole state.
    // Bounds and Visible come last, so the widget is styled before it can appear. Focus is left
    // out, so building a peer never takes focus.
    for (TChange what : {TChange::Font, TChange::Color, TChange::Caption, TChange::Items, TChange::Text,
                         TChange::ItemIndex, TChange::Selection, TChange::Checked, TChange::Picture,
                         TChange::TabStop, TChange::Label, TChange::Bounds, TChange::Visible})
        Changed(what);
}

// Base handling shared by all peers: subclasses handle their own kinds and pass the rest here, and
// the kinds not listed are ignored.
void TQtPeer::Mirror(TChange what)
{
    QWidget* w = FWidget;
    switch (what) {
    case TChange::Bounds:
        w->setGeometry(FControl.Left(), FControl.Top(), FControl.Width(), FControl.Height());
        break;
    case TChange::Visible:
        w->setVisible(FControl.Visible());
        break;
    case TChange::Font: {
        w->setFont(MapFont(FControl.Font()));
        QPalette p = w->palette();
        // The font colour goes into all three text roles, so labels, buttons and edit fields all
        // draw their text in it.
        const QColor text = MapColor(FControl.Font().Color);
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::ButtonText, text);
        p.setColor(QPalette::Text, text);
        w->setPalette(p);
        break;
    }
    case TChange::TabStop:
        // Only focusable peers get a policy. TabStop gives StrongFocus (Tab and click); otherwise
        // ClickFocus, so a click still focuses the widget.
        if (Focusable()) {
            const auto* win = dynamic_cast<const TWinControl*>(&FControl);
            w->setFocusPolicy(win && win->TabStop() ? Qt::StrongFocus : Qt::ClickFocus);
        }
        break;
    case TChange::Focus:
        if (Focusable() && !w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
        break;
    default:
        break;
    }
}

bool TQtPeer::EventFilter(QObject* watched, QEvent* event)
{
    // Only focus gained by the peer's own widget is reported to the form, and only for focusable
    // peers. False is returned, so Qt still handles the event.
    if (watched == FWidget && event->type() == QEvent::FocusIn && Focusable()) {
        if (auto* win = dynamic_cast<TWinControl*>(&FControl)) {
            if (TForm* form = win->ParentForm()) Guarded([&] { form->UserFocusChanged(win); });
        }
    }
    return false;
}

QWidget* PeerWidget(const TControl& control)
{
    // Null for a control without a peer or whose peer is not a Qt peer.
    const auto* peer = dynamic_cast<const TQtPeer*>(control.Peer());
    return peer ? peer->Widget() : nullptr;
}

namespace {

QWidget* ContainerOf(const TControl* control)
{
    // The widget that the children of control are placed in. It is null when control is null or
    // has no Qt peer, which MakePeer takes as "not on a shown form".
    const auto* peer = control ? dynamic_cast<const TQtPeer*>(control->Peer()) : nullptr;
    return peer ? peer->Container() : nullptr;
}

// A widget that leaves its drawing to its peer.
template <class Base>
class TPaintedWidget : public Base {
public:
    using Base::Base;
    std::function<void(QPainter&)> OnPaint;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base paints first (frame, background) and the peer then draws on top. Exceptions are
        // swallowed because Qt cannot carry them out of paintEvent.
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

// ---------------------------------------------------------------------------------------
// Form

class TFormPeer : public TQtPeer {
public:
    explicit TFormPeer(TForm& form) : TQtPeer(form), FForm(form)
    {
        // A top-level window with no parent; only ~TQtPeer deletes it.
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setAutoFillBackground(true);
        Attach(window);
        MirrorAll();
    }

    bool EventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != Widget()) return false;
        switch (event->type()) {
        case QEvent::WindowActivate:
            Guarded([&] { FForm.UserActivated(); });
            return false;
        case QEvent::Close:
            // The form decides whether and how it closes; Qt must not hide the window itself.
            event->ignore();
            Guarded([&] { FForm.UserClose(); });
            return true;
        default:
            return false;
        }
    }

protected:
    void Mirror(TChange what) override
    {
        QWidget* w = Widget();
        switch (what) {
        case TChange::Bounds:
            // Width and Height of a form are its client size, and the window is designed in
            // pixels: it gets exactly that size.
            w->resize(FForm.ClientWidth(), FForm.ClientHeight());
            // Once the window is placed, a designed position follows later changes of Left and
            // Top; before the first show, Place sets it instead.
            if (FForm.Position() == TPosition::poDesigned && FPlaced) w->move(FForm.Left(), FForm.Top());
            break;
        case TChange::Caption:
            w->setWindowTitle(ToQString(FForm.Caption()));
            break;
        case TChange::Color: {
            QPalette p = w->palette();
            p.setColor(QPalette::Window, MapColor(FForm.Color()));
            w->setPalette(p);
            break;
        }
        case TChange::Visible:
            if (!FForm.Visible()) {
                w->hide();
                break;
            }
            // Place runs once, before the first show, so the window appears in its place instead
            // of moving afterwards.
            if (!FPlaced) Place();
            switch (FForm.WindowState()) {
            case TWindowState::wsMinimized: w->showMinimized(); break;
            case TWindowState::wsMaximized: w->showMaximized(); break;
            case TWindowState::wsNormal: w->showNormal(); break;
            }
            break;
        default:
            TQtPeer::Mirror(what);
            break;
        }
    }

private:
    // Before the window first appears: poDefaultPosOnly leaves the place to the window
    // manager.
    void Place()
    {
        // Set first, so that the window is placed only once.
        FPlaced = true;
        QWidget* w = Widget();
        if (FForm.Position() == TPosition::poDesigned) {
            w->move(FForm.Left(), FForm.Top());
        } else if (FForm.Position() == TPosition::poScreenCenter) {
            if (const QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect area = screen->availableGeometry();
                // The client size is centred on the available area. For example, a 1920x1040 area
                // has centre (959,519), so a 400x300 form moves to (759,369).
                w->move(area.center() - QPoint(FForm.ClientWidth() / 2, FForm.ClientHeight() / 2));
            }
        }
    }

    TForm& FForm;
    bool FPlaced = false;
};

// ---------------------------------------------------------------------------------------
// Panel

void DrawBevel(QPainter& painter, QRect& rect, TBevelCut cut, int width)
{
    // rect shrinks by the bevel's width, so the next bevel and the caption are drawn inside it.
    // bvNone leaves rect as it is, and bvSpace only takes up the room.
    if (cut == TBevelCut::bvNone) return;
    if (cut == TBevelCut::bvSpace) {
        rect.adjust(width, width, -width, -width);
        return;
    }
    const QColor light = MapColor(0xFF000014);   // button highlight
    const QColor shadow = MapColor(0xFF000010);  // button shadow
    // Raised bevels are light at the top left and dark at the bottom right; lowered ones are the
    // reverse.
    const QColor& topLeft = cut == TBevelCut::bvRaised ? light : shadow;
    const QColor& bottomRight = cut == TBevelCut::bvRaised ? shadow : light;
    // Each pass draws a one-pixel ring and moves inward. The loop stops once no room is left, so a
    // width of 3 on a 4-pixel-high panel draws two rings (at heights 4 and 2).
    for (int i = 0; i < width && rect.width() > 0 && rect.height() > 0; ++i) {
        painter.setPen(topLeft);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
        rect.adjust(1, 1, -1, -1);
    }
}

class TPanelPeer : public TQtPeer {
public:
    TPanelPeer(TPanel& panel, QWidget* parent) : TQtPeer(panel), FPanel(panel)
    {
        auto* frame = new TPaintedWidget<QFrame>(parent);
        frame->setFrameStyle(QFrame::NoFrame);
        frame->setAutoFillBackground(true);
        frame->OnPaint = [this](QPainter& painter) { Paint(painter); };
        Attach(frame);
        MirrorAll();
    }

protected:
    void Mirror(TChange what) override
    {
        switch (what) {
        case TChange::Color: {
            QPalette p = Widget()->palette();
            p.setColor(QPalette::Window, MapColor(FPanel.Color()));
            Widget()->setPalette(p);
            break;
        }
        case TChange::Caption:
            // The caption is drawn only in Paint, so a new caption needs a repaint.
            Widget()->update();
            break;
        case TChange::Bounds:
            TQtPeer::Mirror(what);
            Widget()->update();  // the bevel settings report themselves as Bounds
            break;
        default:
            TQtPeer::Mirror(what);
            break;
        }
    }

private:
    void Paint(QPainter& painter)
    {
        QRect rect = Widget()->rect();
        // Outer bevel, then inner, both shrinking rect, so the caption is centred in the room that
        // is left.
        DrawBevel(painter, rect, FPanel.BevelOuter(), FPanel.BevelWidth());
        DrawBevel(painter, rect, FPanel.BevelInner(), FPanel.BevelWidth());
        if (!FPanel.Caption().IsEmpty()) {
            painter.setPen(MapColor(FPanel.Font().Color));
            painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, ToQString(FPanel.Caption()));
        }
    }

    TPanel& FPanel;
};

// ---------------------------------------------------------------------------------------
// Image

class TImagePeer : public TQtPeer {
public:
    TImagePeer(TImage& image, QWidget* parent) : TQtPeer(image), FImage(image)
    {
        auto* widget = new TPaintedWidget<QWidget>(parent);
        // Mouse events pass through to whatever lies beneath the picture.
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        widget->OnPaint = [this](QPainter& painter) { Paint(painter); };
        Attach(widget);
        MirrorAll();
    }

protected:
    void Mirror(TChange what) override
    {
        // A new picture drops the cached image and the failure mark, so the next paint decodes it
        // afresh.
        if (what == TChange::Picture) {
            FCache.reset();
            FFailed = false;
            Widget()->update();
            return;
        }
        TQtPeer::Mirror(what);
    }

private:
    void Paint(QPainter& painter)
    {
        const TGraphic* graphic = FImage.Picture().Graphic();
        if (!graphic) return;
        // FFailed keeps a picture that failed once from being decoded, and reported, on every
        // paint.
        if (!FCache && !FFailed) Decode(*graphic);
        if (FCache) painter.drawImage(QPoint(0, 0), *FCache);
    }

    // Decodes on the first paint and keeps the result. A picture that cannot be decoded
    // stays blank and is reported once, after the paint: a message box opened from within a
    // paint event would paint recursively.
    void Decode(const TGraphic& graphic)
    {
        try {
            const TRgbImage& rgb = graphic.Pixels();
            // The buffer must hold Width*Height*3 bytes; a 100x50 picture needs 15000. Negative
            // sizes are clamped to 0 first. A picture that fails this check caches a null image,
            // which draws nothing and is not decoded again.
            const size_t need = size_t(std::max(rgb.Width, 0)) * size_t(std::max(rgb.Height, 0)) * 3;
            if (rgb.Width <= 0 || rgb.Height <= 0 || rgb.Pixels.size() < need) {
                FCache = QImage();
                return;
            }
            // view only points at the graphic's bytes, with rows Width*3 bytes apart. Converting
            // to another format builds a new image with its own data, so FCache does not depend on
            // those bytes.
            const QImage view(rgb.Pixels.data(), rgb.Width, rgb.Height, rgb.Width * 3, QImage::Format_RGB888);
            FCache = view.convertToFormat(QImage::Format_RGB32);
        } catch (...) {
            FFailed = true;
            // The exception is carried to a zero-delay timer, so it is reported from the event
            // loop after painting. With the hook as context, the call is dropped if the peer goes
            // away first.
            QTimer::singleShot(0, &Hook(), [error = std::current_exception()] {
                Guarded([&] { std::rethrow_exception(error); });
            });
        }
    }

    TImage& FImage;
    std::optional<QImage> FCache;
    bool FFailed = false;
};

// ---------------------------------------------------------------------------------------
// Radio group and radio button

// The classic captioned frame: an etched line with the caption standing on its top edge.
// (Qt's own styles draw the caption above a filled frame, which takes more room than the
// layout gives the buttons inside.)
class TGroupFrame : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        // The frame starts half a line down, so the caption, painted over a patch of window
        // colour, sits across its top edge. Two rectangles one pixel apart give the etched line.
        const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
        painter.setPen(MapColor(0xFF000010));  // button shadow
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        painter.setPen(MapColor(0xFF000014));  // button highlight
        painter.drawRect(frame.adjusted(1, 1, 0, 0));
        if (title().isEmpty()) return;
        // The caption box starts 8 pixels in, with 2 pixels of room on each side of the text.
        const QRect text(8, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
        painter.fillRect(text, palette().window());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, title());
    }
};

class TRadioGroupPeer : public TQtPeer {
public:
    TRadioGroupPeer(TRadioGroup& group, QWidget* parent) : TQtPeer(group)
    {
        auto* box = new TGroupFrame(parent);
        // The group box never takes focus; its buttons do.
        box->setFocusPolicy(Qt::NoFocus);
        Attach(box);
        MirrorAll();
    }

protected:
    void Mirror(TChange what) override
    {
        if (what == TChange::Caption)
            static_cast<QGroupBox*>(Widget())->setTitle(ToQString(Control().Caption()));
        else
            TQtPeer::Mirror(what);
    }
};

class TRadioButtonPeer : public TQtPeer {
public:
    TRadioButtonPeer(TRadioButton& button, QWidget* parent) : TQtPeer(button), FButton(button)
    {
        auto* radio = new QRadioButton(parent);
        // Which button is checked is the control's decision, not Qt's.
        radio->setAutoExclusive(false);
        Attach(radio);
        QObject::connect(radio, &QAbstractButton::clicked, &Hook(), [this] {
            // Guarded comes before MirrorGroup, so the group is shown again even when the
            // control's handler throws.
            Guarded([&] { FButton.UserClick(); });
            MirrorGroup();
        });
        MirrorAll();
    }

    bool EventFilter(QObject* watched, QEvent* event) override
    {
        // Arrow keys without Ctrl, Alt or Meta move within the group as the control decides: Left
        // and Up give -1, Right and Down +1. The key is consumed, so Qt's own navigation never
        // runs.
        if (watched == Widget() && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
                int delta = 0;
                if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Up) delta = -1;
                if (key->key() == Qt::Key_Right || key->key() == Qt::Key_Down) delta = +1;
                if (delta != 0) {
                    // target starts as this button, so focus stays put if UserArrow throws, and a
                    // null result moves focus nowhere.
                    TRadioButton* target = &FButton;
                    Guarded([&] { target = FButton.UserArrow(delta); });
                    MirrorGroup();
                    if (QWidget* w = target ? PeerWidget(*target) : nullptr) w->setFocus(Qt::OtherFocusReason);
                    return true;
                }
            }
        }
        return TQtPeer::EventFilter(watched, event);
    }

protected:
    bool Focusable() const override { return true; }

    void Mirror(TChange what) override
    {
        auto* radio = static_cast<QRadioButton*>(Widget());
        switch (what) {
        case TChange::Caption:
            radio->setText(ToQString(FButton.Caption()));
            break;
        case TChange::Checked:
            // Only a difference is written, with signals blocked, so showing the control's state
            // raises no toggled signal.
            if (radio->isChecked() != FButton.Checked()) {
                const QSignalBlocker block(radio);
                radio->setChecked(FButton.Checked());
            }
            break;
        default:
            TQtPeer::Mirror(what);
            break;
        }
    }

private:
    // A click on the checked button would uncheck Qt's widget, and a click on another
    // one unchecks the siblings in the control only: show the whole group again.
    void MirrorGroup()
    {
        // A button with no parent has no group to show again.
        if (!FButton.Parent()) return;
        for (TControl* sibling : FButton.Parent()->Controls()) {
            if (!dynamic_cast<TRadioButton*>(sibling)) continue;
            if (auto* peer = dynamic_cast<TQtPeer*>(sibling->Peer())) {
                peer->Changed(TChange::Checked);
                // TabStop is sent again as well, so each sibling's focus policy is worked out anew
                // after the change.
                peer->Changed(TChange::TabStop);
            }
        }
    }

    TRadioButton& FButton;
};

// ---------------------------------------------------------------------------------------
// Combo box

// Tells its peer when the list opens and closes, so that a choice can be told apart from
// the activations Qt raises by itself (Return, leaving the box).
class TComboWidget : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnShowPopup;
    std::function<void()> OnHidePopup;

    void showPopup() override
    {
        // Clears FChoosing before the list opens, so a pending choice from an earlier close does
        // not count.
        if (OnShowPopup) OnShowPopup();
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        // Sets FChoosing before Qt hides the list, so the activation Qt reports next counts as a
        // choice.
        if (OnHidePopup) OnHidePopup();
        QComboBox::hidePopup();
    }
};

bool IsPrintable(const QString& text)
{
    // Text a key would insert: not empty, with no C0 control character and no DEL. Key text such
    // as Tab (0x09) is refused.
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

class TComboBoxPeer : public TQtPeer {
public:
    TComboBoxPeer(TComboBox& box, QWidget* parent) : TQtPeer(box), FBox(box)
    {
        auto* combo = new TComboWidget(parent);
        // Editable, with no completer and no inserting: the control checks every edit itself.
        combo->setEditable(true);
        combo->setCompleter(nullptr);
        combo->setInsertPolicy(QComboBox::NoInsert);
        FCombo = combo;
        FEdit = combo->lineEdit();
        FEdit->setMaxLength(box.MaxLength());
        Attach(combo);

        // The list closes before Qt reports the choice made in it; any other activation is
        // one Qt makes up by itself and the control's state is shown again instead.
        combo->OnShowPopup = [this] { FChoosing = false; };
        combo->OnHidePopup = [this] { FChoosing = true; };
        QObject::connect(combo, &QComboBox::activated, &Hook(), [this](int index) {
            // std::exchange reads and clears the flag in one step, so only the first activation
            // after the list closes counts as a choice.
            const bool choice = std::exchange(FChoosing, false);
            if (choice) Guarded([&] { FBox.UserChoose(index); });
            // Runs after a choice, too, to show what the control made of it; after an activation
            // Qt made up, it undoes what Qt changed.
            MirrorEdit();
        });
        QObject::connect(combo, &QComboBox::currentIndexChanged, &Hook(), [this](int) {
            // A change of entry outside a choice is undone at once; during a choice, the activated
            // handler shows the result.
            if (!FChoosing) MirrorEdit();
        });
        QObject::connect(FEdit, &QLineEdit::cursorPositionChanged, &Hook(), [this] { ReportSelection(); });
        QObject::connect(FEdit, &QLineEdit::selectionChanged, &Hook(), [this] { ReportSelection(); });
        // Edits that still reach the line edit (its context menu, drag and drop, an input
        // method) arrive as the finished text.
        QObject::connect(FEdit, &QLineEdit::textEdited, &Hook(), [this](const QString& text) {
            // Read after Qt applied the edit, so this is the caret's position in the new text.
            const int caret = FEdit ? FEdit->cursorPosition() : 0;
            Guarded([&] { FBox.UserEditText(FromQString(text), caret); });
            MirrorEdit();
        });
        MirrorAll();
    }

    bool EventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FCombo) {
            switch (event->type()) {
            case QEvent::KeyPress:
                // A key, a loss of focus or a mouse press ends any pending choice, so an
                // activation Qt raises later is not taken for one.
                FChoosing = false;
                if (Key(*static_cast<QKeyEvent*>(event))) return true;
                break;
            case QEvent::FocusOut:
            case QEvent::MouseButtonPress:
                FChoosing = false;
                break;
            case QEvent::Wheel: {
                // Qt would step through the entries by itself; the control decides.
                const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
                // Only a focused box steps, and an upward turn (positive dy) goes to the previous
                // entry. The wheel event is consumed in every case, so an unfocused box under the
                // pointer does not react.
                if (FCombo->hasFocus() && dy != 0) {
                    Guarded([&] { FBox.UserStep(dy > 0 ? -1 : +1); });
                    MirrorEdit();
                }
                return true;
            }
            default:
                break;
            }
        }
        return TQtPeer::EventFilter(watched, event);
    }

protected:
    bool Focusable() const override { return true; }

    void Mirror(TChange what) override
    {
        switch (what) {
        case TChange::Items: {
            // clear and addItems change the current index and text; with signals blocked, these do
            // not reach the control as user actions.
            const QSignalBlocker blockCombo(FCombo.data());
            const QSignalBlocker blockEdit(FEdit.data());
            FCombo->clear();
            QStringList items;
            for (const UnicodeString& item : FBox.Items().view()) items << ToQString(item);
            FCombo->addItems(items);
            // At least one entry stays visible, even for a DropDownCount of zero or less.
            FCombo->setMaxVisibleItems(std::max(1, FBox.DropDownCount()));
            MirrorEdit();
            break;
        }
        case TChange::Text:
        case TChange::Selection:
        case TChange::ItemIndex:
            MirrorEdit();
            break;
        default:
            TQtPeer::Mirror(what);
            break;
        }
    }

private:
    // Keys of an editable combo box arrive at the box, which hands them to its line edit.
    // Returns whether the key was handled here.
    bool Key(const QKeyEvent& key)
    {
        // While the list is open, its keys belong to Qt's list.
        if (FCombo->view() && FCombo->view()->isVisible()) return false;
        const Qt::KeyboardModifiers mods = key.modifiers();
        const bool command = mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const int k = key.key();

        // Alt+Down, Alt+Up, or F4 without a command modifier, opens the list.
        if (((k == Qt::Key_Down || k == Qt::Key_Up) && (mods & Qt::AltModifier)) || (k == Qt::Key_F4 && !command)) {
            FCombo->showPopup();
            return true;
        }
        // Qt would take a matching entry as chosen, and page through the entries; here
        // these keys change nothing.
        if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_PageUp || k == Qt::Key_PageDown) {
            MirrorEdit();
            return true;
        }

        std::function<void()> call;
        if ((k == Qt::Key_Up || k == Qt::Key_Down) && !command) {
            call = [this, k] { FBox.UserStep(k == Qt::Key_Up ? -1 : +1); };
        } else if (key.matches(QKeySequence::Paste)) {
            const QString pasted = QGuiApplication::clipboard()->text();
            call = [this, pasted] { FBox.UserPaste(FromQString(pasted)); };
        } else if (key.matches(QKeySequence::Cut)) {
            // Cut with nothing selected is consumed and does nothing. Otherwise the selection goes
            // to the clipboard and the rest arrives as an edit, with the caret at the selection's
            // start. SubString and Delete take 1-based positions, hence the +1: start 2 and length
            // 3 in "abcdefg" copy "cde" and leave "abfg" with caret 2.
            if (FBox.SelLength() == 0) return true;
            const UnicodeString& text = FBox.Text();
            QGuiApplication::clipboard()->setText(ToQString(text.SubString(FBox.SelStart() + 1, FBox.SelLength())));
            UnicodeString rest = text;
            rest.Delete(FBox.SelStart() + 1, FBox.SelLength());
            call = [this, rest, caret = FBox.SelStart()] { FBox.UserEditText(rest, caret); };
        } else if (k == Qt::Key_Backspace && !command) {
            call = [this] { FBox.UserBackspace(); };
        } else if (k == Qt::Key_Delete && !command && !(mods & Qt::ShiftModifier)) {
            call = [this] { FBox.UserDelete(); };
        } else if (!command && IsPrintable(key.text())) {
            const UnicodeString typed = FromQString(key.text());
            call = [this, typed] { FBox.UserType(typed); };
        } else {
            return false;  // caret movement, selection, copy: Qt's line edit does these
        }
        // Every key that gets this far is consumed, and the control's state is shown again,
        // whatever the control did with the key.
        Guarded(call);
        MirrorEdit();
        return true;
    }

    // Qt moved the caret or selection (arrow keys, mouse, select all, Tab into the box).
    void ReportSelection()
    {
        // Positions reported while MirrorEdit writes are the control's own, so they are not sent
        // back.
        if (!FEdit || FMirroring) return;
        // Within one of its own edits Qt reports positions in a text the control has not
        // seen yet; the edit itself arrives next.
        if (!SameText(FEdit->text(), FBox.Text())) return;
        const auto [start, length] = Selection();
        if (start == FBox.SelStart() && length == FBox.SelLength()) return;
        Guarded([&, start = start, length = length] { FBox.UserSelect(start, length); });
        MirrorEdit();
    }

    std::pair<int, int> Selection() const
    {
        // With no selection, the caret is reported as an empty selection at its position.
        if (FEdit->hasSelectedText()) return {FEdit->selectionStart(), FEdit->selectionLength()};
        return {FEdit->cursorPosition(), 0};
    }

    void MirrorEdit()
    {
        if (!FCombo || !FEdit || FMirroring) return;
        // FMirroring stops nested calls: a signal or handler reached while writing would start
        // mirroring again.
        FMirroring = true;
        {
            const QSignalBlocker blockCombo(FCombo.data());
            const QSignalBlocker blockEdit(FEdit.data());
            // The index is set before the text, because choosing an entry replaces the line edit's
            // text, which is then corrected.
            if (FCombo->currentIndex() != FBox.ItemIndex()) FCombo->setCurrentIndex(FBox.ItemIndex());
            if (!SameText(FEdit->text(), FBox.Text())) FEdit->setText(ToQString(FBox.Text()));
            // Only a different selection is written back: rewriting an equal one would move
            // the caret to its end and spoil selecting with Shift+Left.
            const int start = FBox.SelStart(), length = FBox.SelLength();
            if (Selection() != std::pair(start, length)) {
                if (length > 0)
                    FEdit->setSelection(start, length);
                else
                    FEdit->setCursorPosition(start);
            }
        }
        FMirroring = false;
    }

    TComboBox& FBox;
    // These guarded pointers become null once Qt deletes the widgets, which the null checks in
    // MirrorEdit and the slots rely on.
    QPointer<TComboWidget> FCombo;
    QPointer<QLineEdit> FEdit;
    // True only between the list closing and the activation Qt then reports.
    bool FChoosing = false;
    bool FMirroring = false;
};

// ---------------------------------------------------------------------------------------
// Labelled edit

class TLabeledEditPeer : public TQtPeer {
public:
    TLabeledEditPeer(TLabeledEdit& edit, QWidget* parent) : TQtPeer(edit), FEdit(edit)
    {
        FLabel = new QLabel(parent);
        FLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        FLabel->setTextFormat(Qt::PlainText);
        auto* line = new QLineEdit(parent);
        line->setMaxLength(32767);
        Attach(line);
        QObject::connect(line, &QLineEdit::textEdited, &Hook(), [this](const QString& text) {
            Guarded([&] { FEdit.UserEditText(FromQString(text)); });
            // The text is shown again as the control holds it, since the control may have changed
            // or refused the edit.
            Changed(TChange::Text);
        });
        MirrorAll();
    }

    ~TLabeledEditPeer() override
    {
        Unhook();
        // The label is a sibling of the attached widget, so the base destructor does not delete
        // it. A label Qt has already deleted yields null.
        delete FLabel.data();
    }

    QLabel* Label() const { return FLabel; }

protected:
    bool Focusable() const override { return true; }

    void Mirror(TChange what) override
    {
        auto* line = static_cast<QLineEdit*>(Widget());
        switch (what) {
        case TChange::Text:
            if (!SameText(line->text(), FEdit.Text())) {
                const QSignalBlocker block(line);
                line->setText(ToQString(FEdit.Text()));
            }
            break;
        case TChange::Label: {
            // The label may already be gone, deleted by Qt with its parent.
            if (!FLabel) break;
            const TBoundLabel& label = FEdit.EditLabel();
            FLabel->setText(ToQString(label.Caption));
            // The label's place comes from the control's bound label, in the parent's coordinates.
            FLabel->setGeometry(label.Left, label.Top, label.Width, label.Height);
            break;
        }
        case TChange::Visible:
            TQtPeer::Mirror(what);
            // The label shows and hides together with the edit.
            if (FLabel) FLabel->setVisible(FEdit.Visible());
            break;
        case TChange::Font:
            TQtPeer::Mirror(what);
            if (FLabel) {
                // The label takes the edit's font and palette, so the text colour matches too.
                FLabel->setFont(Widget()->font());
                FLabel->setPalette(Widget()->palette());
            }
            break;
        default:
            TQtPeer::Mirror(what);
            break;
        }
    }

private:
    TLabeledEdit& FEdit;
    QPointer<QLabel> FLabel;
};

// Any other windowed control: a plain container, so that its children still show.
class TContainerPeer : public TQtPeer {
public:
    TContainerPeer(TWinControl& control, QWidget* parent) : TQtPeer(control)
    {
        // A plain widget, so that children placed in it still have a parent and appear.
        Attach(new QWidget(parent));
        MirrorAll();
    }
};

std::unique_ptr<TQtPeer> MakePeer(TControl& control)
{
    // A form needs no parent; any other control goes into its parent's container, so the parent
    // needs its peer first.
    if (auto* form = dynamic_cast<TForm*>(&control)) return std::make_unique<TFormPeer>(*form);
    QWidget* parent = ContainerOf(control.Parent());
    if (!parent) return nullptr;  // a control on no shown form
    if (auto* c = dynamic_cast<TPanel*>(&control)) return std::make_unique<TPanelPeer>(*c, parent);
    if (auto* c = dynamic_cast<TImage*>(&control)) return std::make_unique<TImagePeer>(*c, parent);
    if (auto* c = dynamic_cast<TRadioGroup*>(&control)) return std::make_unique<TRadioGroupPeer>(*c, parent);
    if (auto* c = dynamic_cast<TRadioButton*>(&control)) return std::make_unique<TRadioButtonPeer>(*c, parent);
    if (auto* c = dynamic_cast<TComboBox*>(&control)) return std::make_unique<TComboBoxPeer>(*c, parent);
    if (auto* c = dynamic_cast<TLabeledEdit*>(&control)) return std::make_unique<TLabeledEditPeer>(*c, parent);
    // TWinControl comes last, as the fallback for windowed controls; any other control gets no
    // peer.
    if (auto* c = dynamic_cast<TWinControl*>(&control)) return std::make_unique<TContainerPeer>(*c, parent);
    return nullptr;
}

void CreatePeersOf(TControl& control)
{
    // A control that has a peer keeps it, but its children are still visited, so controls added
    // since also get peers.
    if (!control.Peer()) {
        if (auto peer = MakePeer(control)) control.SetPeer(std::move(peer));
    }
    // Parent first, so each child finds its parent's container already made.
    if (auto* win = dynamic_cast<TWinControl*>(&control))
        for (TControl* child : win->Controls()) CreatePeersOf(*child);
}

void CollectTabChain(const TWinControl& parent, std::vector<QWidget*>& chain)
{
    // Depth first in TabList order: a control's widget, then the widgets inside it, so Tab enters
    // a container's children right after the container. Widgets with NoFocus, such as plain
    // containers, are left out.
    for (TWinControl* w : parent.TabList()) {
        if (QWidget* widget = PeerWidget(*w); widget && widget->focusPolicy() != Qt::NoFocus)
            chain.push_back(widget);
        CollectTabChain(*w, chain);
    }
}

}  // namespace

void CreatePeers(TForm& form) { CreatePeersOf(form); }

void ApplyTabOrder(TForm& form)
{
    std::vector<QWidget*> chain;
    CollectTabChain(form, chain);
    // Links consecutive pairs: for A, B and C it calls setTabOrder(A,B), then (B,C). No widgets,
    // or one, means no call.
    for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

QLabel* PeerLabel(const TLabeledEdit& edit)
{
    // Null when the edit has no labelled-edit peer.
    const auto* peer = dynamic_cast<const TLabeledEditPeer*>(edit.Peer());
    return peer ? peer->Label() : nullptr;
}
