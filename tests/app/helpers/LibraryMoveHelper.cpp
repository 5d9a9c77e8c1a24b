// Moves the library of jo.doe@a.b from the root the settings name into the folder given, as the application
// does; the library tests kill it at random moments.
//
//     vt_library_move_helper <target folder>
//
// Exit code 0 when the library now lives in the target, 1 when the move was refused.
#include "app/VantrelleClientApplication.h"
#include "core/FoldersManager.h"
#include "core/UserSettings.h"

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;

    const juce::ScopedJuceInitialiser_GUI juceLibrary;
    bool moved = false;
    {
        UserSettings::SettingsFile settings (UserSettings::getSettingsFile(), UserSettings::getOptions());
        FoldersManager::getInstance()->setUserFolders ("jo.doe@a.b", "DefaultEnvironment",
                                                       settings.getValue (UserSettings::SOUND_LIB_ROOT_PATH));
        moved = VantrelleClientApplication::moveLibraryRoot (&settings, juce::File (juce::String::fromUTF8 (argv[1])));
    }
    FoldersManager::deleteInstance();
    return moved ? 0 : 1;
}
