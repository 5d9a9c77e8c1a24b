// The audio layer's process-wide state that tests must leave as they found it.
#include "audio/PrelistenManager.h"
#include "support/SharedState.h"

namespace
{
using vt::test::describeInstance;
using vt::test::Layer;
using vt::test::registerSharedState;

const bool prelistenManager = registerSharedState (
    Layer::audio,
    { "the PrelistenManager singleton", [] { return describeInstance (PrelistenManager::getInstanceWithoutCreating()); },
      [] { PrelistenManager::deleteInstance(); } });
} // namespace
