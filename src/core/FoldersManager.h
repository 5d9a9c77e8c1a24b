#pragma once

#include "core/VTMap.h"

#include <juce_events/juce_events.h>

/** Where everything of the signed-in user lives on disk: the library root, the user's folder tree under it,
    and the application's properties folder. */
class FoldersManager : public juce::DeletedAtShutdown
{
public:
    /** The application's properties folder: "Vantrelle" in $XDG_CONFIG_HOME (default ~/.config). Not created here. */
    static juce::File getPropertiesFolder();

    ~FoldersManager() override;

    JUCE_DECLARE_SINGLETON (FoldersManager, false)
    JUCE_DECLARE_NON_COPYABLE (FoldersManager)

private:
    FoldersManager() = default;
};
