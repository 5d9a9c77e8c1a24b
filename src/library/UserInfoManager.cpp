/*
 * Keeps one VTUser for the whole process and refreshes it in place, so that holders of the pointer
 * see each new profile. The constructor publishes it as VTUser's signed-in user; updateCurrentUser
 * then stores, copies and announces, in that order.
 */
#include "library/UserInfoManager.h"

#include "core/VTLogger.h"
#include "database/DBWrapper.h"

JUCE_IMPLEMENT_SINGLETON (UserInfoManager)

UserInfoManager::UserInfoManager() : m_currentUser (std::make_shared<VTUser>())
{
    VTUser::setSignedInUser (m_currentUser);
}

UserInfoManager::~UserInfoManager()
{
    clearSingletonInstance();

    // Another user may have been set since; that one stays.
    if (VTUser::getSignedInUser() == m_currentUser)
        VTUser::setSignedInUser (nullptr);
}

void UserInfoManager::updateCurrentUser (const juce::var& data)
{
    if (!data.isObject() && !data.isArray())
        return;

    // Kept so that a later sign-in without the service can restore the profile. The refresh goes on
    // whatever happens there.
    try
    {
        DBWrapper db;
        db.setUserInfo (data);
    }
    catch (const std::exception& error)
    {
        VTLogger::writeToLog ("UserInfoManager::updateCurrentUser: " + juce::String (error.what()), LogLevel::Error);
    }

    // A field missing from the data does not keep its old value: it becomes 0 or an empty text.
    auto& user = *m_currentUser;
    user.id = (int)data["id"];
    user.permissions = (int)data["permissions"];
    user.email = data["email"].toString();
    user.name = data["name"].toString();
    user.firstName = data["firstname"].toString();
    user.lastName = data["lastname"].toString();
    user.aboutMe = data["aboutme"].toString();
    user.getThumbnail()->setThumbnailURL (data["userimage"].toString());
    user.updateUserStorageInfo (data);

    // Called last, so that listeners find the fields already copied.
    m_listeners.callAsync (&Listener::currentUserChanged);
}

void UserInfoManager::addListener (Listener* listener)
{
    m_listeners.add (listener);
}

void UserInfoManager::removeListenerWithoutCreating (Listener* listener)
{
    if (auto* manager = getInstanceWithoutCreating())
        manager->m_listeners.remove (listener);
}
