/*
 * Reads a window layout text of nested "object name: class ... end" blocks into a form. TLexer
 * turns the text into tokens with their line numbers, and TReader walks them recursively. For each
 * child it creates the component through TClassRegistry, binds it to the form's field and hands
 * each property value to a setter found by walking the class's parents. Every component stays
 * marked as loading until the whole text is read. Loaded runs only after a complete read, and the
 * first error ends the read with an Exception naming its line.
 */
#include "ui/LayoutReader.h"

#include "ui/PeerKinds.h"

#include "base/Exception.h"
#include "base/Resources.h"
#include "picture/JPEGImage.h"
#include "ui/ComboBox.h"
#include "ui/Image.h"
#include "ui/LabeledEdit.h"
#include "ui/Panel.h"
#include "ui/RadioButton.h"
#include "ui/RadioGroup.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------
// Values and errors

struct TValue {
    // A parsed property value; only the member that the kind names is filled.
    enum class Kind { Integer, String, Ident, Set, List } kind = Kind::Integer;
    long long integer = 0;
    UnicodeString string;
    std::string ident;
    std::vector<std::string> set;
    std::vector<UnicodeString> list;
    std::string word;  // the value as written, for messages
};

[[noreturn]] void Fail(int line, const std::string& what, const std::string& word)
{
    throw Exception(UnicodeString::FromUtf8("Error in the window layout, line " + std::to_string(line) +
                                            ": " + what + " \"" + word + "\""));
}

// Thrown by the typed parsers; the reader adds the line.
struct TBadValue {
    // Caught only in ReadBody, which turns it into a Fail with the property's line.
    std::string what;
};

// The integer arrives as long long; outside int's range it is refused like a value of any other
// kind.
int AsInt(const TValue& v)
{
    if (v.kind != TValue::Kind::Integer || v.integer < std::numeric_limits<int>::min() ||
        v.integer > std::numeric_limits<int>::max())
        throw TBadValue{"not an integer value"};
    return static_cast<int>(v.integer);
}

bool AsBool(const TValue& v)
{
    if (v.kind == TValue::Kind::Ident && v.ident == "True") return true;
    if (v.kind == TValue::Kind::Ident && v.ident == "False") return false;
    throw TBadValue{"not True or False"};
}

const UnicodeString& AsString(const TValue& v)
{
    if (v.kind != TValue::Kind::String) throw TBadValue{"not a quoted string"};
    return v.string;
}

template <class E>
E AsEnum(const TValue& v, const std::map<std::string, E, std::less<>>& names)
{
    // A value of another kind and an identifier missing from names throw the same error.
    if (v.kind == TValue::Kind::Ident)
        if (const auto it = names.find(v.ident); it != names.end()) return it->second;
    throw TBadValue{"unknown value"};
}

TColor AsColor(const TValue& v)
{
    static const std::map<std::string, TColor, std::less<>> names = {
        {"clBlack", clBlack},         {"clWhite", clWhite},     {"clWindowText", clWindowText},
        {"clWindow", clWindow},       {"clBtnFace", clBtnFace}, {"clBtnText", clBtnText},
        {"clDefault", clDefault},
    };
    // An integer from 0 to 0xFFFFFF is taken as the colour itself; any other integer falls through
    // to AsEnum and is refused.
    if (v.kind == TValue::Kind::Integer && v.integer >= 0 && v.integer <= 0xFFFFFF)
        return static_cast<TColor>(v.integer);
    return AsEnum(v, names);
}

// ---------------------------------------------------------------------------------------
// The class registry

struct TContext {
    // Carries the form so that event setters can look up its methods.
    TForm& form;
};

using TSetter = std::function<void(TComponent&, const TValue&, TContext&)>;

struct TClassInfo {
    std::string name;
    // Searched by FindProperty when the class has no property of that name itself.
    const TClassInfo* parent = nullptr;
    std::function<std::unique_ptr<TComponent>()> create;  // empty for abstract classes
    std::map<std::string, TSetter, std::less<>> properties;

