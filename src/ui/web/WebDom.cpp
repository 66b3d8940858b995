/*
 * Lets the program drive the page's DOM through the EM_JS functions below, which call into nejiDom
 * in the page's glue script. Elements, events and remover functions cross the boundary as integer
 * handles that nejiDom keeps: a TDomNode owns one and releases it when destroyed or overwritten,
 * and handle 0 means no object. Strings go to the page as UTF-16 pointers with a length, and come
 * back copied into program memory, which Take frees. Listeners and deferred actions are kept in
 * maps by id; the page calls back into neji_dom_event and neji_dom_later with that id. The CSS
 * helpers at the end turn the layout's pixels, colours and fonts into style text.
 */
#include "ui/web/WebDom.h"

#include "base/Resources.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

// ---- the page's side (the objects live in nejiDom, WebGlue.js)

// clang-format off
EM_JS(int, neji_create, (const char* tag, const char16_t* key, int length), {
    return nejiDom.keep(nejiDom.create(UTF8ToString(tag), nejiDom.text(key, length)));
});
EM_JS(void, neji_end_take_over, (int started), { nejiDom.endTakeOver(!!started); });
// Returns 0 when no element has the id, so the resulting TDomNode holds no handle and tests false.
EM_JS(int, neji_by_id, (const char* id), {
    var e = document.getElementById(UTF8ToString(id));
    return e ? nejiDom.keep(e) : 0;
});
EM_JS(int, neji_body, (), { return nejiDom.keep(document.body); });
EM_JS(int, neji_document, (), { return nejiDom.keep(document); });
EM_JS(void, neji_release, (int h), { nejiDom.release(h); });
EM_JS(void, neji_append, (int parent, int child), { nejiDom.get(parent).appendChild(nejiDom.get(child)); });
EM_JS(void, neji_remove, (int h), { nejiDom.get(h).remove(); });
EM_JS(void, neji_set_attr, (int h, const char* name, const char16_t* value, int length), {
    nejiDom.get(h).setAttribute(UTF8ToString(name), nejiDom.text(value, length));
});
EM_JS(void, neji_remove_attr, (int h, const char* name), { nejiDom.get(h).removeAttribute(UTF8ToString(name)); });
EM_JS(void, neji_set_style, (int h, const char* property, const char* value), {
    nejiDom.get(h).style.setProperty(UTF8ToString(property), UTF8ToString(value));
});
EM_JS(void, neji_add_styles, (int h, const char* declarations), {
    nejiDom.get(h).style.cssText += ';' + UTF8ToString(declarations);
});
EM_JS(void, neji_set_text, (int h, const char16_t* value, int length), {
    nejiDom.get(h).textContent = nejiDom.text(value, length);
});
EM_JS(char16_t*, neji_get_string, (int h, const char* property, int* length), {
    return nejiDom.toProgram(nejiDom.get(h)[UTF8ToString(property)], length);
});
EM_JS(void, neji_set_string, (int h, const char* property, const char16_t* value, int length), {
    nejiDom.get(h)[UTF8ToString(property)] = nejiDom.text(value, length);
});
// The "| 0" turns an undefined or NaN property into 0 and truncates a fraction, so a scrollTop of
// 12.5 reads as 12.
EM_JS(int, neji_get_int, (int h, const char* property), { return nejiDom.get(h)[UTF8ToString(property)] | 0; });
EM_JS(void, neji_set_int, (int h, const char* property, int value), { nejiDom.get(h)[UTF8ToString(property)] = value; });
EM_JS(int, neji_get_bool, (int h, const char* property), { return nejiDom.get(h)[UTF8ToString(property)] ? 1 : 0; });
EM_JS(void, neji_set_bool, (int h, const char* property, int value), { nejiDom.get(h)[UTF8ToString(property)] = !!value; });
EM_JS(void, neji_call, (int h, const char* method), { nejiDom.get(h)[UTF8ToString(method)](); });
EM_JS(void, neji_focus, (int h), { nejiDom.focus(nejiDom.get(h)); });
EM_JS(void, neji_hold_focus, (int hold), { nejiDom.holdFocus(!!hold); });
// Calls setSelectionRange only when the range differs from the input's current one, so a selection
// that is already in place is not set again.
EM_JS(void, neji_set_selection, (int h, int start, int end), {
    var e = nejiDom.get(h);
    if (e.selectionStart !== start || e.selectionEnd !== end) e.setSelectionRange(start, end, 'forward');
});
EM_JS(int, neji_is_focused, (int h), { return document.activeElement === nejiDom.get(h) ? 1 : 0; });
// Returns the handle of a remover function that nejiDom keeps; TDomListener holds it and calls it
// through neji_call_remover.
EM_JS(int, neji_listen, (int h, const char* type, int id, int capture), {
    return nejiDom.listen(h, UTF8ToString(type), id, capture);
});
EM_JS(void, neji_call_remover, (int h), { nejiDom.get(h)(); });
EM_JS(char16_t*, neji_event_string, (int e, const char* property, int* length), {
    return nejiDom.toProgram(nejiDom.get(e)[UTF8ToString(property)], length);
});
EM_JS(int, neji_event_int, (int e, const char* property), { return nejiDom.get(e)[UTF8ToString(property)] | 0; });
// The unary plus converts the property to a number, and "|| 0" turns NaN or undefined into 0.
EM_JS(double, neji_event_number, (int e, const char* property), { return +nejiDom.get(e)[UTF8ToString(property)] || 0; });
EM_JS(int, neji_event_bool, (int e, const char* property), { return nejiDom.get(e)[UTF8ToString(property)] ? 1 : 0; });
// Tries dataTransfer first, then clipboardData (cut, copy and paste), and otherwise falls back to
// the event's data string.
EM_JS(char16_t*, neji_event_transfer, (int e, int* length), {
    var event = nejiDom.get(e);
    // In a text input the browser gives beforeinput's text as data, not as a dataTransfer.
    var transfer = event.dataTransfer || event.clipboardData;
    return nejiDom.toProgram(transfer ? transfer.getData('text/plain') : event.data, length);
});
// Does nothing for an event that has no clipboardData.
EM_JS(void, neji_event_set_transfer, (int e, const char16_t* text, int length), {
    var transfer = nejiDom.get(e).clipboardData;
    if (transfer) transfer.setData('text/plain', nejiDom.text(text, length));
});
EM_JS(void, neji_event_prevent, (int e), { nejiDom.get(e).preventDefault(); });
EM_JS(void, neji_event_stop, (int e), { nejiDom.get(e).stopPropagation(); });
EM_JS(int, neji_event_target_is, (int e, int h), { return nejiDom.get(e).target === nejiDom.get(h) ? 1 : 0; });
// The instanceof test rejects a target that is not a Node, such as the window. contains also
// counts the node itself.
EM_JS(int, neji_event_target_within, (int e, int h), {
    var t = nejiDom.get(e).target;
    return t instanceof Node && nejiDom.get(h).contains(t) ? 1 : 0;
});
// closest finds the element carrying data-option even when the click lands on something inside it.
// The index comes from the data-option attribute that MirrorItems writes; the result is -1 when no
// such element exists.
EM_JS(int, neji_event_option, (int e), {
    var t = nejiDom.get(e).target;
    var o = t && t.closest ? t.closest('[data-option]') : null;
    return o ? parseInt(o.getAttribute('data-option'), 10) : -1;
});
EM_JS(void, neji_later, (int id), { nejiDom.later(id); });
// out must have room for two ints. out >> 2 turns the byte address into an index into HEAP32.
EM_JS(void, neji_measure, (const char* font, const char16_t* text, int length, int* out), {
    var m = nejiDom.measure(UTF8ToString(font), nejiDom.text(text, length));
    HEAP32[out >> 2] = m[0];
    HEAP32[(out >> 2) + 1] = m[1];
});
EM_JS(char16_t*, neji_decimal_separator, (int* length), { return nejiDom.toProgram(nejiDom.decimalSeparator(), length); });
EM_JS(double, neji_device_pixel_ratio, (), { return window.devicePixelRatio || 1; });
// Prefers userAgentData.platform, then navigator.platform. The match is case-insensitive at the
// start of the string, so "MacIntel" and "iPhone" both give 1.
EM_JS(int, neji_apple_platform, (), {
    var data = navigator.userAgentData;
    var platform = (data && data.platform) || navigator.platform || "";
    return /^(mac|iphone|ipad|ipod)/i.test(platform) ? 1 : 0;
});
EM_JS(void, neji_set_title, (const char16_t* text, int length), { document.title = nejiDom.text(text, length); });
// HEAPU8.subarray is a view of the program's memory from data to data + size.
EM_JS(void, neji_show_picture, (int img, const unsigned char* data, int size, const char* type), {
    nejiDom.get(img).src = nejiDom.dataUrl(UTF8ToString(type), HEAPU8.subarray(data, data + size));
});
// clang-format on

