// The peer of a combo box: an editable QComboBox whose keys, texts, wheel and choices go to
// the control, which decides what they do.

#include "ui/qt/QtPeers.h"

#include "ui/ComboBox.h"
#include "ui/qt/QtConvert.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>

#include <functional>
#include <utility>

namespace {

// Tells its peer when the list opens and closes, so that a choice can be told apart from
// the activations Qt raises by itself (Return, leaving the box).
class TComboWidget : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnShowPopup;
    std::function<void()> OnPopupShown;
    std::function<void()> OnHidePopup;

    void showPopup() override
    {
        if (OnShowPopup) OnShowPopup();
        QComboBox::showPopup();
        if (OnPopupShown) OnPopupShown();
    }
    void hidePopup() override
    {
        if (OnHidePopup) OnHidePopup();
        QComboBox::hidePopup();
    }
};

class TComboBoxPeer : public TQtPeer {
public:
    TComboBoxPeer(TComboBox& box, QWidget* parent) : TQtPeer(box), FBox(box)
    {
        auto* combo = new TComboWidget(parent);
        combo->setEditable(true);
        combo->setCompleter(nullptr);
        combo->setInsertPolicy(QComboBox::NoInsert);
        FCombo = combo;
        FEdit = combo->lineEdit();
        FEdit->setMaxLength(box.MaxLength());
        Attach(combo);
        FEdit->installEventFilter(&Hook());  // its context menu

        // The list closes before Qt reports the choice made in it; any other activation is
        // one Qt makes up by itself and the control's state is shown again instead. Qt also
        // opens and closes the list by itself (its button, a click outside): the control
        // hears of it.
        combo->OnShowPopup = [this] {
            FChoosing = false;
            FKeyInList = false;
            TellDropDown(true);
        };
        combo->OnHidePopup = [this] {
            FChoosing = true;
            FKeyInList = false;
            TellDropDown(false);
        };
        QObject::connect(combo, &QComboBox::activated, &Hook(), [this](int index) {
            const bool choice = std::exchange(FChoosing, false);
            if (choice) Guarded([&] { FBox.UserListClick(index); });
            MirrorEdit();
        });
        QObject::connect(combo, &QComboBox::currentIndexChanged, &Hook(), [this](int) {
            if (!FChoosing) MirrorEdit();
        });
        // The open list: a highlight moved by a key puts its entry into the box at once, as
        // the native box does; one that follows the mouse only shows where a click would
        // choose. The filters on the list are installed again each time it opens, after Qt
        // has set up its own, so that they see the list's events before Qt's do.
        FView = combo->view();
        combo->OnPopupShown = [this] {
            if (!FView) return;
            FView->installEventFilter(&Hook());
            FView->viewport()->installEventFilter(&Hook());
            // The list may also close by itself (Escape closes a popup): its window is watched.
            FView->window()->installEventFilter(&Hook());
            // Qt puts the current entry under the highlight; with no entry chosen, none is.
            if (FBox.Highlight() < 0) FView->setCurrentIndex(QModelIndex());
        };
        QObject::connect(combo, &QComboBox::highlighted, &Hook(), [this](int index) {
            if (!FKeyInList) return;
            Guarded([&] { FBox.UserHighlight(index); });
            MirrorEdit();
        });
        QObject::connect(FEdit, &QLineEdit::cursorPositionChanged, &Hook(), [this] { ReportSelection(); });
        QObject::connect(FEdit, &QLineEdit::selectionChanged, &Hook(), [this] { ReportSelection(); });
        // Edits that still reach the line edit (its context menu, drag and drop, the middle
        // button, an input method's replacement of text around the caret) arrive as the
        // finished text.
        QObject::connect(FEdit, &QLineEdit::textEdited, &Hook(), [this](const QString& text) {
            const int caret = FEdit ? FEdit->cursorPosition() : 0;
            Guarded([&] { FBox.UserEditText(FromQString(text), caret); });
            MirrorEdit();
        });
        // Text set from outside the user's editing (an assistive technology's SetValue, which
        // Qt hands to the line edit as setText): once Qt's own handling of the event is done, a
        // text the widget still holds and the box does not is the user's, as a whole. (Qt
        // also writes an entry's text into the edit by itself at times; the box's own text is
        // shown again within the same event then, and nothing remains to take.)
        QObject::connect(FEdit, &QLineEdit::textChanged, &Hook(), [this] {
            if (FMirroring || FOutsidePending) return;
            FOutsidePending = true;
            QTimer::singleShot(0, &Hook(), [this] {
                FOutsidePending = false;
                if (!FEdit || SameText(FEdit->text(), FBox.Text())) return;
                const UnicodeString text = FromQString(FEdit->text());
                Guarded([&] { FBox.UserSetText(text); });
                MirrorEdit();
            });
        });
        MirrorAll();
    }

