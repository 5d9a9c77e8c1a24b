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
    // On Linux JUCE would put the file in "~/Vantrelle"; an absolute folder name is taken as it stands.
    options.folderName = FoldersManager::getPropertiesFolder().getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 0;
    return options;
}

namespace
{
juce::var deploymentDefaults()
{
    return VTJson::parse (juce::String::fromUTF8 (BinaryData::DeploymentDefaults_json, BinaryData::DeploymentDefaults_jsonSize));
}
} // namespace

juce::String readValue (const juce::String& key)
{
    auto options = getOptions();
    options.doNotSave = true;
    const juce::PropertiesFile settings (getSettingsFile(), options);

    if (settings.containsKey (key))
        return settings.getValue (key);

    return deploymentDefaults()[juce::Identifier (key)].toString();
}

bool seedDeploymentDefaults (juce::PropertiesFile& settings)
{
    const auto defaults = deploymentDefaults();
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