    const TSetter* FindProperty(std::string_view property) const
    {
        // Nearest class first, so a class's own property hides a parent's property of the same
        // name.
        for (const TClassInfo* c = this; c; c = c->parent)
            if (const auto it = c->properties.find(property); it != c->properties.end()) return &it->second;
        return nullptr;
    }
};

class TClassRegistry {
public:
    static const TClassRegistry& Instance()
    {
        // Built once, on first use, and never changed afterwards.
        static const TClassRegistry registry;
        return registry;
    }
    const TClassInfo* Find(std::string_view name) const
    {
        const auto it = FClasses.find(name);
        return it == FClasses.end() ? nullptr : &it->second;
    }

private:
    TClassRegistry();
    void RegisterControl();
    void RegisterWinControl();
    void RegisterForm();
    void RegisterPanel();
    void RegisterImage();
    void RegisterRadioGroup();
    void RegisterRadioButton();
    void RegisterComboBox();
    void RegisterLabeledEdit();

    // The classes a layout may create are the kinds every backend has a peer for; the bases
    // (TControl, TWinControl, TForm) are registered for their properties only.
    template <class T>
    TClassInfo& Register(const std::string& name, const std::string& parent, bool creatable = true)
    {
        // Compile-time check: registering a creatable class that no backend has a peer for fails
        // to build.
        static_assert(kIsPeerKind<T> || std::is_same_v<T, TControl> || std::is_same_v<T, TWinControl> ||
                          std::is_same_v<T, TForm>,
                      "a class the layout creates needs a peer in every backend: list it in TPeerKinds");
        // std::map keeps its nodes in place, so the parent pointers taken below stay valid as more
        // classes are added.
        TClassInfo& info = FClasses[name];
        info.name = name;
        // at throws when the parent is not registered yet, hence the order in the constructor.
        info.parent = parent.empty() ? nullptr : &FClasses.at(parent);
        // Without create, ReadChild refuses the class, so a layout cannot create the bases.
        if (creatable)
            info.create = [] { return std::unique_ptr<TComponent>(std::make_unique<T>()); };
        return info;
    }

    // A property of class T set from a typed value.
    template <class T, class F>
    static TSetter Prop(F f)
    {
        // The cast holds because a setter is only found through the info of the component's own
        // class or its bases.
        return [f](TComponent& c, const TValue& v, TContext&) { f(static_cast<T&>(c), v); };
    }
    // An event property: the value names one of the form's methods of the event's kind.
    template <class T, class E>
    static TSetter Event(E T::*member)
    {
        return [member](TComponent& c, const TValue& v, TContext& ctx) {
            // The value must be a bare name, then one of the form's methods, then of the member's
            // own event type; each step has its own message.
            if (v.kind != TValue::Kind::Ident) throw TBadValue{"not a method name"};
            const TForm::TMethod* m = ctx.form.FindMethod(v.ident);
            if (!m) throw TBadValue{"unknown method"};
            const auto* method = std::get_if<E>(m);
            if (!method) throw TBadValue{"method of the wrong kind"};
            static_cast<T&>(c).*member = *method;
        };
    }

    std::map<std::string, TClassInfo, std::less<>> FClasses;
};

template <class T>
void SetFontField(T& c, const std::function<void(TFont&)>& change)
{
    // Reads the whole font, changes one field and writes the font back, so each Font.* property
    // keeps the fields set before it.
    TFont f = c.Font();
    change(f);
    c.SetFont(f);
}

TClassRegistry::TClassRegistry()
{
    // Parents before their children, so that a class finds its parent's properties.
    RegisterControl();
    RegisterWinControl();
    RegisterForm();
    RegisterPanel();
    RegisterImage();
    RegisterRadioGroup();
    RegisterRadioButton();
    RegisterComboBox();
    RegisterLabeledEdit();
}

