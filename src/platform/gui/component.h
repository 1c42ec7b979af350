// Components: a name, an owner, and the components they own, kept in creation order and
// freed with their owner.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ledg::gui {

class Component {
  public:
    explicit Component(Component* owner) : owner_(owner) {}
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    const std::wstring& name() const { return name_; }
    void set_name(std::wstring name) { name_ = std::move(name); }
    Component* owner() const { return owner_; }

    // Creates a component owned by this one; it lives until this one is freed or it is
    // freed explicitly with free_component.
    template <typename T, typename... Args>
    T& create(Args&&... args) {
        auto child = std::make_unique<T>(this, std::forward<Args>(args)...);
        T& ref = *child;
        owned_.push_back(std::move(child));
        return ref;
    }
    // Frees one owned component at once.
    void free_component(Component& child);

    // Owned components in creation order.
    std::size_t component_count() const { return owned_.size(); }
    Component& component(std::size_t index) const { return *owned_.at(index); }
    // The owned component of that name (exact comparison), or nullptr.
    Component* find_component(const std::wstring& name) const;

  private:
    Component* owner_;
    std::wstring name_;
    std::vector<std::unique_ptr<Component>> owned_;
};

}  // namespace ledg::gui
