/*
 * Checks, opens and fills the application's settings file. Both open() and readValue() first run a
 * bounded trial read, which moves an unfit file out of the way before juce::PropertiesFile reads
 * the same path. Values that the file lacks come from JSON embedded in the program: readValue()
 * merely returns them, while seedDeploymentDefaults() stores and saves them. SettingsFile replaces
 * the framework's silent automatic saves with ones that log a failure.
 */
#include "core/UserSettings.h"

#include "core/FoldersManager.h"
#include "core/RegularFile.h"
#include "core/VTJson.h"
#include "core/VTLogger.h"
#include "core/VTXml.h"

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
    options.millisecondsBeforeSaving = saveDelayMs;
    return options;
}

namespace
{
juce::var deploymentDefaults()
{
    // If the embedded text does not parse, this is a void var: readValue() then yields an empty
    // string and seeding adds nothing.
    return VTJson::parse (juce::String::fromUTF8 (BinaryData::DeploymentDefaults_json, BinaryData::DeploymentDefaults_jsonSize));
}
} // namespace

bool checkSettingsFile()
{
    const auto file = getSettingsFile();

    // A dangling link is absent as well: the framework starts from nothing then.
    if (!file.exists())
        return true;

    juce::String reason;
    juce::MemoryBlock content;

    if (RegularFile::read (file, maxSettingsBytes, content, &reason))
    {
        const auto text = juce::String::createStringFromData (content.getData(), (int)content.getSize());

        // An empty file is one the framework reads as empty settings.
        if (text.trim().isEmpty() || VTXml::parse (text, VTXml::maxDepth, &reason) != nullptr)
            return true;

        if (reason.isEmpty())
            reason = "no XML";
    }

    const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");
    // Clears the target name first, even if a folder holds it, so only the latest refused file is
    // kept.
    aside.deleteRecursively();
    // Deletion is the fallback when the move fails; either way the path is free and the framework
    // finds no file.
    const bool moved = file.moveFileTo (aside) || file.deleteRecursively();
    VTLogger::writeToLog ("Settings: " + file.getFullPathName() + " could not be read safely (" + reason + "); "
                              + (moved ? "moved aside, the settings start from their defaults" : "it could not be moved aside"),
                          LogLevel::Error);
    return false;
}

std::unique_ptr<juce::PropertiesFile> open()
{
    // This must come first, because the PropertiesFile constructor reads the file at once.
    checkSettingsFile();
    return std::make_unique<SettingsFile> (getSettingsFile(), getOptions());
}

juce::String readValue (const juce::String& key)
{
    checkSettingsFile();
    auto options = getOptions();
    // This short-lived instance only reads, so it must never write to the file.
    options.doNotSave = true;
    const juce::PropertiesFile settings (getSettingsFile(), options);

    // Tests for the key, not for a non-empty value: a value stored as empty wins over the default.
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

    // Saves at once instead of after saveDelayMs. The result still tells that values were added,
    // even when this save fails.
    if (added && !settings.saveIfNeeded())
        VTLogger::writeToLog ("The settings file could not be saved: " + settings.getFile().getFullPathName(), LogLevel::Error);

    return added;
}

int removeStaleTemporaryFiles()
{
    // juce::TemporaryFile names its file after the target: "<name>_temp<hex digits><extension>".
    const auto settingsFile = getSettingsFile();
    // For "App.settings" the pattern is "App_temp*.settings", which matches "App_temp1f.settings"
    // but not the settings file itself.
    const auto pattern = settingsFile.getFileNameWithoutExtension() + "_temp*" + settingsFile.getFileExtension();
    int removed = 0;

    for (const auto& entry :
         juce::RangedDirectoryIterator (settingsFile.getParentDirectory(), false, pattern, juce::File::findFiles))
        removed += entry.getFile().deleteFile() ? 1 : 0;

    if (removed > 0)
        VTLogger::writeToLog ("Removed " + juce::String (removed) + " temporary settings file(s) left by an interrupted save",
                              LogLevel::Info);

    return removed;
}

SettingsFile::SettingsFile (const juce::File& file, const Options& options) : juce::PropertiesFile (file, options)
{
}

SettingsFile::~SettingsFile()
{
    // Saves before the base destructor does, as that one ignores the result; after a success it
    // finds nothing left to write.
    if (!saveIfNeeded())
        VTLogger::writeToLog ("The settings file could not be saved: " + getFile().getFullPathName(), LogLevel::Error);
}

void SettingsFile::timerCallback()
{
    // A save stops the timer even when it fails, so a failure is logged once and not every
    // saveDelayMs; the next change starts the timer again.
    if (!saveIfNeeded())
        VTLogger::writeToLog ("The settings file could not be saved: " + getFile().getFullPathName(), LogLevel::Error);
}
} // namespace UserSettings