// TControl: geometry, visibility, caption, colour and font.
void TClassRegistry::RegisterControl()
{
    // Not creatable; only its properties are inherited.
    auto& control = Register<TControl>("TControl", "", false);
    control.properties = {
        {"Left", Prop<TControl>([](TControl& c, const TValue& v) { c.SetLeft(AsInt(v)); })},
        {"Top", Prop<TControl>([](TControl& c, const TValue& v) { c.SetTop(AsInt(v)); })},
        {"Width", Prop<TControl>([](TControl& c, const TValue& v) { c.SetWidth(AsInt(v)); })},
        {"Height", Prop<TControl>([](TControl& c, const TValue& v) { c.SetHeight(AsInt(v)); })},
        {"Visible", Prop<TControl>([](TControl& c, const TValue& v) { c.SetVisible(AsBool(v)); })},
        {"Caption", Prop<TControl>([](TControl& c, const TValue& v) { c.SetCaption(AsString(v)); })},
        {"Hint", Prop<TControl>([](TControl& c, const TValue& v) { c.SetHint(AsString(v)); })},
        {"Color", Prop<TControl>([](TControl& c, const TValue& v) { c.SetColor(AsColor(v)); })},
        {"ParentFont", Prop<TControl>([](TControl& c, const TValue& v) { c.SetParentFont(AsBool(v)); })},
        {"Font.Name", Prop<TControl>([](TControl& c, const TValue& v) {
             const UnicodeString name = AsString(v);
             SetFontField(c, [&](TFont& f) { f.Name = name; });
         })},
        {"Font.Height", Prop<TControl>([](TControl& c, const TValue& v) {
             const int h = AsInt(v);
             SetFontField(c, [&](TFont& f) { f.Height = h; });
         })},
        {"Font.Color", Prop<TControl>([](TControl& c, const TValue& v) {
             const TColor color = AsColor(v);
             SetFontField(c, [&](TFont& f) { f.Color = color; });
         })},
        {"Font.Charset", Prop<TControl>([](TControl& c, const TValue& v) {
             static const std::map<std::string, std::uint8_t, std::less<>> names = {
                 {"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", kDefaultCharset}, {"SHIFTJIS_CHARSET", 128}};
             // An unknown charset name throws TBadValue before the font is touched.
             const std::uint8_t cs = AsEnum(v, names);
             SetFontField(c, [&](TFont& f) { f.Charset = cs; });
         })},
        {"Font.Style", Prop<TControl>([](TControl& c, const TValue& v) {
             static const std::map<std::string, TFontStyle, std::less<>> names = {
                 {"fsBold", TFontStyle::fsBold}, {"fsItalic", TFontStyle::fsItalic},
                 {"fsUnderline", TFontStyle::fsUnderline}, {"fsStrikeOut", TFontStyle::fsStrikeOut}};
             // The set's names are wrapped one by one as identifiers so that AsEnum can check
             // them. The flags are OR-ed together, and an empty set clears every style.
             if (v.kind != TValue::Kind::Set) throw TBadValue{"not a set"};
             TFontStyles styles = 0;
             for (const std::string& name : v.set) {
                 TValue item;
                 item.kind = TValue::Kind::Ident;
                 item.ident = name;
                 styles |= static_cast<TFontStyles>(AsEnum(item, names));
             }
             SetFontField(c, [&](TFont& f) { f.Style = styles; });
         })},
    };
}

// TWinControl: tab order and tab stop.
void TClassRegistry::RegisterWinControl()
{
    auto& win = Register<TWinControl>("TWinControl", "TControl", false);
    win.properties = {
        {"TabOrder", Prop<TWinControl>([](TWinControl& c, const TValue& v) { c.SetTabOrder(AsInt(v)); })},
        {"TabStop", Prop<TWinControl>([](TWinControl& c, const TValue& v) { c.SetTabStop(AsBool(v)); })},
    };
}