namespace {

// Takes a string the page copied into the program's memory (none when it had no memory for it).
UnicodeString Take(char16_t* data, int length)
{
    // A null pointer means the page had no memory for the copy. A buffer of length 0 is still
    // freed, and freeing a null pointer does nothing.
    if (!data || length <= 0) {
        std::free(data);
        return UnicodeString();
    }
    UnicodeString s(data, length);
    std::free(data);
    return s;
}

// The static is created on first use. Entries are keyed by the id each TDomListener takes from
// NextId.
std::map<int, std::function<void(const TDomEvent&)>>& Listeners()
{
    static std::map<int, std::function<void(const TDomEvent&)>> listeners;
    return listeners;
}

std::map<int, std::function<void()>>& LaterActions()
{
    static std::map<int, std::function<void()>> actions;
    return actions;
}

// Listeners and deferred actions share this counter, so their ids never collide. Counting starts
// at 1.
int NextId()
{
    static int id = 0;
    return ++id;
}

}  // namespace

// Called by the page for every event a TDomListener listens to, and for every DomLater action.
// Nothing may escape into the page's event loop.
extern "C" EMSCRIPTEN_KEEPALIVE void neji_dom_event(int id, int event)
{
    // An event for a listener whose handler has already been erased finds nothing and is dropped.
    const auto it = Listeners().find(id);
    if (it == Listeners().end()) return;
    // The copy keeps the handler alive while it runs, even if it destroys its own TDomListener and
    // so erases the map entry.
    const auto handler = it->second;  // the handler may remove its own listener
    // Every exception is caught here so that none propagates back into the page's JavaScript.
    try {
        handler(TDomEvent(event));
    } catch (...) {
        std::fprintf(stderr, "An event of the page ended in an error\n");
    }
}

