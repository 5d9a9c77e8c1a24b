// The user interface's process-wide state that tests must leave as they found it.
#include "support/SharedState.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/widgets/TaskPanel.h"

namespace
{
using vt::test::describeInstance;
using vt::test::registerSharedState;

const bool taskPanel = registerSharedState ({ "the TaskPanel singleton",
                                              [] { return describeInstance (TaskPanel::getInstanceWithoutCreating()); },
                                              [] { TaskPanel::deleteInstance(); } });

const bool fonts = registerSharedState ({ "the VTFonts singleton",
                                          [] { return describeInstance (VTFonts::getInstanceWithoutCreating()); },
                                          [] { VTFonts::deleteInstance(); } });
} // namespace
