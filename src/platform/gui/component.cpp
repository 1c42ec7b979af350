#include "platform/gui/component.h"

#include <algorithm>

namespace ledg::gui {

Component::~Component() {
    // Later components may refer to earlier ones (a control to its parent panel): free them
    // newest first.
    while (!owned_.empty()) owned_.pop_back();
}

void Component::free_component(Component& child) {
    auto it = std::find_if(owned_.begin(), owned_.end(),
                           [&](const auto& c) { return c.get() == &child; });
    if (it != owned_.end()) owned_.erase(it);
}

Component* Component::find_component(const std::wstring& name) const {
    for (const auto& c : owned_)
        if (c->name() == name) return c.get();
    return nullptr;
}

}  // namespace ledg::gui
