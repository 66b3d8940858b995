// Drives the main window through whole sequences of user input on a backend without a display
// and checks the window's state after every step.
//
// Each input is read as a series of steps: one byte chooses the step, the bytes after it give
// its arguments (texts, indexes, selection bounds). Steps: typed characters (one or several
// at once), Backspace, Delete, selections with any bounds, pastes and edits with line breaks,
// lone surrogates, emoji and long repeats, list choices with any index, Up/Down on the closed
// box, highlights in the open list, clicks and arrow keys on the kind buttons, typing into the
// three edits, undo and redo in the size box, focus changes by Tab, further activations and,
// last, closing the window.
//
// After every step: the size box's text is within its limit, the selection lies inside it,
// the chosen entry is in range and is the text (without regard to case; no entry is the text
// exactly when none is chosen), exactly one kind is checked and its drawing alone is shown
// with its labels, no error box has appeared, and whenever the window writes M, D and H they
// are the row of the text's key (or, for a text without a row, the last row found); Tab into
// the size box selects its whole text; an undo followed by a redo leaves the box as it was.
#include "base/NumberFormat.h"
#include "data/TapSizeTable.h"
#include "forms/Quorvel_.h"
#include "support/FakeBackend.h"
#include "ui/Application.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what, const UnicodeString& text = {})
{
    std::fprintf(stderr, "edit sequence check failed: %s (size box text \"%s\")\n", what, text.ToUtf8().c_str());
    std::abort();
}

// Reads the input front to back; past its end every read gives zero.
class TReader {
public:
    TReader(const std::uint8_t* data, size_t size) : FData(data), FSize(size) {}
    bool AtEnd() const { return FPos >= FSize; }
    std::uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
    int SignedWord() { return static_cast<std::int16_t>(Word()); }

private:
    const std::uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

// Every step on a long text costs time in proportion to its length, so the long repeats of
// one input together stay within twice what the box holds (enough to run into its limit from
// an empty box and again from a full one). Every step reads at least one byte, so an input of
// up to kMaxSteps bytes (the test command's longest) is read to its end; the cap only bounds
// the time of a longer one.
constexpr int kMaxSteps = 2048;

class TSequence {
public:
    explicit TSequence(TReader& in) : In(in)
    {
        app.SetBackend(std::make_unique<TFakeBackend>(boxes));
        app.Initialize();
        app.CreateForm(form);
        WatchWrites();
    }

    void Run()
    {
        app.Run();  // shows the window, which is activated
        Check();
        for (int step = 0; step < kMaxSteps && !In.AtEnd(); ++step) {
            if (!Step()) return;
            Check();
        }
    }

private:
    TComboBox& Box() { return *form->cboxTapSize; }

    // A text built from pieces the input picks.
    UnicodeString Text()
    {
        std::u16string t;
        const int pieces = In.Byte() % 12;
        for (int i = 0; i < pieces; ++i) {
            switch (In.Byte() % 12) {
            case 0: t += static_cast<char16_t>(In.Word()); break;
            case 1: t += u"\r\n"; break;
            case 2: t += In.Byte() & 1 ? u'\r' : u'\n'; break;
            case 3: t += static_cast<char16_t>(0xD800 + In.Word() % 0x800); break;  // a lone surrogate half
            case 4: t += u"\U0001F529"; break;                                      // an emoji, two units
            case 5: {
                const char16_t unit = static_cast<char16_t>(In.Word());
                const size_t budget = 2 * static_cast<size_t>(Box().MaxLength()) + 2;
                const size_t n = std::min<size_t>(In.Word() + 1, budget - std::min(FRepeated, budget));
                FRepeated += n;
                t.append(n, unit);
                break;
            }
            case 6: {
                const TStrings& items = Box().Items();
                if (items.Count() > 0) t += items[In.Byte() % items.Count()].view();
                break;
            }
            case 7: t += u"\u3000"; break;  // ideographic space
            case 8: t += u"\u0301"; break;  // combining acute accent
            case 9: t += static_cast<char16_t>(u'0' + In.Byte() % 10); break;
            case 10: t += In.Byte() & 1 ? u"M" : u"m"; break;
            default: t += In.Byte() & 1 ? u"×" : u"."; break;
            }
        }
        return UnicodeString(std::move(t));
    }

