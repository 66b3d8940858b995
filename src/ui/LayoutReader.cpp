#include "ui/LayoutReader.h"

#include "base/Exception.h"
#include "ui/LayoutClass.h"
#include "ui/PeerKinds.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(int line, const std::string& what, const std::string& word)
{
    throw Exception(UnicodeString::FromUtf8("Error in the window layout, line " + std::to_string(line) +
                                            ": " + what + " \"" + word + "\""));
}

// ---------------------------------------------------------------------------------------
// The classes a layout may create: the kinds every backend has a peer for, each by the name
// it gives itself and with the properties it defines. The form itself has TForm's.

struct TClassInfo {
    std::function<std::unique_ptr<TComponent>()> create;
    TLayoutProperties properties;
};

template <class... Kinds>
std::map<std::string, TClassInfo, std::less<>> ClassesOf(TPeerKindList<Kinds...>)
{
    std::map<std::string, TClassInfo, std::less<>> classes;
    const auto add = [&]<class T>(T*) {
        TClassInfo& info = classes[T::LayoutName];
        info.create = [] { return std::unique_ptr<TComponent>(std::make_unique<T>()); };
        T::DefineProperties(info.properties);
    };
    (add(static_cast<Kinds*>(nullptr)), ...);
    return classes;
}

const TClassInfo* FindClass(std::string_view name)
{
    static const auto classes = ClassesOf(TPeerKinds{});
    const auto it = classes.find(name);
    return it == classes.end() ? nullptr : &it->second;
}

const TLayoutProperties& FormProperties()
{
    static const TLayoutProperties properties = [] {
        TLayoutProperties p;
        TForm::DefineProperties(p);
        return p;
    }();
    return properties;
}

// ---------------------------------------------------------------------------------------
// Tokens

struct TToken {
    enum class Kind { End, Ident, Integer, String, Symbol } kind = Kind::End;
    std::string text;     // identifier, symbol or the integer as written
    UnicodeString string; // a string's value
    long long integer = 0;
    int line = 1;
};

class TLexer {
public:
    explicit TLexer(std::string_view text) : FText(text) {}