// TForm: client size, the design-time values, placement and its events.
void TClassRegistry::RegisterForm()
{
    auto& form = Register<TForm>("TForm", "TWinControl", false);
    form.properties = {
        {"ClientWidth", Prop<TForm>([](TForm& c, const TValue& v) { c.SetClientWidth(AsInt(v)); })},
        {"ClientHeight", Prop<TForm>([](TForm& c, const TValue& v) { c.SetClientHeight(AsInt(v)); })},
        {"Scaled", Prop<TForm>([](TForm& c, const TValue& v) { c.SetScaled(AsBool(v)); })},
        {"PixelsPerInch", Prop<TForm>([](TForm& c, const TValue& v) { c.SetPixelsPerInch(AsInt(v)); })},
        {"TextHeight", Prop<TForm>([](TForm& c, const TValue& v) { c.SetTextHeight(AsInt(v)); })},
        {"OldCreateOrder", Prop<TForm>([](TForm& c, const TValue& v) { c.SetOldCreateOrder(AsBool(v)); })},
        {"Position", Prop<TForm>([](TForm& c, const TValue& v) {
             static const std::map<std::string, TPosition, std::less<>> names = {
                 {"poDesigned", TPosition::poDesigned},
                 {"poDefaultPosOnly", TPosition::poDefaultPosOnly},
                 {"poScreenCenter", TPosition::poScreenCenter}};
             c.SetPosition(AsEnum(v, names));
         })},
        {"OnActivate", Event<TForm>(&TForm::OnActivate)},
        {"OnClose", Event<TForm>(&TForm::OnClose)},
    };
}

// TPanel: its bevels.
void TClassRegistry::RegisterPanel()
{
    auto& panel = Register<TPanel>("TPanel", "TWinControl");
    // Static, so the capture-less lambdas below can use it.
    static const std::map<std::string, TBevelCut, std::less<>> bevels = {
        {"bvNone", TBevelCut::bvNone}, {"bvLowered", TBevelCut::bvLowered},
        {"bvRaised", TBevelCut::bvRaised}, {"bvSpace", TBevelCut::bvSpace}};
    panel.properties = {
        {"BevelOuter", Prop<TPanel>([](TPanel& c, const TValue& v) { c.SetBevelOuter(AsEnum(v, bevels)); })},
        {"BevelInner", Prop<TPanel>([](TPanel& c, const TValue& v) { c.SetBevelInner(AsEnum(v, bevels)); })},
        {"BevelWidth", Prop<TPanel>([](TPanel& c, const TValue& v) { c.SetBevelWidth(AsInt(v)); })},
    };
}

// TImage: its size and its picture, a resource of the program.
void TClassRegistry::RegisterImage()
{
    auto& image = Register<TImage>("TImage", "TControl");
    image.properties = {
        {"AutoSize", Prop<TImage>([](TImage& c, const TValue& v) { c.SetAutoSize(AsBool(v)); })},
        {"Picture.Resource", Prop<TImage>([](TImage& c, const TValue& v) {
             const std::string name = AsString(v).ToUtf8();
             auto picture = std::make_shared<TJPEGImage>();
             picture->LoadFromLastingBytes(ResourceOrThrow(name));  // compiled in: read where they are
             // DoubleSizePicture's Exception for a drawing that is not twice the size reaches
             // ReadBody's Exception handler, which reports it with this property's line.
             auto doubleSize = DoubleSizePicture(name, *picture);
             c.SetPicture(std::move(picture), std::move(doubleSize));
         })},
    };
}

// TRadioGroup: nothing of its own.
void TClassRegistry::RegisterRadioGroup()
{
    // Registered for creation only; its properties are TWinControl's.
    Register<TRadioGroup>("TRadioGroup", "TWinControl");
}

// TRadioButton: its check and click.
void TClassRegistry::RegisterRadioButton()
{
    auto& radio = Register<TRadioButton>("TRadioButton", "TWinControl");
    radio.properties = {
        {"Checked", Prop<TRadioButton>([](TRadioButton& c, const TValue& v) { c.SetChecked(AsBool(v)); })},
        {"OnClick", Event<TRadioButton>(&TRadioButton::OnClick)},
    };
}

