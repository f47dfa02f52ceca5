/*
 * Keeps each component's children in one owning list, in creation order, and fills that list from
 * a parsed design. loadDesign looks up a factory by class name, hands the new child to the root
 * and sets its properties; a second pass then tells the children that loading is over. Lookup by
 * name and destruction work on the same list.
 */
#include "core/component.h"

#include "core/exceptions.h"
#include "core/names.h"

#include <algorithm>

namespace core {

TComponent::TComponent(TComponent* owner, std::string name) : m_owner(owner), m_name(std::move(name)) {}

TComponent::~TComponent()
{
    // Done here because destroying the vector by itself would not promise the last-created-first
    // order.
    destroyComponents([](const TComponent&) { return true; });
}

void TComponent::insertComponent(std::unique_ptr<TComponent> component)
{
    m_components.push_back(std::move(component));
}

void TComponent::destroyComponents(const std::function<bool(const TComponent&)>& which)
{
    // Counting down means an erase shifts only entries already visited. An empty list fails the
    // first test.
    for (auto it = m_components.size(); it-- > 0;) {
        if (!which(*m_components[it]))
            continue;
        // Out of the list first: its destructor may look up its siblings,
        // and the list must then hold only live components.
        std::unique_ptr<TComponent> leaving = std::move(m_components[it]);
        m_components.erase(m_components.begin() + static_cast<std::ptrdiff_t>(it));
        leaving.reset();
    }
}

TComponent* TComponent::FindComponent(std::string_view name) const
{
    // Searches direct children only, and the first match wins.
    for (const auto& component : m_components) {
        if (sameName(component->Name(), name))
            return component.get();
    }
    return nullptr;
}

void TComponent::setDesignProperty(const std::string& name, const DesignValue&)
{
    throw Exception("Property " + name + " does not exist");
}

TNotifyEvent TComponent::methodAddress(const std::string& name)
{
    throw Exception(m_name + " has no handler " + name);
}

WaitIndicator* TComponent::waitIndicator() const
{
    return m_owner != nullptr ? m_owner->waitIndicator() : nullptr;
}

namespace {

// Every error a value raises is told here, with where the design sets it.
void setProperties(TComponent& component, const std::vector<DesignProperty>& properties)
{
    for (const DesignProperty& property : properties) {
        try {
            component.setDesignProperty(property.name, property.value);
        } catch (const std::exception& e) {
            throw EReadError(component.Name(), property.name, property.line, e.what());
        }
    }
}

}  // namespace

void loadDesign(TComponent& root, const DesignObject& design, const ComponentClasses& classes)
{
    setProperties(root, design.properties);

    std::vector<TComponent*> loaded;
    // A child joins the root before its properties are set, so its setters can find themselves and
    // earlier siblings by name, but not later ones; work that needs those belongs in Loaded().
    // After an error, the children made so far stay with the root.
    for (const DesignObject& child : design.children) {
        auto found = classes.find(child.className);
        if (found == classes.end())
            throw Exception("Class " + child.className + " not found");
        if (root.FindComponent(child.name) != nullptr)
            throw Exception("A component named " + child.name + " already exists");
        auto component = found->second(root, child.name);
        TComponent* raw = component.get();
        root.insertComponent(std::move(component));
        setProperties(*raw, child.properties);
        loaded.push_back(raw);
    }
    for (TComponent* component : loaded)
        component->Loaded();
}

}  // namespace core
