/*
 * Holds the one process-wide host and routes each control request through it. Without a host it
 * runs handlers directly, returns an empty clipboard, drops clipboard writes and estimates text
 * sizes.
 */
#include "ui/WindowHost.h"

#include <cstdio>

namespace {

TWindowHost* gHost = nullptr;

}  // namespace

TTextSize EstimateTextSize(const TFont& font, const UnicodeString& text)
{
    const int h = font.Height < 0 ? -font.Height : font.Height;
    int width = 0;
    for (char16_t c : text.view()) width += c < 0x2E80 ? (h * 3 + 4) / 5 : h;
    return {width, (h * 6 + 4) / 5};
}

TWindowHost* WindowHost() { return gHost; }

void SetWindowHost(TWindowHost* host) { gHost = host; }

void DispatchEvent(const std::function<void()>& handler)
{
    if (gHost)
        gHost->Dispatch(handler);
    else
        handler();
}

void Guarded(const std::function<void()>& call) noexcept
{
    try {
        // Without a host, the handler's exceptions reach these catch blocks.
        DispatchEvent(call);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Unhandled error in an event handler: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Unhandled error of an unknown kind in an event handler\n");
    }
}

TInputTraits CurrentInputTraits() { return gHost ? gHost->InputTraits() : TInputTraits{}; }

UnicodeString ClipboardText() { return gHost ? gHost->ClipboardText() : UnicodeString(); }

void SetClipboardText(const UnicodeString& text)
{
    if (gHost) gHost->SetClipboardText(text);
}

TTextSize MeasureText(const TFont& font, const UnicodeString& text)
{
    return gHost ? gHost->MeasureText(font, text) : EstimateTextSize(font, text);
}
