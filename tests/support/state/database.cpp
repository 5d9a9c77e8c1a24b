// The database layer's process-wide state that tests must leave as they found it.
#include "database/DBConnector.h"
#include "support/SharedState.h"

namespace
{
using vt::test::describeInstance;
using vt::test::Layer;
using vt::test::registerSharedState;

const bool connector = registerSharedState (Layer::database,
                                            { "the DBConnector singleton",
                                              [] { return describeInstance (DBConnector::getInstanceWithoutCreating()); },
                                              [] { DBConnector::deleteInstance(); } });
} // namespace