// TComboBox: text, entries, list and completion, its change event.
void TClassRegistry::RegisterComboBox()
{
    auto& combo = Register<TComboBox>("TComboBox", "TWinControl");
    combo.properties = {
        {"Text", Prop<TComboBox>([](TComboBox& c, const TValue& v) { c.SetText(AsString(v)); })},
        {"ItemIndex", Prop<TComboBox>([](TComboBox& c, const TValue& v) {
             const int index = AsInt(v);
             // -1 means no entry. Any other index must exist, so Items.Strings has to come earlier
             // in the layout.
             if (index < -1 || index >= c.Items().Count()) throw TBadValue{"no such entry (Items come first)"};
             c.SetItemIndex(index);
         })},
        {"DropDownCount", Prop<TComboBox>([](TComboBox& c, const TValue& v) { c.SetDropDownCount(AsInt(v)); })},
        {"AutoComplete", Prop<TComboBox>([](TComboBox& c, const TValue& v) { c.SetAutoComplete(AsBool(v)); })},
        {"Items.Strings", Prop<TComboBox>([](TComboBox& c, const TValue& v) {
             if (v.kind != TValue::Kind::List) throw TBadValue{"not a list of strings"};
             TStrings items;
             for (const UnicodeString& s : v.list) items.Add(s);
             // Keep the text as it stands: loading the entries chooses none of them.
             const UnicodeString text = c.Text();
             c.SetItems(std::move(items));
             c.SetText(text);
         })},
        {"OnChange", Event<TComboBox>(&TComboBox::OnChange)},
    };
}

// TLabeledEdit: text and label.
void TClassRegistry::RegisterLabeledEdit()
{
    auto& edit = Register<TLabeledEdit>("TLabeledEdit", "TWinControl");
    edit.properties = {
        {"Text", Prop<TLabeledEdit>([](TLabeledEdit& c, const TValue& v) { c.SetText(AsString(v)); })},
        {"EditLabel.Caption",
         Prop<TLabeledEdit>([](TLabeledEdit& c, const TValue& v) { c.SetLabelCaption(AsString(v)); })},
        {"LabelSpacing", Prop<TLabeledEdit>([](TLabeledEdit& c, const TValue& v) { c.SetLabelSpacing(AsInt(v)); })},
    };
}

// ---------------------------------------------------------------------------------------
// Tokens

struct TToken {
    // End is also the kind Next returns past the last character.
    enum class Kind { End, Ident, Integer, String, Symbol } kind = Kind::End;
    std::string text;     // identifier, symbol or the integer as written
    UnicodeString string; // a string's value
    long long integer = 0;
    // The line the token starts on, used in every message about it.
    int line = 1;
};

class TLexer {
public:
    explicit TLexer(std::string_view text) : FText(text) {}

    // Returns one token per call, skipping blanks and comments first.
    TToken Next()
    {
        SkipBlanks();
        TToken t;
        t.line = FLine;
        // At the end of the text the token stays End, with no text of its own.
        if (FPos >= FText.size()) return t;
        const char c = FText[FPos];
        if (IsIdentStart(c)) {
            const size_t start = FPos;
            // Dots belong to identifiers, so Font.Name or Picture.Resource arrive as one token.
            while (FPos < FText.size() && (IsIdentStart(FText[FPos]) || IsDigit(FText[FPos]) || FText[FPos] == '.'))
                ++FPos;
            t.kind = TToken::Kind::Ident;
            t.text = std::string(FText.substr(start, FPos - start));
            return t;
        }
        // A minus counts only directly before a digit, so "- 5" fails as an unexpected character.
        if (IsDigit(c) || (c == '-' && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1]))) {
            const size_t start = FPos;
            ++FPos;
            while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
            t.kind = TToken::Kind::Integer;
            t.text = std::string(FText.substr(start, FPos - start));
            long long value = 0;
            const bool negative = t.text[0] == '-';
            for (size_t i = negative ? 1 : 0; i < t.text.size(); ++i) {
                // Checked before each digit is added, so value * 10 + 9 can never pass long long's
                // maximum; a longer number fails as too large.
                if (value > (std::numeric_limits<long long>::max() - 9) / 10) Fail(t.line, "number too large", t.text);
                value = value * 10 + (t.text[i] - '0');
            }
            // The digits are summed as a positive magnitude and negated at the end.
            t.integer = negative ? -value : value;
            return t;
        }
        if (c == '\'') return ReadString(t);
        // These are the only symbols of the language; anything else here is an unexpected
        // character.
        if (std::string_view("=:()[],").find(c) != std::string_view::npos) {
            ++FPos;
            t.kind = TToken::Kind::Symbol;
            t.text = std::string(1, c);
            return t;
        }
        Fail(FLine, "unexpected character", std::string(1, c));
    }

