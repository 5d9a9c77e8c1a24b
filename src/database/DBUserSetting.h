#pragma once

#include <juce_core/juce_core.h>

#include <unordered_map>

/** The client settings kept per user in the CLIENT_SETTINGS table. The value 6 is not used. */
enum class DBUserSetting : int
{
    AUTO_LOGIN = 1,
    UPLOAD_MEDIA = 2,
    IMPORT_FOLDER_OPTION = 3,
    ROOT_PATH = 4,
    LAST_SOUND_LIB_UPDATE = 5,
    OPEN_GL_ENABLED = 7
};

/** The stored name of each setting; filled once during static initialisation and only read afterwards. */
extern const std::unordered_map<DBUserSetting, juce::String> DB_SETTINGS;
