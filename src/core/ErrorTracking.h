#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vtrl::helpers
{
/** Error and crash reporting as the application sees it: which user the reports name. */
class ErrorTracking
{
public:
    virtual ~ErrorTracking() = default;

    /** Names the signed-in user in later reports (its `id` and `email`), or no user for an empty pointer.
        The e-mail address itself never reaches a report: only its MD5 digest does. Message thread. */
    template <typename User> void setUser (const std::shared_ptr<User>& user)
    {
        if (user == nullptr)
            removeUser();
        else
            setUserIdentity (static_cast<int> (user->id), juce::String (user->email));
    }

    /** Names the user with this id and e-mail address in later reports. */
    virtual void setUserIdentity (int id, const juce::String& email) = 0;

    /** Reports name no user from now on. */
    virtual void removeUser() = 0;
};
} // namespace vtrl::helpers
