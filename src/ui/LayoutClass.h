#pragma once
// What a class of control tells the layout reader (LayoutReader.h): the properties a layout
// may set on it, each a name and a setter that parses its value. Each class defines its own
// next to its code, in a static DefineProperties that first calls its base class's; the
// reader only looks names up. The values come as the reader read them (TLayoutValue); a
// setter takes the kind it needs through the typed readers, which refuse any other.

#include "base/Graphics.h"
#include "base/UnicodeString.h"
#include "ui/Component.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// An event method a layout can bind by name.
using TLayoutMethod = std::variant<TNotifyEvent, TCloseEvent>;

// What a setter found wrong with its value; the reader adds the line and the word.
struct TBadValue {
    std::string What;
};

// A property's value as the layout writes it.
class TLayoutValue {
public:
    enum class TKind { Integer, String, Ident, Set, List };

    TKind Kind = TKind::Integer;
    long long Integer = 0;
    UnicodeString String;
    std::string Ident;
    std::vector<std::string> Set;
    std::vector<UnicodeString> List;
    std::string Word;  // the value as written, for messages

    // The typed readers; each throws TBadValue for a value of another kind.
    int AsInt() const;
    bool AsBool() const;  // True or False
    const UnicodeString& AsString() const;
    // A text the window shows (a caption, a label, a hint, a field's first text). Every such
    // text of a layout is read here, so that a translation of the window has one place to
    // go; today it is the text as written.
    UnicodeString AsCaption() const;
    TColor AsColor() const;  // a colour's name (clBtnFace ...) or $00BBGGRR as an integer
    // One of the given identifiers.
    template <class E>
    E AsEnum(const std::map<std::string, E, std::less<>>& names) const
    {
        if (Kind == TKind::Ident)
            if (const auto it = names.find(Ident); it != names.end()) return it->second;
        throw TBadValue{"unknown value"};
    }
    // Each identifier of a set [a, b] as one of the given ones.
    template <class E>
    std::vector<E> AsSetOf(const std::map<std::string, E, std::less<>>& names) const
    {
        if (Kind != TKind::Set) throw TBadValue{"not a set"};
        std::vector<E> out;
        for (const std::string& name : Set) {
            const auto it = names.find(name);
            if (it == names.end()) throw TBadValue{"unknown value"};
            out.push_back(it->second);
        }
        return out;
    }
    const std::vector<UnicodeString>& AsStringList() const;
};

// The form's event methods by name, for the event properties.
class TLayoutMethods {
public:
    // nullptr when the form has no method of that name.
    virtual const TLayoutMethod* FindMethod(std::string_view name) const = 0;

protected:
    ~TLayoutMethods() = default;
};

// The properties of one class, its bases' included.
class TLayoutProperties {
public:
    using TSetter = std::function<void(TComponent&, const TLayoutValue&, const TLayoutMethods&)>;

    // A property of class T: set(T&, value).
    template <class T, class F>
    void Add(std::string name, F set)
    {
        FSetters[std::move(name)] = [set](TComponent& c, const TLayoutValue& v, const TLayoutMethods&) {
            set(static_cast<T&>(c), v);
        };
    }
    // An event property of class T: the value names one of the form's methods of the event's
    // kind.
    template <class T, class E>
    void AddEvent(std::string name, E T::*member)
    {
        FSetters[std::move(name)] = [member](TComponent& c, const TLayoutValue& v, const TLayoutMethods& methods) {
            if (v.Kind != TLayoutValue::TKind::Ident) throw TBadValue{"not a method name"};
            const TLayoutMethod* m = methods.FindMethod(v.Ident);
            if (!m) throw TBadValue{"unknown method"};
            const auto* method = std::get_if<E>(m);
            if (!method) throw TBadValue{"method of the wrong kind"};
            static_cast<T&>(c).*member = *method;
        };
    }

    // nullptr for a property the class does not have.
    const TSetter* Find(std::string_view name) const
    {
        const auto it = FSetters.find(name);
        return it == FSetters.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, TSetter, std::less<>> FSetters;
};
