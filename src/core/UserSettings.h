#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** Keys of the application's settings file and where that file lives. */
namespace UserSettings
{
/** Full path of the library root the user chose; empty when none. */
inline const juce::String SOUND_LIB_ROOT_PATH { "SoundLibRootPath" };
/** Full path of the selected API environment file. */
inline const juce::String SELECTED_ENVIRONMENT { "SelectedEnvironment" };
/** The default environment's name. */
inline const juce::String DEFAULT_ENVIRONMENT { "DefaultEnvironment" };
/** The e-mail address of the last user who signed in; empty when none. */
inline const juce::String LAST_LOGGED_USER { "LastLoggedUser" };
/** The address the plugin server listens on. */
inline const juce::String IPC_HOST { "IpcHost" };
/** The port the plugin server listens on. */
inline const juce::String IPC_PORT { "IpcPort" };

// Deployment values kept in the settings rather than in the program. When a key is missing the
// application seeds it from its embedded deployment defaults.
/** Text that, written as a line of the marker file "mbldb.bin", switches trace logging on. */
inline const juce::String TRACE_ACCESS_CODE { "TraceAccessCode" };
/** Key of the cipher that protects the user data stored in the local database. */
inline const juce::String USER_DATA_KEY { "UserDataKey" };
/** Client-side key of the feature-flag service project. */
inline const juce::String FEATURE_FLAGS_MOBILE_KEY { "FeatureFlagsMobileKey" };
/** Address of the error-reporting project that crash reports name. */
inline const juce::String ERROR_REPORTING_DSN { "ErrorReportingDsn" };
/** The update host, whose "/update/" folder holds the update feed. */
inline const juce::String UPDATE_HOST { "UpdateHost" };

/** The settings file: "Velkora Harbex.settings" in the properties folder. */
juce::File getSettingsFile();

/** The options the application opens its settings file with; their default file is getSettingsFile(), so
    that juce::ApplicationProperties opens the same file. */
juce::PropertiesFile::Options getOptions();

/** The largest settings file that is read. */
constexpr size_t maxSettingsBytes = 4 * 1024 * 1024;

/** Makes sure the settings file can be read without harm before the framework reads it: a file that is no
    regular file (a named pipe would hold the reader for ever), larger than maxSettingsBytes, or that the
    bounded XML reader refuses (nested too deep, too many entities, no XML) is moved aside as
    "<name>.unreadable" with a line in the log, so that the settings start again from their defaults. True when
    the file is fit to read or absent. */
bool checkSettingsFile();

/** The settings file opened with getOptions() as a SettingsFile, after checkSettingsFile(). */
std::unique_ptr<juce::PropertiesFile> open();

/** One value of the settings file as stored, or the embedded deployment default when the file lacks it (or
    cannot be read safely). For start-up code that runs before the application has opened the settings. */
juce::String readValue (const juce::String& key);

/** Writes every deployment value that the settings lack from the embedded defaults; true when one was added. */
bool seedDeploymentDefaults (juce::PropertiesFile& settings);

/** The milliseconds between a change of the settings and their automatic save. */
constexpr int saveDelayMs = 3000;

/** Removes the temporary files that a process killed in the middle of a save of the settings file left next to
    it; the number removed. For the start, before the settings are opened: only one application runs. */
int removeStaleTemporaryFiles();

/** The application's settings file: saved saveDelayMs after a change and when it goes; an automatic save that
    fails is logged at Error (a caller of save() looks at its result). */
class SettingsFile : public juce::PropertiesFile
{
public:
    SettingsFile (const juce::File& file, const Options& options);
    ~SettingsFile() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
} // namespace UserSettings
