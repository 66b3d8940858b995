// The peer of a labelled edit: a line edit and the label above it.

#include "ui/qt/QtPeers.h"

#include "ui/LabeledEdit.h"
#include "ui/qt/QtConvert.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <utility>

namespace {

class TLabeledEditPeer : public TQtPeer {
public:
    TLabeledEditPeer(TLabeledEdit& edit, QWidget* parent) : TQtPeer(edit), FEdit(edit)
    {
        FLabel = new QLabel(parent);
        FLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        FLabel->setTextFormat(Qt::PlainText);
        auto* line = new QLineEdit(parent);
        line->setMaxLength(TLabeledEdit::MaxLength);
        // The label names the edit to assistive technology (labelled-by).
        FLabel->setBuddy(line);
        Attach(line);
        // textEdited fires only for the user's edits, not for setText. The control's text is set
        // first and then mirrored back, in case the control changed it, before the new caret is
        // reported.
        QObject::connect(line, &QLineEdit::textEdited, &Hook(), [this](const QString& text) {
            Guarded([&] { FEdit.UserEditText(FromQString(text)); });
            Changed(TChange::Text);
            ReportSelection();
        });
        QObject::connect(line, &QLineEdit::cursorPositionChanged, &Hook(), [this] { ReportSelection(); });
        QObject::connect(line, &QLineEdit::selectionChanged, &Hook(), [this] { ReportSelection(); });
        MirrorAll();
    }

    ~TLabeledEditPeer() override
    {
        // The hook goes first, as Unhook requires, so nothing calls back into this peer while the
        // label is deleted. FLabel is null if Qt already deleted the label with its parent, and
        // deleting null does nothing. The line edit itself is deleted by the base destructor.
        Unhook();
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
                // The blocker keeps the widget's caret and selection signals from reporting this
                // rewrite back to the control as the user's.
                const QSignalBlocker block(line);
                line->setText(ToQString(FEdit.Text()));
                MirrorSelection();  // setText put the caret at the end
            }
            break;
        case TChange::Selection:
            MirrorSelection();
            break;
        case TChange::Label: {
            // FLabel is a QPointer, so it is null once the label has been deleted with its parent;
            // only the edit is mirrored then.
            if (!FLabel) break;
            const TBoundLabel& label = FEdit.EditLabel();
            if (!SameText(FLabel->text(), label.Caption)) {
                FLabel->setText(ToQString(label.Caption));
                // The edit's name is its label's caption, which just changed.
                QAccessibleEvent renamed(Widget(), QAccessible::NameChanged);
                QAccessible::updateAccessibility(&renamed);
            }
            // Qt scales the whole window itself: the label is placed in the layout's pixels.
            const TLabelPlace place = FEdit.LabelPlace(1, 1, MeasureTextWithQt(FEdit.Font(), label.Caption));
            FLabel->setGeometry(place.Left, place.Top, place.Width, place.Height);
            break;
        }
        case TChange::Visible:
            TQtPeer::Mirror(what);
            if (FLabel) FLabel->setVisible(FEdit.Visible());
            break;
        case TChange::Font:
            TQtPeer::Mirror(what);
            // The label copies the font and palette the base step just gave the edit, so its
            // caption has the control's font and text colour.
            if (FLabel) {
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
    QLineEdit* Line() const { return static_cast<QLineEdit*>(Widget()); }

    // Gives the widget's selection as (start, length). With nothing selected it is the caret with
    // length 0, so a caret at 3 gives (3, 0), which is the form MirrorSelection compares with the
    // control's SelStart and SelLength.
    std::pair<int, int> Selection() const
    {
        const QLineEdit* line = Line();
        if (line->hasSelectedText()) return {line->selectionStart(), line->selectionLength()};
        return {line->cursorPosition(), 0};
    }

    // Qt moved the caret or selection (keys, mouse, its own edits).
    void ReportSelection()
    {
        // Nothing is reported while the widget's text differs from the control's, because the
        // widget is about to be rewritten and a position in its old text would not fit the
        // control's text. Nothing is reported while FMirroring is set either, since that change
        // came from the control.
        if (!Widget() || FMirroring || !SameText(Line()->text(), FEdit.Text())) return;
        const auto [start, length] = Selection();
        Guarded([&, start = start, length = length] { FEdit.UserSelect(start, length); });
    }

    void MirrorSelection()
    {
        const int start = FEdit.SelStart(), length = FEdit.SelLength();
        // An equal selection leaves the widget alone. Otherwise the control's selection is set
        // with signals blocked and FMirroring raised, so it is not reported back as the user's. A
        // length of 0 becomes a plain caret.
        if (Selection() == std::pair(start, length)) return;
        FMirroring = true;
        {
            const QSignalBlocker block(Line());
            if (length > 0)
                Line()->setSelection(start, length);
            else
                Line()->setCursorPosition(start);
        }
        FMirroring = false;
    }

    TLabeledEdit& FEdit;
    bool FMirroring = false;
    QPointer<QLabel> FLabel;
};

}  // namespace

std::unique_ptr<TQtPeer> MakeChildPeer(TLabeledEdit& edit, QWidget* parent)
{
    return std::make_unique<TLabeledEditPeer>(edit, parent);
}

QLabel* QtLabelOf(const TLabeledEdit& edit)
{
    // dynamic_cast gives null when the edit has no peer or has a peer of another kind.
    const auto* peer = dynamic_cast<const TLabeledEditPeer*>(edit.Peer());
    return peer ? peer->Label() : nullptr;
}
