// The user interface's process-wide state that tests must leave as they found it.
#include "support/SharedState.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/widgets/TaskPanel.h"
#include "ui/widgets/VTHideChildrenOnResizeComponent.h"

namespace
{
using vt::test::describeInstance;
using vt::test::Layer;
using vt::test::registerSharedState;

// Registers two user interface singletons and one static switch during static initialisation, each
// with a function that describes it and one that sets it back. The singletons are looked up
// without being created and are reset by deletion.
const bool taskPanel
    = registerSharedState (Layer::ui,
                           { "the TaskPanel singleton", [] { return describeInstance (TaskPanel::getInstanceWithoutCreating()); },
                             [] { TaskPanel::deleteInstance(); } });

const bool fonts
    = registerSharedState (Layer::ui,
                           { "the VTFonts singleton", [] { return describeInstance (VTFonts::getInstanceWithoutCreating()); },
                             [] { VTFonts::deleteInstance(); } });

// The word "off" refers to the suspension, not to the hiding: it is reported while
// isHidingSuspended() is false, which is also the value the reset restores.
const bool hidingSwitch = registerSharedState (
    Layer::ui,
    { "the hide-on-resize switch",
      [] { return juce::String (VTHideChildrenOnResizeComponent::isHidingSuspended() ? "suspended" : "off"); },
      [] { VTHideChildrenOnResizeComponent::setHidingSuspended (false); } });
} // namespace
