#include "core/UserSettings.h"

#include "core/FoldersManager.h"
#include "core/VTJson.h"

#include <BinaryData.h>
#include <VTVersion.h>

namespace UserSettings
{
juce::File getSettingsFile()
{
    return FoldersManager::getPropertiesFolder().getChildFile (juce::String (VT_APP_NAME) + ".settings");
}

juce::PropertiesFile::Options getOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = VT_APP_NAME;
    options.filenameSuffix = ".settings";
    options.folderName = "Vantrelle";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 0;
    return options;
}

bool seedDeploymentDefaults (juce::PropertiesFile& settings)
{
    const auto defaults
        = VTJson::parse (juce::String::fromUTF8 (BinaryData::DeploymentDefaults_json, BinaryData::DeploymentDefaults_jsonSize));
    bool added = false;

    if (auto* object = defaults.getDynamicObject())
        for (const auto& property : object->getProperties())
            if (!settings.containsKey (property.name.toString()))
            {
                settings.setValue (property.name.toString(), property.value);
                added = true;
            }

    if (added)
        settings.saveIfNeeded();

    return added;
}
} // namespace UserSettings
