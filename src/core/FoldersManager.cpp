#include "core/FoldersManager.h"

JUCE_IMPLEMENT_SINGLETON (FoldersManager)

FoldersManager::~FoldersManager()
{
    clearSingletonInstance();
}

juce::File FoldersManager::getPropertiesFolder()
{
    const auto xdgConfig = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = juce::File::isAbsolutePath (xdgConfig)
                          ? juce::File (xdgConfig)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");

    return base.getChildFile ("Vantrelle");
}