    TRadioButton* FocusedRadio()
    {
        if (auto* r = dynamic_cast<TRadioButton*>(form->ActiveControl())) return r;
        TRadioButton* r = form->rbtnBolt->Checked() ? form->rbtnBolt : form->rbtnNut;
        form->UserFocusChanged(r);
        return r;
    }

    TLabeledEdit* Edit(std::uint8_t which)
    {
        TLabeledEdit* edits[] = {form->leditM, form->leditD, form->leditH};
        return edits[which % 3];
    }

    // One step; false once the window has been closed.
    bool Step()
    {
        switch (In.Byte() % 22) {
        case 0: {
            const char16_t unit = static_cast<char16_t>(In.Word());
            Box().UserType(UnicodeString(std::u16string(1, unit)));
            break;
        }
        case 1: {
            // An input method may commit several characters at once; a character outside the
            // basic plane comes as a pair.
            const char16_t picks[] = {u'M', u'm', u'1', u'0', u'6', u'×', u'.', u' ', u'\u3000', u'5'};
            std::u16string chars;
            const int n = In.Byte() % 5 + 1;
            for (int i = 0; i < n; ++i) chars += picks[In.Byte() % std::size(picks)];
            Box().UserType(UnicodeString(std::move(chars)));
            break;
        }
        case 2: Box().UserType(Text()); break;
        case 3: Box().UserBackspace(); break;
        case 4: Box().UserDelete(); break;
        case 5: {
            const int start = In.SignedWord();
            const int length = In.SignedWord();
            Box().UserSelect(start, length);
            break;
        }
        case 6: Box().UserSelect(0, Box().Text().Length()); break;
        case 7: Box().UserPaste(Text()); break;
        case 8: {
            const UnicodeString text = Text();
            Box().UserEditText(text, In.SignedWord());
            break;
        }
        case 9: Box().UserChoose(static_cast<std::int8_t>(In.Byte())); break;
        case 10: Box().UserStep(In.Byte() & 1 ? 1 : -1); break;
        case 11: Box().UserHighlight(static_cast<std::int8_t>(In.Byte())); break;
        case 12: (In.Byte() & 1 ? form->rbtnNut : form->rbtnBolt)->UserClick(); break;
        case 13: FocusedRadio()->UserArrow(In.Byte() & 1 ? 1 : -1); break;
        case 14: {
            TLabeledEdit* edit = Edit(In.Byte());
            edit->UserEditText(Text());
            break;
        }
        case 16: {
            TComboBox& box = Box();
            const std::uint8_t how = In.Byte();
            if ((how & 2) && box.CanUndo()) {
                const UnicodeString text = box.Text();
                const int start = box.SelStart(), length = box.SelLength(), index = box.ItemIndex();
                box.UserUndo();
                Check();
                box.UserRedo();
                if (box.Text() != text || box.SelStart() != start || box.SelLength() != length ||
                    box.ItemIndex() != index)
                    Fail("undo and redo did not return the box to where it was", box.Text());
            } else if (how & 1) {
                box.UserUndo();
            } else {
                box.UserRedo();
            }
            break;
        }
        case 17: {
            // A key with the text it types and any modifiers.
            TKeyInput key;
            key.Key = static_cast<TKey>(In.Byte() % (static_cast<int>(TKey::Z) + 1));
            key.Shift = In.Byte() & (ssShift | ssCtrl | ssAlt | ssMeta);
            if (In.Byte() & 1) key.Text = UnicodeString(std::u16string(1, static_cast<char16_t>(In.Word())));
            Box().UserKey(key);
            break;
        }
        case 18: {
            const UnicodeString text = Text();
            const int start = In.SignedWord();
            Box().UserCommit(text, start, In.SignedWord());
            break;
        }
        case 19: Box().UserSetText(Text()); break;
        case 20: {
            // The wheel in any fraction of a notch, from the eighth of a touchpad to turns no
            // wheel makes.
            const double turns[] = {0.125, -0.125, 1, -1, 1.0 / 3, -2.5, 1e300, -1e-300};
            Box().UserWheel(turns[In.Byte() % std::size(turns)]);
            break;
        }
        case 15:
            if (In.Byte() & 1)
                form->UserActivated();  // back to the window: no second OnActivate
            else
                form->FormActivate(form);  // a further activation rebuilds the table
            break;
        default: {
            if (In.Byte() % 4 != 0) {
                // The focus moves by Tab or Shift+Tab.
                const bool forward = In.Byte() & 1;
                TWinControl* next = form->FindNextControl(form->ActiveControl(), forward);
                form->UserFocusChanged(next, TFocusReason::Tab);
                if (next == &Box() && (Box().SelStart() != 0 || Box().SelLength() != Box().Text().Length()))
                    Fail("Tab into the size box did not select its whole text", Box().Text());
                break;
            }
            form->UserClose();
            if (form->TapSizeTable || form->TapSizeCount != 0) Fail("the table outlives the window", Box().Text());
            if (!app.Terminated()) Fail("closing the window did not end the program", Box().Text());
            return false;
        }
        }
        return true;
    }

