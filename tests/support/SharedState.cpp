#include "support/SharedState.h"

#include <algorithm>
#include <utility>

namespace vt::test
{
namespace
{
struct Registered
{
    std::vector<SharedState> states;
    std::vector<Layer> layers;
};

Registered& registry()
{
    static Registered registered;
    return registered;
}
} // namespace

bool registerSharedState (Layer layer, SharedState state)
{
    // Kept in layer order as it grows: the layers' files are initialised in the order the linker placed them.
    auto& r = registry();
    const auto at = (size_t)(std::upper_bound (r.layers.begin(), r.layers.end(), layer) - r.layers.begin());
    r.layers.insert (r.layers.begin() + (std::ptrdiff_t)at, layer);
    r.states.insert (r.states.begin() + (std::ptrdiff_t)at, std::move (state));
    return true;
}

const std::vector<SharedState>& getSharedStates()
{
    return registry().states;
}

void resetSharedStates (const std::function<bool (size_t index)>& changed)
{
    const auto& states = getSharedStates();

    for (auto i = states.size(); i-- > 0;)
        if (states[i].reset != nullptr && changed (i))
            states[i].reset();
}
} // namespace vt::test
