#include "model/VTUser.h"

#include <mutex>

namespace
{
std::mutex signedInLock;
std::shared_ptr<VTUser> signedInUser;
} // namespace

std::shared_ptr<VTThumbnail> VTUser::getThumbnail()
{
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
    auto* object = new juce::DynamicObject();
    object->setProperty ("id", id.load());
    object->setProperty ("permissions", permissions.load());
    object->setProperty ("name", name.get());
    object->setProperty ("email", email.get());
    object->setProperty ("firstname", firstName.get());
    object->setProperty ("lastname", lastName.get());
    object->setProperty ("aboutme", aboutMe.get());
    object->setProperty ("userimage", getThumbnail()->getURL());
    object->setProperty ("maxAvailableStorage", juce::String (maxAvailableStorage.load()));
    object->setProperty ("uploadSpaceUsed", juce::String (uploadSpaceUsed.load()));
    object->setProperty ("mediaLibrarySpaceUsed", juce::String (mediaLibrarySpaceUsed.load()));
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
    signedInUser.swap (user);
}
