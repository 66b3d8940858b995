#pragma once
// The page as the browser backend sees it: DOM objects held by number (WebGlue.js keeps the
// objects), their attributes, styles and properties, events reported to a C++ function, and
// the conversions of the window library's values to CSS. Texts go to and from the page as
// UTF-16 code units, unchanged.

#include "base/Graphics.h"
#include "base/UnicodeString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

// One DOM object (or any JavaScript value) the program holds; released with the handle.
class TDomNode {
public:
    TDomNode() = default;
    explicit TDomNode(int handle) : FHandle(handle) {}
    ~TDomNode();
    TDomNode(TDomNode&& other) noexcept : FHandle(other.FHandle) { other.FHandle = 0; }
    TDomNode& operator=(TDomNode&& other) noexcept;
    TDomNode(const TDomNode&) = delete;
    TDomNode& operator=(const TDomNode&) = delete;

    // A new element of tag, not yet in the document. With a key (the control's name and the
    // element's part of it, unique in the page), while the program takes over the page's first
    // frame (see EndTakeOver), the element of that frame made under the same key, if it is one
    // of tag; an element without a key is always made new.
    static TDomNode Create(const char* tag, const UnicodeString& key = UnicodeString());
    // document.getElementById(id); empty when there is none.
    static TDomNode ById(const char* id);
    static TDomNode Body();
    static TDomNode Document();

    int Handle() const { return FHandle; }
    explicit operator bool() const { return FHandle != 0; }

    void Append(const TDomNode& child) const;
    void Remove() const;  // from the document
    void SetAttr(const char* name, const UnicodeString& value) const;
    void SetAttr(const char* name, const char* value) const;
    void RemoveAttr(const char* name) const;
    void SetStyle(const char* property, const std::string& value) const;
    // Several declarations at once, as CSS writes them: "position: absolute; left: 0".
    void AddStyles(const char* declarations) const;
    void SetText(const UnicodeString& text) const;  // textContent
    // Properties of the element (value, checked, tabIndex, selectionStart ...).
    UnicodeString GetString(const char* property) const;
    void SetString(const char* property, const UnicodeString& value) const;
    int GetInt(const char* property) const;
    void SetInt(const char* property, int value) const;
    bool GetBool(const char* property) const;
    void SetBool(const char* property, bool value) const;
    // Calls a method without arguments (showModal, close ...).
    void Call(const char* method) const;
    // Gives the element the focus (held back while a TFocusHold lives).
    void Focus() const;
    void SetSelection(int start, int end) const;
    bool IsFocused() const;  // document.activeElement is this object

private:
    int FHandle = 0;
};

// An event while its listener runs.
class TDomEvent {
public:
    explicit TDomEvent(int handle) : FHandle(handle) {}
    UnicodeString String(const char* property) const;  // type, key, inputType, data ...
    int Int(const char* property) const;
    double Number(const char* property) const;  // deltaY ...
    bool Bool(const char* property) const;  // ctrlKey, shiftKey, altKey, metaKey, isComposing
    // The plain text the event carries (a paste's or drop's, from its dataTransfer or data).
    UnicodeString TransferText() const;
    // Puts text on the clipboard as the plain text of a cut or copy event.
    void SetTransferText(const UnicodeString& text) const;
    void PreventDefault() const;
    void StopPropagation() const;
    // The event's target is node.
    bool TargetIs(const TDomNode& node) const;
    // The event's target is node or lies inside it.
    bool TargetWithin(const TDomNode& node) const;
    // The number in the data-option attribute of the event's target, or of the nearest
    // element around it that has one; -1 when none has.
    int TargetOption() const;

private:
    int FHandle;
};

// Listens to type events of node for as long as the object lives.
class TDomListener {
public:
    TDomListener(const TDomNode& node, const char* type, std::function<void(const TDomEvent&)> handler,
                 bool capture = false);
    ~TDomListener();
    TDomListener(const TDomListener&) = delete;
    TDomListener& operator=(const TDomListener&) = delete;

private:
    int FId;
    TDomNode FRemover;
};

// Runs action once from the browser's event loop, after the current event (setTimeout 0).
void DomLater(std::function<void()> action);

// While it lives, focus requests wait: the last one is carried out when it ends, without
// scrolling. The form's first focus and its activation handler's changes then reach the page
// together, and the page lays the form out once, for its first frame.
class TFocusHold {
public:
    TFocusHold();
    ~TFocusHold();
    TFocusHold(const TFocusHold&) = delete;
    TFocusHold& operator=(const TFocusHold&) = delete;
};

// CSS for the window library's values.
std::string CssColor(TColor color);
// The font shorthand: the size (see Px) and the family, "Tahoma" then Japanese fallbacks.
std::string CssFont(const TFont& font);
// A length of the layout, in pixels at the browser's default text size: written in rem, so that
// the window grows with a larger default text size as its text does.
std::string Px(int pixels);

TTextSize MeasureTextInPage(const TFont& font, const UnicodeString& text);
UnicodeString PageDecimalSeparator();
double DevicePixelRatio();
// Whether the browser runs on one of Apple's systems (macOS, iOS, iPadOS), whose command key
// is ⌘.
bool PageOnApplePlatform();
void SetDocumentTitle(const UnicodeString& title);
// The page's first frame, written into index.html by the build from what the program made
// there, is the program's now: what it did not take goes, and the form takes input. started
// false: the program could not make its form (its message box says why), and the page says
// that it cannot be used instead of showing a form that would never answer.
void EndTakeOver(bool started);
// Makes img show the picture in bytes (of the given MIME type): the bytes go to the element
// in a data: URL, so the page decodes them in place, with no object to register or release.
void ShowPictureBytes(const TDomNode& img, std::span<const std::uint8_t> bytes, const char* type);
