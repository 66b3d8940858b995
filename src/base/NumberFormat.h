#pragma once
// Number formatting and the exception classes of the window library.
// Formatting never consults the C locale: the decimal separator is a setting of its own,
// which the application fills in from the user's regional settings at start-up.

#include "base/UnicodeString.h"

#include <exception>
#include <memory>
#include <string>

struct TFormatSettings {
    UnicodeString DecimalSeparator = u".";
};
extern TFormatSettings FormatSettings;

// The decimal separator of the process's current C locale ("." when it names none).
UnicodeString DecimalSeparatorFromLocale();
// Reads that separator into FormatSettings (without a backend, the application calls it
// once the user's locale is in force).
void LoadFormatSettingsFromLocale();

// General format with up to 15 significant digits: no trailing zeros, no separator for whole
// numbers ("10", "5.5", "2.4"), exponent form "1E20" / "1E-5" for very large or small values,
// "INF", "-INF" and "NAN" for the non-finite ones.
UnicodeString FloatToStr(double value);
UnicodeString FloatToStr(double value, const TFormatSettings& settings);

// Plain decimal, a minus sign when negative: what the format "%i" writes.
UnicodeString IntToStr(long long value);

// Lower case of one UTF-16 code unit (Latin, Greek, Cyrillic and full-width Latin letters),
// and of a whole text; other characters stay as they are.
char16_t LowerChar(char16_t c);
UnicodeString LowerCase(const UnicodeString& s);

// At most count code units from the start of s, one fewer where the cut would split a
// surrogate pair.
UnicodeString LeftUnits(const UnicodeString& s, int count);

// The base class of every error the window library raises. The message is what a person
// reads in the error box; an exception may wrap the one that caused it.
class Exception : public std::exception {
public:
    explicit Exception(UnicodeString message) : FMessage(std::move(message)), FUtf8(FMessage.ToUtf8()) {}
    Exception(UnicodeString message, std::shared_ptr<const Exception> inner)
        : FMessage(std::move(message)), FUtf8(FMessage.ToUtf8()), FInner(std::move(inner)) {}

    const UnicodeString& Message() const { return FMessage; }
    const Exception* InnerException() const { return FInner.get(); }
    // The innermost exception of the chain (this one when it wraps none).
    const Exception& BaseException() const;
    const char* what() const noexcept override { return FUtf8.c_str(); }

private:
    UnicodeString FMessage;
    std::string FUtf8;
    std::shared_ptr<const Exception> FInner;
};

// Aborts the current action silently: the application drops it without a message.
class EAbort : public Exception {
public:
    EAbort() : Exception(u"Operation aborted") {}
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception(u"Out of memory") {}
};
