// The library layer's process-wide state that tests must leave as they found it.
#include "library/BlockingAlerts.h"
#include "library/SoundPacksManager.h"
#include "library/UserInfoManager.h"
#include "support/SharedState.h"

namespace
{
using vt::test::describeInstance;
using vt::test::Layer;
using vt::test::registerSharedState;

const bool userInfoManager = registerSharedState (
    Layer::library,
    { "the UserInfoManager singleton", [] { return describeInstance (UserInfoManager::getInstanceWithoutCreating()); },
      [] { UserInfoManager::deleteInstance(); } });

const bool soundPacksManager = registerSharedState (
    Layer::library,
    { "the SoundPacksManager singleton", [] { return describeInstance (SoundPacksManager::getInstanceWithoutCreating()); },
      [] { SoundPacksManager::deleteInstance(); } });

// A test that answers the workers' alerts puts the responder back when it ends.
const bool alertResponder
    = registerSharedState (Layer::library,
                           { "the responder of the workers' alerts",
                             [] { return juce::String::toHexString ((juce::pointer_sized_int)&BlockingAlerts::current()); },
                             {} });
} // namespace
