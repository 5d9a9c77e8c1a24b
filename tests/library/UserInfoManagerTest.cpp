/*
 * Checks that the user info manager keeps one shared profile object, overwrites its fields on a
 * refresh, stores the JSON it was given and tells its listeners later, from the message loop. The
 * fixture reads the stored record back over a database connection of its own, so the tests compare
 * what is on disk with what they passed in. A test gets the manager through getInstance, hands it
 * parsed JSON, checks profile and record at once, and then runs the message loop before it looks
 * at the listener's count.
 */
#include "LibraryFixture.h"

#include "library/UserInfoManager.h"
#include "model/VTThumbnail.h"

#include <sqlite3.h>

namespace
{
using vt::test::LibraryFixture;

// Reads the email when the callback runs, not when the update was made, so lastEmail shows which
// state of the shared profile a late delivery sees.
struct CountingListener : UserInfoManager::Listener
{
    int calls = 0;
    juce::String lastEmail;

    void currentUserChanged() override
    {
        ++calls;
        lastEmail = UserInfoManager::getInstance()->getCurrentUser()->email;
    }
};

struct UserProfile : LibraryFixture
{
    void TearDown() override
    {
        // The manager is a singleton and would carry its profile into the next test, where id 0 or
        // no instance at all is expected.
        UserInfoManager::deleteInstance();
        LibraryFixture::TearDown();
    }

    /** The stored profile: the "userInfo" record of the mapped file, decrypted; void when there is none. */
    juce::var stored()
    {
        sqlite3* db = nullptr;
        juce::var result;
        const auto file = misc().getChildFile ("orm.sqlite");

        // Opened read-only, so looking for the record never creates the file: a missing database
        // makes the open fail and the result stays void.
        if (sqlite3_open_v2 (file.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        {
            sqlite3_stmt* statement = nullptr;

            if (sqlite3_prepare_v2 (db, "SELECT value FROM UserData WHERE key = 'userInfo'", -1, &statement, nullptr) == SQLITE_OK
                && sqlite3_step (statement) == SQLITE_ROW)
            {
                // The text belongs to the statement and is valid until it is finalized, so it is
                // decrypted and parsed before that.
                const auto* text = reinterpret_cast<const char*> (sqlite3_column_text (statement, 0));
                const auto plain = UserData::decryptData (text != nullptr ? text : "");
                result = juce::JSON::parse (juce::String::fromUTF8 (plain.data(), (int)plain.size()));
            }

            // Also reached when the prepare failed; finalizing a null statement does nothing.
            sqlite3_finalize (statement);
        }

        // Outside the success branch because SQLite usually hands out a handle even when opening
        // fails, and that one must be closed too.
        sqlite3_close_v2 (db);
        return result;
    }
};

// The permissions come as a string but are expected as the number 2, the storage limit does not
// fit 32 bits (their maximum is 4294967295), and "extra" has no field in the profile yet must
// survive in the stored record.
const char* fullProfile = R"({"id": 17, "permissions": "2", "email": "jo@a.b", "name": "Jo", "firstname": "Jo", "lastname": "Doe",
    "aboutme": "Drums", "userimage": "https://images.example/jo.png", "maxAvailableStorage": 5000000000,
    "uploadSpaceUsed": 12, "mediaLibrarySpaceUsed": 34, "extra": true})";
} // namespace