extern "C" EMSCRIPTEN_KEEPALIVE void neji_dom_later(int id)
{
    // extract removes the entry before the action runs. Each action therefore runs at most once,
    // and it may call DomLater again without disturbing the map.
    auto node = LaterActions().extract(id);
    if (node.empty()) return;
    try {
        node.mapped()();
    } catch (...) {
        std::fprintf(stderr, "A deferred action of the page ended in an error\n");
    }
}

// A handle of 0 owns nothing, so there is nothing to release.
TDomNode::~TDomNode()
{
    if (FHandle) neji_release(FHandle);
}

// The self-move test stops a node from releasing the handle it would then keep. Otherwise the
// node's own handle is released before it takes other's, and other is left empty.
TDomNode& TDomNode::operator=(TDomNode&& other) noexcept
{
    if (this != &other) {
        if (FHandle) neji_release(FHandle);
        FHandle = std::exchange(other.FHandle, 0);
    }
    return *this;
}

TDomNode TDomNode::Create(const char* tag, const UnicodeString& key)
{
    return TDomNode(neji_create(tag, key.c_str(), key.Length()));
}
TDomNode TDomNode::ById(const char* id) { return TDomNode(neji_by_id(id)); }
TDomNode TDomNode::Body() { return TDomNode(neji_body()); }
TDomNode TDomNode::Document() { return TDomNode(neji_document()); }
void TDomNode::Append(const TDomNode& child) const { neji_append(FHandle, child.FHandle); }
void TDomNode::Remove() const { neji_remove(FHandle); }
void TDomNode::SetAttr(const char* name, const UnicodeString& value) const
{
    neji_set_attr(FHandle, name, value.c_str(), value.Length());
}
void TDomNode::SetAttr(const char* name, const char* value) const { SetAttr(name, UnicodeString::FromUtf8(value)); }
void TDomNode::RemoveAttr(const char* name) const { neji_remove_attr(FHandle, name); }
void TDomNode::SetStyle(const char* property, const std::string& value) const
{
    neji_set_style(FHandle, property, value.c_str());
}
// The declarations are appended to cssText after a ';'. Earlier declarations remain, and a
// property given again overrides its earlier value.
void TDomNode::AddStyles(const char* declarations) const { neji_add_styles(FHandle, declarations); }
void TDomNode::SetText(const UnicodeString& text) const { neji_set_text(FHandle, text.c_str(), text.Length()); }
UnicodeString TDomNode::GetString(const char* property) const
{
    int length = 0;
    char16_t* data = neji_get_string(FHandle, property, &length);
    return Take(data, length);
}
void TDomNode::SetString(const char* property, const UnicodeString& value) const
{
    neji_set_string(FHandle, property, value.c_str(), value.Length());
}
int TDomNode::GetInt(const char* property) const { return neji_get_int(FHandle, property); }
void TDomNode::SetInt(const char* property, int value) const { neji_set_int(FHandle, property, value); }
bool TDomNode::GetBool(const char* property) const { return neji_get_bool(FHandle, property) != 0; }
void TDomNode::SetBool(const char* property, bool value) const { neji_set_bool(FHandle, property, value ? 1 : 0); }
void TDomNode::Call(const char* method) const { neji_call(FHandle, method); }

