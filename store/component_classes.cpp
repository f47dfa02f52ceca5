/*
 * Maps the two design class names to factories for their components, in a table built on the first
 * call and then shared.
 */
#include "store/component_classes.h"

#include "store/adoconnection.h"
#include "store/adotable.h"

namespace store {

const core::ComponentClasses& componentClasses()
{
    static const core::ComponentClasses classes{
        {"TADOConnection", core::componentFactory<TADOConnection>()},
        {"TADOTable", core::componentFactory<TADOTable>()},
    };
    return classes;
}

}  // namespace store
