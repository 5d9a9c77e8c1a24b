/*
 * Maps each setting to the text that keys its CLIENT_SETTINGS row; a changed name would no longer
 * find values already stored.
 */
#include "database/DBUserSetting.h"

const std::unordered_map<DBUserSetting, juce::String> DB_SETTINGS = {
    { DBUserSetting::AUTO_LOGIN, "autoLogin" },
    { DBUserSetting::UPLOAD_MEDIA, "uploadMedia" },
    { DBUserSetting::IMPORT_FOLDER_OPTION, "importFolderOption" },
    { DBUserSetting::ROOT_PATH, "rootPath" },
    { DBUserSetting::LAST_SOUND_LIB_UPDATE, "lastSoundLibUpdate" },
    { DBUserSetting::OPEN_GL_ENABLED, "openGlEnabled" },
};
