// The library layer's process-wide state that tests must leave as they found it.
#include "library/UserInfoManager.h"
#include "support/SharedState.h"

namespace
{
using vt::test::describeInstance;
using vt::test::registerSharedState;

const bool userInfoManager = registerSharedState ({ "the UserInfoManager singleton",
                                                    [] { return describeInstance (UserInfoManager::getInstanceWithoutCreating()); },
                                                    [] { UserInfoManager::deleteInstance(); } });
} // namespace
