#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Keys of the application's settings file and where that file lives. */
namespace UserSettings
{
/** Full path of the library root the user chose; empty when none. */
inline const juce::String SOUND_LIB_ROOT_PATH { "SoundLibRootPath" };
/** Full path of the selected API environment file. */
inline const juce::String SELECTED_ENVIRONMENT { "SelectedEnvironment" };
/** The default environment's name. */
inline const juce::String DEFAULT_ENVIRONMENT { "DefaultEnvironment" };

// Deployment values kept in the settings rather than in the program. When a key is missing the
// application seeds it from its embedded deployment defaults.
/** Text that, written as a line of the marker file "mbldb.bin", switches trace logging on. */
inline const juce::String TRACE_ACCESS_CODE { "TraceAccessCode" };
/** Key of the cipher that protects the user data stored in the local database. */
inline const juce::String USER_DATA_KEY { "UserDataKey" };
/** Client-side key of the feature-flag service project. */
inline const juce::String FEATURE_FLAGS_MOBILE_KEY { "FeatureFlagsMobileKey" };

/** The settings file: "Velkora Harbex.settings" in the properties folder. */
juce::File getSettingsFile();

/** The options the application opens its settings file with. */
juce::PropertiesFile::Options getOptions();

/** Writes every deployment value that the settings lack from the embedded defaults; true when one was added. */
bool seedDeploymentDefaults (juce::PropertiesFile& settings);
} // namespace UserSettings