private:
    static bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    void SkipBlanks()
    {
        // Skips spaces, tabs, carriage returns and // comments up to their newline, which the next
        // pass counts.
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (c == '\n') {
                ++FLine;
                ++FPos;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++FPos;
            } else if (c == '/' && FPos + 1 < FText.size() && FText[FPos + 1] == '/') {
                while (FPos < FText.size() && FText[FPos] != '\n') ++FPos;
            } else {
                break;
            }
        }
    }

    // Called with the opening quote at FPos; leaves FPos after the closing quote.
    TToken ReadString(TToken& t)
    {
        std::string bytes;
        ++FPos;
        for (;;) {
            // A string must close on its own line; the message shows what was read of it.
            if (FPos >= FText.size() || FText[FPos] == '\n') Fail(t.line, "unterminated string", "'" + bytes);
            const char c = FText[FPos++];
            if (c == '\'') {
                // Two quotes in a row stand for one quote inside the string: 'it''s' reads as
                // it's.
                if (FPos < FText.size() && FText[FPos] == '\'') {
                    bytes.push_back('\'');
                    ++FPos;
                    continue;
                }
                break;
            }
            bytes.push_back(c);
        }
        t.kind = TToken::Kind::String;
        // The text keeps the quotes for messages; the value is the bytes read as UTF-8.
        t.text = "'" + bytes + "'";
        t.string = UnicodeString::FromUtf8(bytes);
        return t;
    }

    std::string_view FText;
    size_t FPos = 0;
    int FLine = 1;
};

// ---------------------------------------------------------------------------------------
// The reader

class TReader {
public:
    // Reads the first token at once, so a bad first character already throws here.
    TReader(TForm& form, std::string_view text) : FForm(form), FLexer(text) { Advance(); }

    void Read()
    {
        // The head must be object name: class, and the class must be the form's own.
        const TToken head = Expect("object");
        (void)head;
        const TToken name = ExpectIdent();
        ExpectSymbol(":");
        const TToken cls = ExpectIdent();
        if (cls.text != FForm.ClassName()) Fail(cls.line, "the layout is not the one of this form", cls.text);
        // A form that already has a name accepts only a layout of that name; otherwise it takes
        // the layout's name.
        if (!FForm.Name().IsEmpty() && FForm.Name() != UnicodeString::FromUtf8(name.text))
            Fail(name.line, "the layout is not the one of this form", name.text);
        FForm.SetName(UnicodeString::FromUtf8(name.text));

        // The constructor always registers TForm, so this lookup cannot come back empty.
        const TClassInfo* formClass = TClassRegistry::Instance().Find("TForm");
        FForm.SetLoading(true);
        try {
            ReadBody(FForm, *formClass);
            // Anything after the form's end is refused.
            if (FToken.kind != TToken::Kind::End) Fail(FToken.line, "text after the end of the form", FToken.text);
        } catch (...) {
            // On any error the loading flags are still cleared, on the form and on every child
            // created so far, before the error goes on. Loaded is not called.
            FinishLoading();
            throw;
        }
        FinishLoading();
        // Runs only after every flag is cleared: the form first, then the children in the order
        // the text created them.
        FForm.Loaded();
        for (TComponent* c : FCreated) c->Loaded();
    }

private:
    void FinishLoading()
    {
        FForm.SetLoading(false);
        for (TComponent* c : FCreated) c->SetLoading(false);
    }