    // Every handler that writes M, D and H is checked right after it has run.
    void WatchWrites()
    {
        auto watch = [this](TNotifyEvent& event) {
            event = [this, original = event](TObject* sender) {
                if (original) original(sender);
                CheckWrittenEdits();
            };
        };
        watch(Box().OnChange);
        watch(form->rbtnBolt->OnClick);
        watch(form->rbtnNut->OnClick);
    }

    void CheckWrittenEdits()
    {
        const std::int32_t key = TapSizeKey(Box().Text());
        for (const TTapSizeEntry& row : TapSizeConstants())
            if (row.M == key && form->TapSizeTable) LastRow = row;
        const bool bolt = form->rbtnBolt->Checked();
        if (form->leditM->Text() != IntToStr(LastRow.M) ||
            form->leditD->Text() != FloatToStr(bolt ? LastRow.BoltD : LastRow.NutD) ||
            form->leditH->Text() != FloatToStr(bolt ? LastRow.BoltH : LastRow.NutH))
            Fail("M, D and H are not the row of the text's key", Box().Text());
    }

    void Check()
    {
        TComboBox& box = Box();
        const UnicodeString& text = box.Text();
        if (text.Length() > box.MaxLength()) Fail("the text is longer than the box's limit", text);
        const std::u16string_view units = text.view();
        for (size_t i = 0; i < units.size(); ++i) {
            const bool paired = IsHighSurrogate(units[i]) ? i + 1 < units.size() && IsLowSurrogate(units[i + 1])
                                : IsLowSurrogate(units[i]) ? i > 0 && IsHighSurrogate(units[i - 1])
                                                           : true;
            if (!paired) Fail("the text holds half of a surrogate pair", text);
        }
        if (box.SelStart() < 0 || box.SelLength() < 0 || box.SelStart() + box.SelLength() > text.Length())
            Fail("the selection lies outside the text", text);
        const int index = box.ItemIndex();
        if (index < -1 || index >= box.Items().Count()) Fail("the chosen entry is out of range", text);
        if (index >= 0 && LowerCase(box.Items()[index]) != LowerCase(text)) Fail("the chosen entry is not the text", text);
        if (index < 0 && box.Items().IndexOf(text) >= 0) Fail("the text is an entry, but none is chosen", text);

        const bool bolt = form->rbtnBolt->Checked();
        if (bolt == form->rbtnNut->Checked()) Fail("not exactly one kind is checked", text);
        if (form->Image1->Visible() != bolt || form->Image2->Visible() == bolt)
            Fail("the drawing shown is not the checked kind's", text);
        if (form->leditD->EditLabel().Caption != (bolt ? UnicodeString(u"ボルト頭直径 \uFF24") : UnicodeString(u"ナット幅 \uFF24")))
            Fail("the D label is not the checked kind's", text);
        if (!boxes.empty()) Fail("an error box appeared", boxes.front().Text);
    }

    TReader& In;
    size_t FRepeated = 0;
    TTapSizeEntry LastRow{};
    std::vector<TShownBox> boxes;
    TApplication app{u"/usr/bin/NejiKikaku"};
    TQuorvel_Form1* form = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    TReader in(data, size);
    TSequence sequence(in);
    sequence.Run();
    return 0;
}
