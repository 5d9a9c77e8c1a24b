#include "support/SharedState.h"

namespace vt::test
{
namespace
{
std::vector<SharedState>& registry()
{
    static std::vector<SharedState> states;
    return states;
}
} // namespace

bool registerSharedState (SharedState state)
{
    registry().push_back (std::move (state));
    return true;
}

const std::vector<SharedState>& getSharedStates()
{
    return registry();
}
} // namespace vt::test