    // Properties and children up to the matching "end".
    void ReadBody(TComponent& component, const TClassInfo& info)
    {
        TContext ctx{FForm};
        for (;;) {
            // The text ran out before this body's end.
            if (FToken.kind == TToken::Kind::End) Fail(FToken.line, "missing", "end");
            if (FToken.kind != TToken::Kind::Ident) Fail(FToken.line, "expected a property name, found", FToken.text);
            // end and object are identifiers too, so they are told apart from property names by
            // their text.
            if (FToken.text == "end") {
                Advance();
                return;
            }
            if (FToken.text == "object") {
                ReadChild(component);
                continue;
            }
            // Copied because Advance overwrites FToken.
            const TToken property = FToken;
            Advance();
            ExpectSymbol("=");
            // The value is read before the property is looked up, so a malformed value is reported
            // even for an unknown property.
            const TValue value = ReadValue();
            const TSetter* setter = info.FindProperty(property.text);
            if (!setter) Fail(property.line, "unknown property", property.text);
            try {
                (*setter)(component, value, ctx);
            } catch (const TBadValue& bad) {
                Fail(property.line, bad.what + " for " + property.text + ":", value.word);
            } catch (const Exception& e) {
                // A resource the value names could not be used (a missing or broken picture).
                Fail(property.line, e.Message().ToUtf8() + " -", value.word);
            }
        }
    }

    void ReadChild(TComponent& parent)
    {
        // Nesting far beyond any real window would otherwise exhaust the stack.
        constexpr int kMaxDepth = 64;
        // The 65th nested object fails. The counter goes up before the check, and TLeave puts it
        // back on every exit, a throw included.
        if (++FDepth > kMaxDepth) Fail(FToken.line, "controls nested too deeply at", FToken.text);
        struct TLeave {
            int& depth;
            ~TLeave() { --depth; }
        } leave{FDepth};
        Advance();  // "object"
        const TToken name = ExpectIdent();
        ExpectSymbol(":");
        const TToken cls = ExpectIdent();
        const TClassInfo* info = TClassRegistry::Instance().Find(cls.text);
        // An unregistered class and a base registered without create are refused alike.
        if (!info || !info->create) Fail(cls.line, "unknown class", cls.text);
        const UnicodeString uname = UnicodeString::FromUtf8(name.text);
        // Checked against the form before the new component is made.
        if (FForm.FindComponent(uname)) Fail(name.line, "a component of this name exists already:", name.text);

        // The form is given the new component; the reader keeps only the raw pointer.
        TComponent* child = FForm.Adopt(info->create());
        child->SetName(uname);
        child->SetLoading(true);
        // Recorded at once, before the checks below can fail, so FinishLoading still clears its
        // loading flag.
        FCreated.push_back(child);
        // Only controls get a parent, and only a TWinControl can be one: a control inside a TImage
        // block is refused.
        if (auto* control = dynamic_cast<TControl*>(child)) {
            auto* container = dynamic_cast<TWinControl*>(&parent);
            if (!container) Fail(name.line, "a control cannot lie on", parent.Name().ToUtf8());
            control->SetParent(container);
        }
        try {
            // BindField's Exception is turned into a message naming the field and the class.
            FForm.BindField(name.text, child);
        } catch (const Exception&) {
            Fail(cls.line, "the form's field " + name.text + " does not hold the class", cls.text);
        }
        // Properties and grandchildren are read only after the child has its name, parent and
        // field.
        ReadBody(*child, *info);
    }

    TValue ReadValue()
    {
        TValue v;
        // Kept as written, for messages; for a string this includes its quotes.
        v.word = FToken.text;
        switch (FToken.kind) {
        case TToken::Kind::Integer:
            v.kind = TValue::Kind::Integer;
            v.integer = FToken.integer;
            Advance();
            return v;
        case TToken::Kind::String:
            v.kind = TValue::Kind::String;
            v.string = FToken.string;
            Advance();
            return v;
        case TToken::Kind::Ident:
            // end or object right after = means the value was left out.
            if (FToken.text == "end" || FToken.text == "object") Fail(FToken.line, "missing value before", FToken.text);
            v.kind = TValue::Kind::Ident;
            v.ident = FToken.text;
            Advance();
            return v;
        case TToken::Kind::Symbol:
            if (FToken.text == "[") return ReadSet(v);
            if (FToken.text == "(") return ReadList(v);
            break;
        case TToken::Kind::End:
            break;
        }
        // Reached for a symbol other than [ or ( and for the end of the text.
        Fail(FToken.line, "expected a value, found", FToken.kind == TToken::Kind::End ? "end of text" : FToken.text);
    }

