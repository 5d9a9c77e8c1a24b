// Signs an account in with its password against the service of an installed environment, as the login window
// does; the application tests kill it at random moments.
//
//     vt_sign_in_helper <installed environment file> <e-mail address> <password>
//
// Exit code 0 when signed in, 1 when not.
#include "app/SignIn.h"
#include "core/FoldersManager.h"
#include "core/UserData.h"
#include "core/UserSettings.h"
#include "database/DBConnector.h"
#include "library/UserInfoManager.h"
#include "server/CurlShare.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"

int main (int argc, char** argv)
{
    if (argc != 4)
        return 2;

    const juce::ScopedJuceInitialiser_GUI juceLibrary;
    bool signedIn = false;
    {
        juce::PropertiesFile settings (FoldersManager::getPropertiesFolder().getChildFile ("sign-in-helper.settings"),
                                       UserSettings::getOptions());
        settings.setValue (UserSettings::SELECTED_ENVIRONMENT, juce::String::fromUTF8 (argv[1]));
        VTAPI::getInstance()->setUserSettings (&settings);
        UserData::setEncryptionKey ("a test key of the user data");

        const auto root = FoldersManager::getPropertiesFolder().getSiblingFile ("sign-in-helper-library");
        signedIn
            = SignIn::tryLogin (juce::String::fromUTF8 (argv[2]), juce::String::fromUTF8 (argv[3]), {}, root.getFullPathName())
                  .signedIn;

        UserInfoManager::deleteInstance();
        DBConnector::deleteInstance();
        FoldersManager::deleteInstance();
        OnlineChecker::deleteInstance();
        VTAPI::deleteInstance();
        CurlShare::deleteInstance();
    }
    return signedIn ? 0 : 1;
}