TEST_F (UserProfile, RefreshesTheSharedProfileInPlace)
{
    auto* manager = UserInfoManager::getInstance();
    const auto user = manager->getCurrentUser();
    ASSERT_NE (user, nullptr);
    EXPECT_EQ (user->id.load(), 0);
    EXPECT_TRUE (user->email.isEmpty());
    EXPECT_EQ (VTUser::getSignedInUser(), user);

    CountingListener listener;
    manager->addListener (&listener);
    // Added a second time on purpose: two refreshes must still give two calls below, not four.
    manager->addListener (&listener);

    manager->updateCurrentUser (juce::JSON::parse (fullProfile));
    EXPECT_EQ (manager->getCurrentUser(), user);
    EXPECT_EQ (user->id.load(), 17);
    EXPECT_EQ (user->permissions.load(), 2);
    EXPECT_EQ (user->email.get(), "jo@a.b");
    EXPECT_EQ (user->name.get(), "Jo");
    EXPECT_EQ (user->firstName.get(), "Jo");
    EXPECT_EQ (user->lastName.get(), "Doe");
    EXPECT_EQ (user->aboutMe.get(), "Drums");
    EXPECT_EQ (user->getThumbnail()->getURL(), "https://images.example/jo.png");
    EXPECT_EQ (user->maxAvailableStorage.load(), 5000000000ull);
    EXPECT_EQ (user->uploadSpaceUsed.load(), 12u);
    EXPECT_EQ (user->mediaLibrarySpaceUsed.load(), 34u);
    // Compared as one-line text, since two juce::var objects are equal only when they are the same
    // instance.
    EXPECT_EQ (juce::JSON::toString (stored(), true), juce::JSON::toString (juce::JSON::parse (fullProfile), true));

    // A later profile without some keys empties those fields.
    manager->updateCurrentUser (juce::JSON::parse (R"({"id": 17, "email": "new@a.b"})"));
    EXPECT_TRUE (user->aboutMe.isEmpty());
    EXPECT_EQ (user->mediaLibrarySpaceUsed.load(), 0u);

    // Two refreshes, two deliveries, each seeing the profile as it is when it runs.
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return listener.calls == 2; }));
    // Goes on after the second call so that a surplus delivery has time to show up in the count.
    vt::test::runMessageLoopFor (50);
    EXPECT_EQ (listener.calls, 2);
    EXPECT_EQ (listener.lastEmail, "new@a.b");

    UserInfoManager::removeListenerWithoutCreating (&listener);
    manager->updateCurrentUser (juce::JSON::parse (fullProfile));
    vt::test::runMessageLoopFor (50);
    EXPECT_EQ (listener.calls, 2);
}

TEST_F (UserProfile, IgnoresWhatIsNoObject)
{
    auto* manager = UserInfoManager::getInstance();
    CountingListener listener;
    manager->addListener (&listener);
    manager->updateCurrentUser (juce::JSON::parse (fullProfile));
    // Waits for the delivery of the valid profile first; otherwise it could arrive during the
    // later wait and hide what the refused values do.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return listener.calls == 1; }));

    for (const auto& value : { juce::var(), juce::var ("text"), juce::var (3), juce::var (true) })
        manager->updateCurrentUser (value);

    vt::test::runMessageLoopFor (50);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (manager->getCurrentUser()->id.load(), 17);
    EXPECT_EQ (juce::JSON::toString (stored(), true), juce::JSON::toString (juce::JSON::parse (fullProfile), true));

    // An array passes: it is stored, and every copied field becomes empty.
    manager->updateCurrentUser (juce::JSON::parse ("[1, 2]"));
    EXPECT_EQ (manager->getCurrentUser()->id.load(), 0);
    EXPECT_TRUE (manager->getCurrentUser()->email.isEmpty());
    EXPECT_EQ (manager->getCurrentUser()->maxAvailableStorage.load(), 0u);
    EXPECT_EQ (juce::JSON::toString (stored(), true), "[1, 2]");
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return listener.calls == 2; }));
    // The listener is a local, while the manager lives on until TearDown.
    UserInfoManager::removeListenerWithoutCreating (&listener);
}

TEST_F (UserProfile, DeletionDropsQueuedNotificationsAndKeepsHeldProfiles)
{
    CountingListener listener;
    // With no manager around, removing a listener must not create one, which the next line checks.
    UserInfoManager::removeListenerWithoutCreating (&listener);
    EXPECT_EQ (UserInfoManager::getInstanceWithoutCreating(), nullptr);

    auto* manager = UserInfoManager::getInstance();
    manager->addListener (&listener);
    const auto held = manager->getCurrentUser();
    manager->updateCurrentUser (juce::JSON::parse (fullProfile));
    // The message loop has not run since the update, so its notification is still queued when the
    // manager goes.
    UserInfoManager::deleteInstance();

    vt::test::runMessageLoopFor (100);
    EXPECT_EQ (listener.calls, 0);
    EXPECT_EQ (held->email.get(), "jo@a.b");
    EXPECT_EQ (VTUser::getSignedInUser(), nullptr);

    // A new manager starts with a new, empty profile.
    const auto fresh = UserInfoManager::getInstance()->getCurrentUser();
    // As held keeps the old profile alive, the new one cannot get the same address by chance.
    EXPECT_NE (fresh, held);
    EXPECT_TRUE (fresh->email.isEmpty());
}
