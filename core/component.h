// Components and ownership: an owner creates what it owns and destroys it
// when it is destroyed itself, the last-created first. A component's
// settings come from the stored design (see design.h): properties are set
// one by one as they are read, and Loaded() runs on every component, in
// design order, once the whole design has been read.
#pragma once

#include "core/design.h"
#include "core/wait_indicator.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class TComponent;

// An event handler: it receives the component that raised the event.
using TNotifyEvent = std::function<void(TComponent* sender)>;

class TComponent {
public:
    TComponent(TComponent* owner, std::string name);
    virtual ~TComponent();

    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return m_name; }
    TComponent* Owner() const { return m_owner; }

    // Creates a component owned by this one.
    template <class T, class... Args>
    T* create(Args&&... args)
    {
        auto component = std::make_unique<T>(this, std::forward<Args>(args)...);
        T* raw = component.get();
        m_components.push_back(std::move(component));
        return raw;
    }
    void insertComponent(std::unique_ptr<TComponent> component);

    // The owned component of that name (names compare without regard to
    // case), or nullptr.
    TComponent* FindComponent(std::string_view name) const;

    // Sets one property read from the design. Unknown properties are an error:
    // a typing mistake in a design must not pass unnoticed.
    virtual void setDesignProperty(const std::string& name, const DesignValue& value);

    // Runs once the whole design has been read.
    virtual void Loaded() {}

    // The handler of that name that this component publishes, for event
    // properties of the components it owns; raises an error when there is none.
    virtual TNotifyEvent methodAddress(const std::string& name);

    // Where a long wait in this component's work is shown: its owner's,
    // unless it shows its own (a window shows the application's). Nothing
    // for a component that no window owns.
    virtual WaitIndicator* waitIndicator() const;

protected:
    // Destroys owned components that match, the last-created first.
    void destroyComponents(const std::function<bool(const TComponent&)>& which);

    const std::vector<std::unique_ptr<TComponent>>& components() const { return m_components; }

private:
    TComponent* m_owner;
    std::string m_name;
    std::vector<std::unique_ptr<TComponent>> m_components;
};

// Creates an owned component of a class named in the design.
using ComponentFactory = std::function<std::unique_ptr<TComponent>(TComponent& owner, const std::string& name)>;
using ComponentClasses = std::map<std::string, ComponentFactory, std::less<>>;

// The factory of a component class whose constructor takes (owner, name).
template <class T>
ComponentFactory componentFactory()
{
    return [](TComponent& owner, const std::string& name) { return std::make_unique<T>(&owner, name); };
}

// Loads a design into `root`: sets root's properties, creates each child
// component in design order through `classes` and sets its properties, then
// runs Loaded() on every created component in the same order.
void loadDesign(TComponent& root, const DesignObject& design, const ComponentClasses& classes);

}  // namespace core