    TValue ReadSet(TValue& v)
    {
        v.kind = TValue::Kind::Set;
        Advance();
        // [] is an empty set.
        if (IsSymbol("]")) {
            Advance();
            return v;
        }
        for (;;) {
            // Only identifiers may stand in a set, and a comma must separate them. So [a,] fails
            // at the closing bracket, where a name is expected.
            v.set.push_back(ExpectIdent().text);
            if (IsSymbol("]")) {
                Advance();
                return v;
            }
            ExpectSymbol(",");
        }
    }

    TValue ReadList(TValue& v)
    {
        v.kind = TValue::Kind::List;
        Advance();
        // Strings follow each other without commas, up to the closing parenthesis. A comma or the
        // end of the text fails, and () gives an empty list.
        while (!IsSymbol(")")) {
            if (FToken.kind != TToken::Kind::String)
                Fail(FToken.line, "expected a quoted string in the list, found",
                     FToken.kind == TToken::Kind::End ? "end of text" : FToken.text);
            v.list.push_back(FToken.string);
            Advance();
        }
        Advance();
        return v;
    }

    bool IsSymbol(const char* s) const { return FToken.kind == TToken::Kind::Symbol && FToken.text == s; }

    TToken Expect(const char* word)
    {
        // At the end of the text the message says end of text, as the End token has no text to
        // show.
        if (FToken.kind != TToken::Kind::Ident || FToken.text != word)
            Fail(FToken.line, std::string("expected \"") + word + "\", found",
                 FToken.kind == TToken::Kind::End ? "end of text" : FToken.text);
        TToken t = FToken;
        Advance();
        return t;
    }
    TToken ExpectIdent()
    {
        if (FToken.kind != TToken::Kind::Ident)
            Fail(FToken.line, "expected a name, found", FToken.kind == TToken::Kind::End ? "end of text" : FToken.text);
        TToken t = FToken;
        Advance();
        return t;
    }
    void ExpectSymbol(const char* s)
    {
        if (!IsSymbol(s))
            Fail(FToken.line, std::string("expected \"") + s + "\", found",
                 FToken.kind == TToken::Kind::End ? "end of text" : FToken.text);
        Advance();
    }
    // Every step of the reader goes through here, and the lexer may throw from it.
    void Advance() { FToken = FLexer.Next(); }

    TForm& FForm;
    TLexer FLexer;
    TToken FToken;
    std::vector<TComponent*> FCreated;
    int FDepth = 0;
};

}  // namespace

// Inserts @2x before the last dot of name and returns nullptr when no such resource is found.
// Throws Exception unless the drawing is exactly twice the picture's width and height.
std::shared_ptr<const TGraphic> DoubleSizePicture(const std::string& name, const TGraphic& picture)
{
    const size_t dot = name.rfind('.');
    const std::string doubleName = dot == std::string::npos ? name + "@2x" : name.substr(0, dot) + "@2x" + name.substr(dot);
    const auto bytes = LookupResource(doubleName);
    if (bytes.empty()) return nullptr;
    auto doubleSize = std::make_shared<TJPEGImage>();
    doubleSize->LoadFromLastingBytes(bytes);
    if (doubleSize->Width() != 2 * picture.Width() || doubleSize->Height() != 2 * picture.Height())
        throw Exception(UnicodeString::FromUtf8(doubleName + " is not twice the size of the picture"));
    return doubleSize;
}

// One reader per call; the first error ends the read with an Exception.
void ReadLayout(TForm& form, std::string_view text) { TReader(form, text).Read(); }
