#pragma once

#include "core/VTMap.h"
#include "model/VTUser.h"

#include <juce_events/juce_events.h>

#include <memory>

/** The process-wide keeper of the signed-in user's profile: one VTUser object, shared with everyone who
    asks for it and refreshed in place whenever a new profile arrives from the service, stored in the user's
    database at each refresh and announced to the listeners on the message thread. Created on first use,
    deleted first at sign-out. */
class UserInfoManager : public juce::DeletedAtShutdown
{
public:
    /** Hears of each refresh of the profile, on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The profile has been refreshed. */
        virtual void currentUserChanged() = 0;
    };

    ~UserInfoManager() override;

    /** The current profile (never null); the same object for the manager's whole life. */
    std::shared_ptr<VTUser> getCurrentUser() const { return m_currentUser; }

    /** Takes a new profile (the service's user object): stores it in the user's database, copies its fields
        into the current profile and tells the listeners. A value that is neither an object nor an array
        changes nothing. */
    void updateCurrentUser (const juce::var& data);

    /** Registers a listener once. */
    void addListener (Listener* listener);

    /** Unregisters a listener when the manager exists; never creates it. */
    static void removeListenerWithoutCreating (Listener* listener);

    JUCE_DECLARE_SINGLETON (UserInfoManager, false)

private:
    UserInfoManager();

    std::shared_ptr<VTUser> m_currentUser;
    AsyncListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE (UserInfoManager)
};
