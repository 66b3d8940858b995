// The peer of a combo box: an editable QComboBox whose keys and choices go to the control.

#include "ui/qt/QtPeers.h"

#include "ui/ComboBox.h"
#include "ui/qt/QtConvert.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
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

bool IsPrintable(const QString& text)
{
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
        combo->setEditable(true);
        combo->setCompleter(nullptr);
        combo->setInsertPolicy(QComboBox::NoInsert);
        FCombo = combo;
        FEdit = combo->lineEdit();
        FEdit->setMaxLength(box.MaxLength());
        Attach(combo);
        FEdit->installEventFilter(&Hook());  // its context menu

        // The list closes before Qt reports the choice made in it; any other activation is
        // one Qt makes up by itself and the control's state is shown again instead.
        combo->OnShowPopup = [this] {
            FChoosing = false;
            FKeyInList = false;
        };
        combo->OnHidePopup = [this] {
            FChoosing = true;
            FKeyInList = false;
        };
        QObject::connect(combo, &QComboBox::activated, &Hook(), [this](int index) {
            const bool choice = std::exchange(FChoosing, false);
            if (choice) Guarded([&] { FBox.UserChoose(index); });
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
        };
        QObject::connect(combo, &QComboBox::highlighted, &Hook(), [this](int index) {
            if (!FKeyInList) return;
            Guarded([&] { FBox.UserHighlight(index); });
            MirrorEdit();
        });
        QObject::connect(FEdit, &QLineEdit::cursorPositionChanged, &Hook(), [this] { ReportSelection(); });
        QObject::connect(FEdit, &QLineEdit::selectionChanged, &Hook(), [this] { ReportSelection(); });
        // Edits that still reach the line edit (its context menu, drag and drop, an input
        // method) arrive as the finished text.
        QObject::connect(FEdit, &QLineEdit::textEdited, &Hook(), [this](const QString& text) {
            const int caret = FEdit ? FEdit->cursorPosition() : 0;
            Guarded([&] { FBox.UserEditText(FromQString(text), caret); });
            MirrorEdit();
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
            case QEvent::FocusOut:
            case QEvent::MouseButtonPress:
                FChoosing = false;
                break;
            case QEvent::Wheel: {
                // Qt would step through the entries by itself; the control decides.
                const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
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
            const QSignalBlocker blockCombo(FCombo.data());
            const QSignalBlocker blockEdit(FEdit.data());
            FCombo->clear();
            QStringList items;
            for (const UnicodeString& item : FBox.Items().view()) items << ToQString(item);
            FCombo->addItems(items);
            FCombo->setMaxVisibleItems(std::max(1, FBox.DropDownCount()));
            MirrorEdit();
            break;
        }
        case TChange::EditState:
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
        if (FCombo->view() && FCombo->view()->isVisible()) return false;
        const Qt::KeyboardModifiers mods = key.modifiers();
        const bool command = mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const int k = key.key();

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
        const bool ctrl = mods & Qt::ControlModifier;
        if ((k == Qt::Key_Up || k == Qt::Key_Down) && !command) {
            call = [this, k] { FBox.UserStep(k == Qt::Key_Up ? -1 : +1); };
        } else if (key.matches(QKeySequence::Undo)) {
            call = [this] { FBox.UserUndo(); };
        } else if (key.matches(QKeySequence::Redo) || (ctrl && (k == Qt::Key_Y || (k == Qt::Key_Z && (mods & Qt::ShiftModifier))))) {
            // Both the desktops' redo keys, whichever the platform theme names.
            call = [this] { FBox.UserRedo(); };
        } else if (key.matches(QKeySequence::Paste)) {
            const QString pasted = QGuiApplication::clipboard()->text();
            call = [this, pasted] { FBox.UserPaste(FromQString(pasted)); };
        } else if (key.matches(QKeySequence::Cut)) {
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
        Guarded(call);
        MirrorEdit();
        return true;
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
    // a click. Escape closes the list and leaves the box as the keys left it. Every other key
    // goes to the list, and a highlight it moves is reported as the keyboard's.
    bool ListKey(const QKeyEvent& key, bool press)
    {
        const int k = key.key();
        if ((k == Qt::Key_Return || k == Qt::Key_Enter) && !(key.modifiers() & Qt::AltModifier)) {
            if (FView->isVisible()) {
                const QModelIndex current = FView->currentIndex();
                if (current.isValid()) Guarded([&, row = current.row()] { FBox.UserHighlight(row); });
                FCombo->hidePopup();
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
};

}  // namespace

std::unique_ptr<TQtPeer> MakeChildPeer(TComboBox& box, QWidget* parent)
{
    return std::make_unique<TComboBoxPeer>(box, parent);
}
