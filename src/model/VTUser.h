#pragma once

#include "model/VTThumbnail.h"
#include "server/VTServerTask.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/** The signed-in user's profile: names, e-mail address, id, edit rights, storage figures and avatar.

    Task threads write the fields while views, the IPC server and the permission checks read them on other
    threads, so every field is read and replaced whole, without a lock around the profile. */
class VTUser
{
public:
    VTUser() = default;

    /** The avatar, made as an empty picture thumbnail on first use; the same object afterwards. */
    std::shared_ptr<VTThumbnail> getThumbnail();

    /** Reads "maxAvailableStorage", "uploadSpaceUsed" and "mediaLibrarySpaceUsed" as 64-bit integers
        (an absent key, or an argument that is not an object, gives 0). Notifies nobody. */
    void updateUserStorageInfo (const juce::var& object);

    /** The profile as a new JSON object: "id", "permissions", "name", "email", "firstname", "lastname",
        "aboutme", "userimage", then the three storage figures as unsigned decimal text. */
    juce::var getData();

    //==============================================================================
    /** The profile that the user-information manager holds while it lives (it registers it when made and
        clears it when deleted); an empty pointer when there is none. Any thread. */
    static std::shared_ptr<VTUser> getSignedInUser();
    static void setSignedInUser (std::shared_ptr<VTUser> user);

    //==============================================================================
    VTAtomicString email;
    VTAtomicString name;
    VTAtomicString firstName;
    VTAtomicString lastName;
    VTAtomicString aboutMe;
    /** The user's id on the service. */
    std::atomic<int> id { 0 };
    /** Edit rights: above 0 packs and factory collections; 2 also factory items. */
    std::atomic<int> permissions { 0 };
    std::atomic<juce::uint64> uploadSpaceUsed { 0 };
    std::atomic<juce::uint64> mediaLibrarySpaceUsed { 0 };
    std::atomic<juce::uint64> maxAvailableStorage { 0 };

private:
    std::shared_ptr<VTThumbnail> thumbnail;
    juce::SpinLock thumbnailLock;

    JUCE_DECLARE_NON_COPYABLE (VTUser)
};