void TDomNode::Focus() const { neji_focus(FHandle); }

// Calls holdFocus(true) when constructed and holdFocus(false) when destroyed, so the hold covers
// exactly the holder's scope.
TFocusHold::TFocusHold() { neji_hold_focus(1); }

TFocusHold::~TFocusHold() { neji_hold_focus(0); }
void TDomNode::SetSelection(int start, int end) const { neji_set_selection(FHandle, start, end); }
bool TDomNode::IsFocused() const { return neji_is_focused(FHandle) != 0; }

UnicodeString TDomEvent::String(const char* property) const
{
    int length = 0;
    char16_t* data = neji_event_string(FHandle, property, &length);
    return Take(data, length);
}
int TDomEvent::Int(const char* property) const { return neji_event_int(FHandle, property); }
double TDomEvent::Number(const char* property) const { return neji_event_number(FHandle, property); }
bool TDomEvent::Bool(const char* property) const { return neji_event_bool(FHandle, property) != 0; }
UnicodeString TDomEvent::TransferText() const
{
    int length = 0;
    char16_t* data = neji_event_transfer(FHandle, &length);
    return Take(data, length);
}
void TDomEvent::SetTransferText(const UnicodeString& text) const
{
    neji_event_set_transfer(FHandle, text.c_str(), text.Length());
}
void TDomEvent::PreventDefault() const { neji_event_prevent(FHandle); }
void TDomEvent::StopPropagation() const { neji_event_stop(FHandle); }
bool TDomEvent::TargetIs(const TDomNode& node) const { return neji_event_target_is(FHandle, node.Handle()) != 0; }
bool TDomEvent::TargetWithin(const TDomNode& node) const
{
    return neji_event_target_within(FHandle, node.Handle()) != 0;
}
int TDomEvent::TargetOption() const { return neji_event_option(FHandle); }

// The handler goes into the map before the page listens, so it is already there for any event that
// arrives.
TDomListener::TDomListener(const TDomNode& node, const char* type, std::function<void(const TDomEvent&)> handler,
                           bool capture)
    : FId(NextId())
{
    Listeners()[FId] = std::move(handler);
    FRemover = TDomNode(neji_listen(node.Handle(), type, FId, capture ? 1 : 0));
}

// The page's listener is removed before the handler is erased, so the page stops calling with this
// id first.
TDomListener::~TDomListener()
{
    if (FRemover) neji_call_remover(FRemover.Handle());
    Listeners().erase(FId);
}

// The action waits in LaterActions under a fresh id until the page calls neji_dom_later with that
// id.
void DomLater(std::function<void()> action)
{
    const int id = NextId();
    LaterActions()[id] = std::move(action);
    neji_later(id);
}

