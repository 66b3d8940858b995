#include "ui/Component.h"

TComponent::~TComponent() { DestroyComponents(); }

void TComponent::DestroyComponents()
{
    // Release in reverse order of adoption, so that later components, which may refer to
    // earlier ones (a control to its parent), go first.
    while (!FComponents.empty()) {
        std::unique_ptr<TComponent> last = std::move(FComponents.back());
        FComponents.pop_back();
        last.reset();
    }
}

TComponent* TComponent::FindComponent(const UnicodeString& name) const
{
    for (const auto& c : FComponents)
        if (c->Name() == name) return c.get();
    return nullptr;
}

void TComponent::AdoptComponent(std::unique_ptr<TComponent> component)
{
    component->FOwner = this;
    FComponents.push_back(std::move(component));
}
