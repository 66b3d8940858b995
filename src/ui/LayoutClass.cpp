/*
 * The typed readers of a layout value. Each checks the kind the reader gave it and throws
 * TBadValue for any other kind.
 */
#include "ui/LayoutClass.h"

#include <limits>

int TLayoutValue::AsInt() const
{
    // The value is held as long long, so 3000000000 is refused here even though it was read.
    if (Kind != TKind::Integer || Integer < std::numeric_limits<int>::min() || Integer > std::numeric_limits<int>::max())
        throw TBadValue{"not an integer value"};
    return static_cast<int>(Integer);
}

bool TLayoutValue::AsBool() const
{
    if (Kind == TKind::Ident && Ident == "True") return true;
    if (Kind == TKind::Ident && Ident == "False") return false;
    throw TBadValue{"not True or False"};
}

const UnicodeString& TLayoutValue::AsString() const
{
    if (Kind != TKind::String) throw TBadValue{"not a quoted string"};
    return String;
}

UnicodeString TLayoutValue::AsCaption() const { return AsString(); }

TColor TLayoutValue::AsColor() const
{
    static const std::map<std::string, TColor, std::less<>> names = {
        {"clBlack", clBlack},         {"clWhite", clWhite},     {"clWindowText", clWindowText},
        {"clWindow", clWindow},       {"clBtnFace", clBtnFace}, {"clBtnText", clBtnText},
        {"clDefault", clDefault},
    };
    if (Kind == TKind::Integer && Integer >= 0 && Integer <= 0xFFFFFF) return static_cast<TColor>(Integer);
    // Any other integer, negative or above 0xFFFFFF, reaches AsEnum and is refused there as an
    // unknown value.
    return AsEnum(names);
}

const std::vector<UnicodeString>& TLayoutValue::AsStringList() const
{
    if (Kind != TKind::List) throw TBadValue{"not a list of strings"};
    return List;
}