    TToken Next()
    {
        SkipBlanks();
        TToken t;
        t.line = FLine;
        if (FPos >= FText.size()) return t;
        const char c = FText[FPos];
        if (IsIdentStart(c)) {
            const size_t start = FPos;
            while (FPos < FText.size() && (IsIdentStart(FText[FPos]) || IsDigit(FText[FPos]) || FText[FPos] == '.'))
                ++FPos;
            t.kind = TToken::Kind::Ident;
            t.text = std::string(FText.substr(start, FPos - start));
            return t;
        }
        if (IsDigit(c) || (c == '-' && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1]))) {
            const size_t start = FPos;
            ++FPos;
            while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
            t.kind = TToken::Kind::Integer;
            t.text = std::string(FText.substr(start, FPos - start));
            long long value = 0;
            const bool negative = t.text[0] == '-';
            for (size_t i = negative ? 1 : 0; i < t.text.size(); ++i) {
                if (value > (std::numeric_limits<long long>::max() - 9) / 10) Fail(t.line, "number too large", t.text);
                value = value * 10 + (t.text[i] - '0');
            }
            t.integer = negative ? -value : value;
            return t;
        }
        if (c == '\'') return ReadString(t);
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

    TToken ReadString(TToken& t)
    {
        std::string bytes;
        ++FPos;
        for (;;) {
            if (FPos >= FText.size() || FText[FPos] == '\n') Fail(t.line, "unterminated string", "'" + bytes);
            const char c = FText[FPos++];
            if (c == '\'') {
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
    TReader(TForm& form, std::string_view text) : FForm(form), FLexer(text) { Advance(); }

    void Read()
    {
        const TToken head = Expect("object");
        (void)head;
        const TToken name = ExpectIdent();
        ExpectSymbol(":");
        const TToken cls = ExpectIdent();
        if (cls.text != FForm.ClassName()) Fail(cls.line, "the layout is not the one of this form", cls.text);
        if (!FForm.Name().IsEmpty() && FForm.Name() != UnicodeString::FromUtf8(name.text))
            Fail(name.line, "the layout is not the one of this form", name.text);
        FForm.SetName(UnicodeString::FromUtf8(name.text));

        FForm.SetLoading(true);
        try {
            ReadBody(FForm, FormProperties());
            if (FToken.kind != TToken::Kind::End) Fail(FToken.line, "text after the end of the form", FToken.text);
        } catch (...) {
            FinishLoading();
            throw;
        }
        FinishLoading();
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
    void ReadBody(TComponent& component, const TLayoutProperties& properties)
    {
        for (;;) {
            if (FToken.kind == TToken::Kind::End) Fail(FToken.line, "missing", "end");
            if (FToken.kind != TToken::Kind::Ident) Fail(FToken.line, "expected a property name, found", FToken.text);
            if (FToken.text == "end") {
                Advance();
                return;
            }
            if (FToken.text == "object") {
                ReadChild(component);
                continue;
            }
            const TToken property = FToken;
            Advance();
            ExpectSymbol("=");
            const TLayoutValue value = ReadValue();
            const TLayoutProperties::TSetter* setter = properties.Find(property.text);
            if (!setter) Fail(property.line, "unknown property", property.text);
            try {
                (*setter)(component, value, FForm);
            } catch (const TBadValue& bad) {
                Fail(property.line, bad.What + " for " + property.text + ":", value.Word);
            } catch (const Exception& e) {
                // A resource the value names could not be used (a missing or broken picture).
                Fail(property.line, e.Message().ToUtf8() + " -", value.Word);
            }
        }
    }

    void ReadChild(TComponent& parent)
    {
        // Nesting far beyond any real window would otherwise exhaust the stack.
        constexpr int kMaxDepth = 64;
        if (++FDepth > kMaxDepth) Fail(FToken.line, "controls nested too deeply at", FToken.text);
        struct TLeave {
            int& depth;
            ~TLeave() { --depth; }
        } leave{FDepth};
        Advance();  // "object"
        const TToken name = ExpectIdent();
        ExpectSymbol(":");
        const TToken cls = ExpectIdent();
        const TClassInfo* info = FindClass(cls.text);
        if (!info) Fail(cls.line, "unknown class", cls.text);
        const UnicodeString uname = UnicodeString::FromUtf8(name.text);
        if (FForm.FindComponent(uname)) Fail(name.line, "a component of this name exists already:", name.text);

        TComponent* child = FForm.Adopt(info->create());
        child->SetName(uname);
        child->SetLoading(true);
        FCreated.push_back(child);
        if (auto* control = dynamic_cast<TControl*>(child)) {
            auto* container = dynamic_cast<TWinControl*>(&parent);
            if (!container) Fail(name.line, "a control cannot lie on", parent.Name().ToUtf8());
            control->SetParent(container);
        }
        try {
            FForm.BindField(name.text, child);
        } catch (const Exception&) {
            Fail(cls.line, "the form's field " + name.text + " does not hold the class", cls.text);
        }
        ReadBody(*child, info->properties);
    }

    TLayoutValue ReadValue()
    {
        TLayoutValue v;
        v.Word = FToken.text;
        switch (FToken.kind) {
        case TToken::Kind::Integer:
            v.Kind = TLayoutValue::TKind::Integer;
            v.Integer = FToken.integer;
            Advance();
            return v;
        case TToken::Kind::String:
            v.Kind = TLayoutValue::TKind::String;
            v.String = FToken.string;
            Advance();
            return v;
        case TToken::Kind::Ident:
            if (FToken.text == "end" || FToken.text == "object") Fail(FToken.line, "missing value before", FToken.text);
            v.Kind = TLayoutValue::TKind::Ident;
            v.Ident = FToken.text;
            Advance();
            return v;
        case TToken::Kind::Symbol:
            if (FToken.text == "[") return ReadSet(v);
            if (FToken.text == "(") return ReadList(v);
            break;
        case TToken::Kind::End:
            break;
        }
        Fail(FToken.line, "expected a value, found", FToken.kind == TToken::Kind::End ? "end of text" : FToken.text);
    }

    TLayoutValue ReadSet(TLayoutValue& v)
    {
        v.Kind = TLayoutValue::TKind::Set;
        Advance();
        if (IsSymbol("]")) {
            Advance();
            return v;
        }
        for (;;) {
            v.Set.push_back(ExpectIdent().text);
            if (IsSymbol("]")) {
                Advance();
                return v;
            }
            ExpectSymbol(",");
        }
    }

    TLayoutValue ReadList(TLayoutValue& v)
    {
        v.Kind = TLayoutValue::TKind::List;
        Advance();
        while (!IsSymbol(")")) {
            if (FToken.kind != TToken::Kind::String)
                Fail(FToken.line, "expected a quoted string in the list, found",
                     FToken.kind == TToken::Kind::End ? "end of text" : FToken.text);
            v.List.push_back(FToken.string);
            Advance();
        }
        Advance();
        return v;
    }

    bool IsSymbol(const char* s) const { return FToken.kind == TToken::Kind::Symbol && FToken.text == s; }

    TToken Expect(const char* word)
    {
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
    void Advance() { FToken = FLexer.Next(); }

    TForm& FForm;
    TLexer FLexer;
    TToken FToken;
    std::vector<TComponent*> FCreated;
    int FDepth = 0;
};

}  // namespace

void ReadLayout(TForm& form, std::string_view text) { TReader(form, text).Read(); }
