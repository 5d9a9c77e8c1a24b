// The application layer's process-wide state that tests must leave as they found it.
#include "app/MediaLibHelper.h"
#include "app/StatusItem.h"
#include "app/VTUIModel.h"
#include "support/SharedState.h"

namespace
{
using vt::test::describeInstance;
using vt::test::Layer;
using vt::test::registerSharedState;

// Registers two application singletons during static initialisation; the bools exist only to make
// those calls run. Each entry pairs a name with a function that describes the present instance and
// one that deletes it. Looking goes through getInstanceWithoutCreating, because a look that made
// the singleton would change the very state it reports.
const bool uiModel = registerSharedState (Layer::app,
                                          { "the UIModel::VTUIModel singleton",
                                            [] { return describeInstance (UIModel::VTUIModel::getInstanceWithoutCreating()); },
                                            [] { UIModel::VTUIModel::deleteInstance(); } });

const bool statusItem = registerSharedState (Layer::app,
                                             { "the StatusItem singleton",
                                               [] { return describeInstance (StatusItem::getInstanceWithoutCreating()); },
                                               [] { StatusItem::deleteInstance(); } });
} // namespace
