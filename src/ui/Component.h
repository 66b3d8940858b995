#pragma once
// TObject and TComponent: the root of the window library's classes. A component may own
// others; an owner releases what it owns, in reverse order of adoption.

#include "base/UnicodeString.h"

#include <functional>
#include <memory>
#include <vector>

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// The event type every control shares: the sender is the control that raised it.
using TNotifyEvent = std::function<void(TObject* Sender)>;
// A form's closing: its handler may change what closing does (Action).
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class TComponent : public TObject {
public:
    TComponent() = default;
    ~TComponent() override;

    const UnicodeString& Name() const { return FName; }
    void SetName(UnicodeString name) { FName = std::move(name); }

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const { return FComponents.at(static_cast<size_t>(index)).get(); }
    TComponent* FindComponent(const UnicodeString& name) const;

    // Takes ownership of component and returns it.
    template <class T>
    T* Adopt(std::unique_ptr<T> component)
    {
        T* raw = component.get();
        AdoptComponent(std::unique_ptr<TComponent>(std::move(component)));
        return raw;
    }

    // True while the component's stored properties are being read from a layout; no event
    // is raised then.
    bool Loading() const { return FLoading; }
    void SetLoading(bool loading) { FLoading = loading; }
    // Called once after a layout has set every stored property.
    virtual void Loaded() {}

protected:
    // Releases every owned component, last adopted first.
    void DestroyComponents();

private:
    void AdoptComponent(std::unique_ptr<TComponent> component);

    UnicodeString FName;
    TComponent* FOwner = nullptr;
    std::vector<std::unique_ptr<TComponent>> FComponents;
    bool FLoading = false;
};