    bool EventFilter(QObject* watched, QEvent* event) override
    {
        if (FView && watched == FView) {
            // Qt takes Enter already from the shortcut check that precedes the key press.
            if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
                return ListKey(*static_cast<QKeyEvent*>(event), event->type() == QEvent::KeyPress);
            if (event->type() == QEvent::KeyRelease) FKeyInList = false;
            return false;
        }
        if (FView && watched == FView->window() && watched != FCombo->window()) {
            if (event->type() == QEvent::Hide) TellDropDown(false);
            return false;
        }
        if (FView && watched == FView->viewport()) {
            if (event->type() == QEvent::MouseMove) FKeyInList = false;
            return false;
        }
        if ((watched == FEdit || watched == FCombo) && event->type() == QEvent::ContextMenu) {
            ContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        if (watched == FCombo) {
            switch (event->type()) {
            case QEvent::KeyPress:
                FChoosing = false;
                if (Key(*static_cast<QKeyEvent*>(event))) return true;
                break;
            case QEvent::InputMethod:
                return InputMethod(*static_cast<const QInputMethodEvent*>(event));
            case QEvent::FocusOut:
            case QEvent::MouseButtonPress:
                FChoosing = false;
                break;
            case QEvent::Wheel: {
                // Qt would step through the entries by itself, focused or not; the control
                // decides. A wheel it leaves goes on to the window, as over any other widget.
                // Qt gives the turn in eighths of a degree, 120 to a notch.
                const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
                bool taken = false;
                if (dy != 0) Guarded([&] { taken = FBox.UserWheel(dy / 120.0); });
                MirrorEdit();
                event->setAccepted(taken);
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
            const QSignalBlocker blockCombo(FCombo.data());
            const QSignalBlocker blockEdit(FEdit.data());
            FCombo->clear();
            QStringList items;
            for (const UnicodeString& item : FBox.Items().view()) items << ToQString(item);
            FCombo->addItems(items);
            FCombo->setMaxVisibleItems(FBox.VisibleRows());
            MirrorEdit();
            break;
        }
        case TChange::EditState:
            MirrorEdit();
            break;
        case TChange::DropDown:
            MirrorDropDown();
            break;
        default:
            TQtPeer::Mirror(what);
            break;
        }
    }

private:
    // Keys of an editable combo box arrive at the box, which hands them to its line edit.
    // The control decides on each key and its text; what it leaves (caret movement,
    // selecting, copy, Tab) goes on, except a text it did not type. Returns whether the key
    // was handled here.
    bool Key(const QKeyEvent& event)
    {
        if (FCombo->view() && FCombo->view()->isVisible()) return false;
        const TKeyInput key = KeyInputOf(event);
        bool taken = false;
        Guarded([&] { taken = FBox.UserKey(key); });
        MirrorEdit();
        return taken || !LeftToWidget(key);
    }

    // An input method's commit goes to the control, which types it as a key's text. The
    // widget is left only the composition it shows: it gets the same event without the
    // commit. A commit that replaces text around the caret names the range it replaces.
    bool InputMethod(const QInputMethodEvent& event)
    {
        if ((event.commitString().isEmpty() && event.replacementLength() == 0) || !FEdit) return false;
        QInputMethodEvent composition(event.preeditString(), event.attributes());
        QCoreApplication::sendEvent(FEdit, &composition);
        const UnicodeString text = FromQString(event.commitString());
        if (event.replacementLength() == 0 && event.replacementStart() == 0) {
            Guarded([&] { FBox.UserType(text); });
        } else {
            const auto [start, length] = ReplacedRange(event.replacementStart(), event.replacementLength());
            Guarded([&, start = start, length = length] { FBox.UserCommit(text, start, length); });
        }
        MirrorEdit();
        return true;
    }

    // Qt's replacement range, relative to the caret once the selection is gone, in the box's
    // text as it stands: with a selection, the range and the selection together.
    std::pair<int, int> ReplacedRange(int from, int length) const
    {
        const int selStart = FBox.SelStart(), selLength = FBox.SelLength();
        const auto inText = [&](int p) { return p < selStart ? p : p + selLength; };
        const int start = inText(std::max(0, selStart + from));
        const int end = inText(std::max(0, selStart + from + length));
        if (selLength == 0) return {start, end - start};
        const int first = std::min(start, selStart), last = std::max(end, selStart + selLength);
        return {first, last - first};
    }

    // The line edit's own menu, with its Undo and Redo taken over by the control's history:
    // the widget's history is emptied each time the control's text is shown in it.
    void ContextMenu(const QPoint& at)
    {
        if (!FEdit) return;
        QMenu* menu = FEdit->createStandardContextMenu();
        if (!menu) return;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const QList<QAction*> actions = menu->actions();
        const auto rewire = [&](const char* name, qsizetype position, bool enabled, void (TComboBox::*call)()) {
            QAction* action = nullptr;
            for (QAction* a : actions)
                if (a->objectName() == QLatin1String(name)) action = a;
            // Qt 6.4 names no action; Undo and Redo lead the menu of an editable line edit.
            if (!action && position < actions.size() && !actions[position]->isSeparator()) action = actions[position];
            if (!action) return;
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            action->setEnabled(enabled);
            QObject::connect(action, &QAction::triggered, &Hook(), [this, call] {
                TComboBox& box = FBox;
                Guarded([&box, call] { (box.*call)(); });
                MirrorEdit();
            });
        };
        rewire("edit-undo", 0, FBox.CanUndo(), &TComboBox::UserUndo);
        rewire("edit-redo", 1, FBox.CanRedo(), &TComboBox::UserRedo);
        menu->popup(at);
    }

    // A key in the open list. Enter takes the highlighted entry (already in the box when a
    // key moved the highlight there) and closes the list; Qt would report it as a choice, like
    // a click. The control's own keys for the list (F4, Alt+Up, Alt+Down) close it through
    // the control. Escape closes the list and leaves the box as the keys left it. Every other
    // key goes to the list, and a highlight it moves is reported as the keyboard's.
    bool ListKey(QKeyEvent& key, bool press)
    {
        const int k = key.key();
        if (k != Qt::Key_Return && k != Qt::Key_Enter) {
            // Qt's list would close itself on some keys already at the shortcut check, and
            // the key press would then reach the closed box: the check is answered here, so
            // that the press comes to the list, and the control decides on it.
            if (!press) {
                key.accept();
                return true;
            }
            bool taken = false;
            Guarded([&] { taken = FBox.UserKey(KeyInputOf(key)); });
            if (taken) {
                MirrorEdit();
                return true;
            }
        }
        if ((k == Qt::Key_Return || k == Qt::Key_Enter) && !(key.modifiers() & Qt::AltModifier)) {
            if (FView->isVisible()) {
                const QModelIndex current = FView->currentIndex();
                const int row = current.isValid() ? current.row() : -1;
                Guarded([&] { FBox.UserListEnter(row); });
                // The control has closed the list (and the widget's with it).
                if (FView->isVisible()) FCombo->hidePopup();
                FChoosing = false;
                MirrorEdit();
            }
            return true;  // the list would report the key press as a choice
        }
        if (press) FKeyInList = true;
        return false;
    }

    // Qt moved the caret or selection (arrow keys, mouse, select all, Tab into the box).
    void ReportSelection()
    {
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
        if (FEdit->hasSelectedText()) return {FEdit->selectionStart(), FEdit->selectionLength()};
        return {FEdit->cursorPosition(), 0};
    }

    // Qt opens or closes the list: the control is told, and the list is not mirrored back
    // while Qt is at it.
    void TellDropDown(bool open)
    {
        const bool was = std::exchange(FQtMovesList, true);
        Guarded([&] { FBox.UserDropDown(open); });
        FQtMovesList = was;
    }

    // The list open or closed as the control has it.
    void MirrorDropDown()
    {
        if (!FCombo || FQtMovesList) return;
        const bool shown = FCombo->view() && FCombo->view()->isVisible();
        if (FBox.DroppedDown() && !shown) {
            FCombo->showPopup();
        } else if (!FBox.DroppedDown() && shown) {
            FCombo->hidePopup();
            FChoosing = false;  // closed by a key: no choice follows
        }
    }

    void MirrorEdit()
    {
        if (!FCombo || !FEdit || FMirroring) return;
        FMirroring = true;
        {
            const QSignalBlocker blockCombo(FCombo.data());
            const QSignalBlocker blockEdit(FEdit.data());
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
    QPointer<TComboWidget> FCombo;
    QPointer<QLineEdit> FEdit;
    QPointer<QAbstractItemView> FView;
    bool FChoosing = false;
    bool FKeyInList = false;  // a key in the open list is being handled
    bool FMirroring = false;
    bool FQtMovesList = false;  // within Qt's own showPopup or hidePopup
    bool FOutsidePending = false;  // a text set from outside is to be looked at
};

}  // namespace

std::unique_ptr<TQtPeer> MakeChildPeer(TComboBox& box, QWidget* parent)
{
    return std::make_unique<TComboBoxPeer>(box, parent);
}
