// The properties folder lives in a translation unit of its own: the logger and the request layer need it,
// and linking it must not drag the whole folder manager (and the desktop services it uses) into every program.
#include "core/FoldersManager.h"

juce::File FoldersManager::getPropertiesFolder()
{
    const auto xdgConfig = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = juce::File::isAbsolutePath (xdgConfig)
        ? juce::File (xdgConfig)
        : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");

    return base.getChildFile ("Vantrelle");
}
