/*
 * Fills and reports a user profile and holds the process-wide pointer to the signed-in one.
 * Storage figures come in through updateUserStorageInfo() and go out through getData(), together
 * with the other fields and the avatar's address. The pointer has its own mutex, and callers get a
 * shared copy, so a profile they hold outlives its replacement.
 */
#include "model/VTUser.h"

#include <mutex>

namespace
{
std::mutex signedInLock;
std::shared_ptr<VTUser> signedInUser;
} // namespace

std::shared_ptr<VTThumbnail> VTUser::getThumbnail()
{
    // Held across both the test and the creation, so that two threads asking first get the same
    // object.
    const juce::SpinLock::ScopedLockType sl (thumbnailLock);

    if (thumbnail == nullptr)
        thumbnail = std::make_shared<VTThumbnail> (ThumbnailType::Image);

    return thumbnail;
}

void VTUser::updateUserStorageInfo (const juce::var& object)
{
    const auto read = [&object] (const char* key) { return (juce::uint64) (juce::int64)object.getProperty (key, 0); };

    maxAvailableStorage = read ("maxAvailableStorage");
    uploadSpaceUsed = read ("uploadSpaceUsed");
    mediaLibrarySpaceUsed = read ("mediaLibrarySpaceUsed");
}

juce::var VTUser::getData()
{
    // The names made once: each made from text looks itself up in the framework's locked string pool.
    static const juce::Identifier idKey ("id"), permissionsKey ("permissions"), nameKey ("name"), emailKey ("email"),
        firstnameKey ("firstname"), lastnameKey ("lastname"), aboutmeKey ("aboutme"), userimageKey ("userimage"),
        maxAvailableStorageKey ("maxAvailableStorage"), uploadSpaceUsedKey ("uploadSpaceUsed"),
        mediaLibrarySpaceUsedKey ("mediaLibrarySpaceUsed");

    auto* object = new juce::DynamicObject();
    object->setProperty (idKey, id.load());
    object->setProperty (permissionsKey, permissions.load());
    object->setProperty (nameKey, name.get());
    object->setProperty (emailKey, email.get());
    object->setProperty (firstnameKey, firstName.get());
    object->setProperty (lastnameKey, lastName.get());
    object->setProperty (aboutmeKey, aboutMe.get());
    object->setProperty (userimageKey, getThumbnail()->getURL());
    // Sent as text because var has no unsigned 64-bit type; read() above turns "5368709120" back
    // into the same number.
    object->setProperty (maxAvailableStorageKey, juce::String (maxAvailableStorage.load()));
    object->setProperty (uploadSpaceUsedKey, juce::String (uploadSpaceUsed.load()));
    object->setProperty (mediaLibrarySpaceUsedKey, juce::String (mediaLibrarySpaceUsed.load()));
    return juce::var (object);
}

std::shared_ptr<VTUser> VTUser::getSignedInUser()
{
    const std::lock_guard<std::mutex> sl (signedInLock);
    return signedInUser;
}

void VTUser::setSignedInUser (std::shared_ptr<VTUser> user)
{
    const std::lock_guard<std::mutex> sl (signedInLock);
    // The swap leaves the previous profile in the parameter, which is destroyed after the lock is
    // released, so its destructor never runs under the lock.
    signedInUser.swap (user);
}
