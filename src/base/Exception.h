#pragma once
// The exceptions of the program's own libraries.

#include "base/UnicodeString.h"

#include <exception>
#include <memory>
#include <string>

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