// A negative value is negated as long long, which cannot overflow. For example, 1 gives
// "0.0625rem", 0 gives "0rem" and -8 gives "-0.5rem".
std::string Px(int pixels)
{
    // In rem, a sixteenth each, written exactly: 20 pixels are 1.25rem.
    const long long magnitude = pixels < 0 ? -static_cast<long long>(pixels) : pixels;
    std::string text = (pixels < 0 ? "-" : "") + std::to_string(magnitude / 16);
    if (const long long sixteenths = magnitude % 16) {
        // Adding 10000 keeps the fraction's leading zeros: 1 sixteenth gives 10625, which becomes
        // "0625". Trailing zeros are then trimmed, so 4 sixteenths give 12500, then "2500", then
        // "25".
        std::string fraction = std::to_string(10000 + sixteenths * 625).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return text + "rem";
}

std::string CssColor(TColor color)
{
    // The system colours are the style sheet's (neji.css), which follows the user's colours
    // as the desktop programs follow the desktop's palette.
    switch (color) {
    case clWindowText:
    case clBtnText: return "var(--neji-text)";
    case clWindow: return "var(--neji-window)";
    case clBtnFace: return "var(--neji-face)";
    case clBtnShadow: return "var(--neji-shadow)";
    case clBtnHighlight: return "var(--neji-light)";
    default: break;
    }
    // Any value with bits set above the low 24 that is not one of the cases above gets the text
    // colour.
    if ((color >> 24) != 0) return "var(--neji-text)";
    char text[8];
    // Red is the lowest byte and blue the third, so 0x0000FF becomes "#ff0000". The buffer holds
    // '#', six digits and the terminator.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    return text;
}

namespace {

// The font shorthand with the font's size in pixels at the browser's default text size,
// written by size.
std::string FontShorthand(const TFont& font, std::string (*size)(int pixels))
{
    // A negative height is the character height, which is what CSS sizes a font by; a
    // positive one is the cell, about a fifth more.
    const long long height = font.Height;
    // For example, -16 gives 16 pixels, 18 gives 18 * 5 / 6 = 15, and 0 falls back to 13. The
    // values are long long so that negating the most negative int cannot overflow.
    const long long pixels = height < 0 ? -height : height > 0 ? height * 5 / 6 : 13;
    std::string css;
    if (font.Style & static_cast<TFontStyles>(TFontStyle::fsItalic)) css += "italic ";
    if (font.Style & static_cast<TFontStyles>(TFontStyle::fsBold)) css += "bold ";
    std::string name;
    // Characters that could close the quoted name or the declaration are dropped, and each
    // non-ASCII character becomes '_'.
    for (char16_t c : font.Name.view())
        if (c != u'"' && c != u'\\' && c != u';' && c != u'{' && c != u'}') name += static_cast<char>(c < 0x80 ? c : '_');
    // The size is capped at 1 << 20 before it narrows to int.
    css += size(static_cast<int>(std::min<long long>(pixels, 1 << 20))) + " \"" + name + "\", \"Tahoma\", \"Yu Gothic UI\", " +
           "\"Meiryo UI\", \"Meiryo\", \"Hiragino Sans\", \"Noto Sans CJK JP\", \"IPAGothic\", \"IPAexGothic\", sans-serif";
    return css;
}

// Writes plain pixels for measuring, whereas CssFont writes rem through Px.
std::string PlainPx(int pixels) { return std::to_string(pixels) + "px"; }

}  // namespace

std::string CssFont(const TFont& font) { return FontShorthand(font, Px); }

// Measured at the pixel size: the layout's sizes are pixels at the default text size.
TTextSize MeasureTextInPage(const TFont& font, const UnicodeString& text)
{
    int out[2] = {0, 0};
    // neji_measure fills out with its two values, which go into TTextSize in that order.
    neji_measure(FontShorthand(font, PlainPx).c_str(), text.c_str(), text.Length(), out);
    return {out[0], out[1]};
}

UnicodeString PageDecimalSeparator()
{
    int length = 0;
    char16_t* data = neji_decimal_separator(&length);
    return Take(data, length);
}

// Falls back to 1 when the browser reports no ratio or a ratio of 0.
double DevicePixelRatio() { return neji_device_pixel_ratio(); }

bool PageOnApplePlatform() { return neji_apple_platform() != 0; }

void EndTakeOver(bool started) { neji_end_take_over(started ? 1 : 0); }

void SetDocumentTitle(const UnicodeString& title) { neji_set_title(title.c_str(), title.Length()); }

void ShowPictureBytes(const TDomNode& img, std::span<const std::uint8_t> bytes, const char* type)
{
    // The byte count is narrowed to int for the call into the page.
    neji_show_picture(img.Handle(), bytes.data(), static_cast<int>(bytes.size()), type);
}
