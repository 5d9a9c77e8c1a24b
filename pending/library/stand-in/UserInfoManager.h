/*
 * Copies the permissions from a service reply to the signed-in user, keeping the current value
 * when the reply has none.
 */
#pragma once
// Stand-in; see LocalFilesManager.h.
#include "model/VTUser.h"
class UserInfoManager
{
public:
    static UserInfoManager* getInstance() { static UserInfoManager m; return &m; }
    void updateCurrentUser (const juce::var& data)
    {
        if (auto user = VTUser::getSignedInUser(); user != nullptr && data.isObject())
            user->permissions = (int) data.getProperty ("permissions", user->permissions.load());
    }
};
