/*
 * Runs the folder manager against real folders on disk: signing in, turning folder types into
 * paths, and moving a whole library to another root. The manager is a single shared instance, so
 * the fixture deletes it and the default root around its tests. Paths stay empty until a sign-in,
 * after which a move test fills the root, moves it and compares the disk with what getFolder and
 * getData answer. Listeners hear of a move only through the message loop, so tests run it before
 * reading what was recorded.
 */
#include "core/FoldersManager.h"
#include "support/FakeNotificationServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

using FolderType = FoldersManager::FolderType;

namespace
{
struct RecordingListener : public FoldersManager::Listener
{
    // Unregisters before the memory goes, so a manager that outlives the listener keeps no
    // dangling pointer. A test may already have deleted the manager: removal must then not bring a
    // new one to life, and must cope with a newer instance that never knew this listener.
    ~RecordingListener() override { FoldersManager::removeListenerWithoutCreating (this); }

    void folderChanged (FolderType type) override
    {
        types.push_back (type);
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    std::vector<FolderType> types;
    bool onMessageThread = false;
};

// Being a void function, it can use ASSERT_TRUE, but a failure leaves only this helper: the
// calling test is marked as failed and runs on without the file.
void write (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text));
}

class FoldersManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An instance left by an earlier test would still hold that test's user and root.
        FoldersManager::deleteInstance();
        defaultRoot().deleteRecursively();
        base = vt::test::makeTempFolder ("folders");
    }

    void TearDown() override
    {
        FoldersManager::deleteInstance();
        defaultRoot().deleteRecursively();
    }

    static juce::File defaultRoot()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Velkora");
    }

    // Signs jo.doe@a.b in with the library at root, in the default environment.
    FoldersManager& signIn (const juce::File& root)
    {
        // The reference holds only until the next deleteInstance, so a test that deletes the
        // manager has to sign in again and use the new one.
        auto& manager = *FoldersManager::getInstance();
        // With these values the user's folder is jo_doe_a_b directly under root: the dots and the
        // at sign become underscores, and the default environment adds no level of its own.
        manager.setUserFolders ("jo.doe@a.b", "DefaultEnvironment", root.getFullPathName());
        return manager;
    }

    // Lays out things a move could lose: nested files, a dot folder, another user's tree, a loose
    // file, a hidden file and a folder with nothing in it.
    void fillLibrary (const juce::File& root)
    {
        write (root.getChildFile ("jo_doe_a_b/Factory/Sources/Kick.zbs"), "kick");
        write (root.getChildFile ("jo_doe_a_b/.misc/vantrelle.sqlite"), "db");
        write (root.getChildFile ("other_user/User/Snare.wav"), "snare");
        write (root.getChildFile ("notes.txt"), "a file directly in the root");
        write (root.getChildFile (".hidden"), "hidden");
        root.getChildFile ("EmptyFolder").createDirectory();
    }

    // Compares contents and not just existence; a missing file reads as an empty text and so fails
    // too. Further files under root go unnoticed, which lets the merge test use it.
    void expectLibraryAt (const juce::File& root)
    {
        EXPECT_EQ (root.getChildFile ("jo_doe_a_b/Factory/Sources/Kick.zbs").loadFileAsString(), "kick");
        EXPECT_EQ (root.getChildFile ("jo_doe_a_b/.misc/vantrelle.sqlite").loadFileAsString(), "db");
        EXPECT_EQ (root.getChildFile ("other_user/User/Snare.wav").loadFileAsString(), "snare");
        EXPECT_EQ (root.getChildFile ("notes.txt").loadFileAsString(), "a file directly in the root");
        EXPECT_EQ (root.getChildFile (".hidden").loadFileAsString(), "hidden");
        EXPECT_TRUE (root.getChildFile ("EmptyFolder").isDirectory());
    }

    juce::File base;
};
} // namespace

TEST_F (FoldersManagerTest, BeforeSignInFoldersAreEmptyAndNothingIsCreated)
{
    EXPECT_EQ (FoldersManager::getFolder (FolderType::ROOT, false), juce::File());
    EXPECT_EQ (FoldersManager::getFolder (FolderType::MISC, true), juce::File());
    EXPECT_FALSE (defaultRoot().exists());
}

TEST_F (FoldersManagerTest, SignInPlacesTheUsersTree)
{
    // Environment file name, user folder under the root.
    const std::pair<const char*, const char*> cases[] = {
        { "DefaultEnvironment", "jo_doe_a_b" },
        { "DefaultEnvironment.json", "jo_doe_a_b" },
        { "", "jo_doe_a_b" },
        { "StagingEnvironment", "StagingEnvironment/jo_doe_a_b" },
        { "Staging.json", "Staging.json/jo_doe_a_b" },
    };

    // Taking two rows: StagingEnvironment gives Velkora/StagingEnvironment/jo_doe_a_b, while
    // DefaultEnvironment.json gives Velkora/jo_doe_a_b. The extension does not matter when the
    // default name is recognised, but stays in the level that another name adds, as with
    // Staging.json.
    for (const auto& [environment, userFolder] : cases)
    {
        FoldersManager::deleteInstance();
        auto& manager = *FoldersManager::getInstance();
        manager.setUserFolders ("jo.doe@a.b", environment, {});

        const auto root = defaultRoot();
        const auto user = root.getChildFile (userFolder);
        EXPECT_TRUE (root.isDirectory());
        EXPECT_EQ (FoldersManager::getFolder (FolderType::ROOT, false), root) << environment;
        EXPECT_EQ (FoldersManager::getFolder (FolderType::CURRENT_USER, false), user) << environment;
        EXPECT_EQ (FoldersManager::getFolder (FolderType::USER_PRESETS_OSC_UNISON, false),
                   user.getChildFile ("User/Presets/OSC/Unison"));
        // Sign-in makes the root but not the user's folder, and asking for paths with false leaves
        // it that way.
        EXPECT_FALSE (user.exists());
    }
}

TEST_F (FoldersManagerTest, EveryFolderTypeLiesUnderTheUserFolder)
{
    const auto root = base.getChildFile ("Chosen Library");
    signIn (root);
    const auto user = root.getChildFile ("jo_doe_a_b");

    // A chosen root is used as it is, without a "Velkora" level.
    EXPECT_EQ (FoldersManager::getFolder (FolderType::ROOT, false), root);
    // Pins the size of the table, since the loop below would pass just as well with an entry
    // missing. A new folder type has to raise this number.
    EXPECT_EQ (FoldersManager::RELATIVE_PATH.size(), 19u);

    // Takes its expectation from the manager's own table, so it proves that the paths are joined
    // under the user folder but not that the table is right; the two literal paths after it pin
    // samples of that.
    for (const auto& [type, relative] : FoldersManager::RELATIVE_PATH)
        EXPECT_EQ (FoldersManager::getFolder (type, false), user.getChildFile (relative.toString())) << (int)type;

    EXPECT_EQ (FoldersManager::getFolder (FolderType::IMAGES_CACHE, false), user.getChildFile (".misc/IMGSCACHE"));
    EXPECT_EQ (FoldersManager::getFolder (FolderType::FACTORY_SOURCES, false), user.getChildFile ("Factory/Sources"));
}

TEST_F (FoldersManagerTest, UserNameReplacesSpecialCharacters)
{
    auto& manager = *FoldersManager::getInstance();
    // Letters around the special characters show which one went wrong: m, backslash, n becomes
    // m_n, and n/o becomes n_o. The hyphen, underscore and plus sign stay.
    manager.setUserFolders ("a\"b#c@d,e;f:g<h>i*j^k|l?m\\n/o.p-q_r+s", "DefaultEnvironment", base.getFullPathName());

    EXPECT_EQ (manager.getData()["userName"].toString(), "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p-q_r+s");
    EXPECT_EQ (FoldersManager::getFolder (FolderType::CURRENT_USER, false).getParentDirectory(), base);
}

TEST_F (FoldersManagerTest, GetFolderCreatesOnRequest)
{
    signIn (base);
    const auto misc = base.getChildFile ("jo_doe_a_b/.misc");

    EXPECT_EQ (FoldersManager::getFolder (FolderType::MISC, false), misc);
    EXPECT_FALSE (misc.exists());
    EXPECT_EQ (FoldersManager::getFolder (FolderType::MISC, true), misc);
    EXPECT_TRUE (misc.isDirectory());
}

TEST_F (FoldersManagerTest, GetData)
{
    auto& manager = *FoldersManager::getInstance();
    manager.setUserFolders ("jo.doe@a.b", "StagingEnvironment", base.getFullPathName());

    const auto data = manager.getData();
    auto* object = data.getDynamicObject();
    ASSERT_NE (object, nullptr);

    juce::StringArray keys;
    for (const auto& property : object->getProperties())
        keys.add (property.name.toString());

    // Compares order as well as names, so reordering the properties fails too.
    EXPECT_EQ (keys, juce::StringArray ({ "rootFolder", "userName", "environment", "currentUserDir" }));
    EXPECT_EQ (data["rootFolder"].toString(), base.getFullPathName());
    EXPECT_EQ (data["userName"].toString(), "jo_doe_a_b");
    EXPECT_EQ (data["environment"].toString(), "StagingEnvironment");
    EXPECT_EQ (data["currentUserDir"].toString(), base.getChildFile ("StagingEnvironment/jo_doe_a_b").getFullPathName());
}

TEST_F (FoldersManagerTest, MoveTargetNaming)
{
    // Chosen folder, library root used.
    const std::pair<const char*, const char*> cases[] = {
        { "Ext", "Ext/Velkora" },
        { "Ext/Velkora", "Ext/Velkora" },
        { "Ext/velkora", "Ext/velkora/Velkora" },
    };

    // A folder named exactly Velkora becomes the root itself, and another gets a Velkora folder
    // inside. Case counts, so velkora is just another folder and the library ends up in
    // Ext/velkora/Velkora.
    for (const auto& [chosen, expectedRoot] : cases)
    {
        FoldersManager::deleteInstance();
        const auto root = base.getChildFile ("Current");
        auto& manager = signIn (root);
        write (root.getChildFile ("jo_doe_a_b/User/a.wav"), "a");

        const auto expected = base.getChildFile (expectedRoot);
        ASSERT_TRUE (manager.moveRootPath (base.getChildFile (chosen))) << chosen;
        EXPECT_EQ (FoldersManager::getFolder (FolderType::ROOT, false), expected);
        EXPECT_EQ (FoldersManager::getFolder (FolderType::USER, false), expected.getChildFile ("jo_doe_a_b/User"));
        EXPECT_EQ (expected.getChildFile ("jo_doe_a_b/User/a.wav").loadFileAsString(), "a");
        EXPECT_FALSE (root.exists());

        // Row two would otherwise meet row one's a.wav at the same path in Ext/Velkora, and a file
        // already in the way makes a move fail.
        base.getChildFile ("Ext").deleteRecursively();
    }
}

TEST_F (FoldersManagerTest, MoveTakesEverythingAndTellsListenersOnce)
{
    const auto root = base.getChildFile ("Velkora");
    auto& manager = signIn (root);
    fillLibrary (root);

    RecordingListener listener;
    manager.addListener (&listener);

    const auto target = base.getChildFile ("Elsewhere/Velkora");
    ASSERT_TRUE (manager.moveRootPath (target.getParentDirectory()));

    expectLibraryAt (target);
    EXPECT_FALSE (root.exists());
    EXPECT_EQ (FoldersManager::getFolder (FolderType::MISC, false), target.getChildFile ("jo_doe_a_b/.misc"));
    EXPECT_EQ (manager.getData()["currentUserDir"].toString(), target.getChildFile ("jo_doe_a_b").getFullPathName());

    // Nothing is delivered inside moveRootPath itself; the call arrives once the message loop
    // runs.
    EXPECT_TRUE (listener.types.empty());
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return !listener.types.empty(); }));
    // Gives a second notification time to arrive, which the wait above would miss because it ends
    // at the first.
    vt::test::runMessageLoopFor (50);
    // One call with ROOT stands for the whole tree; the folder types below it get none of their
    // own.
    EXPECT_EQ (listener.types, std::vector<FolderType> { FolderType::ROOT });
    EXPECT_TRUE (listener.onMessageThread);
}

TEST_F (FoldersManagerTest, MoveToTheCurrentRootChangesNothing)
{
    const auto root = base.getChildFile ("Velkora");
    auto& manager = signIn (root);
    fillLibrary (root);

    RecordingListener listener;
    manager.addListener (&listener);

    // The same folder: written out, as the folder that holds it, and through a link to that folder.
    const auto link = base.getChildFile ("Link");
    // Link sits in base and points back to base, so Link/Velkora is the current root under a
    // different path. Comparing path texts alone would take it for another folder.
    ASSERT_TRUE (base.createSymbolicLink (link, true));

    // Each counts as success although nothing is moved: root already has the right name, and the
    // other two lead to it once the Velkora level is added.
    for (const auto& same : { root, base, link })
        EXPECT_TRUE (manager.moveRootPath (same)) << same.getFullPathName();

    expectLibraryAt (root);
    EXPECT_EQ (FoldersManager::getFolder (FolderType::ROOT, false), root);
    vt::test::runMessageLoopFor (50);
    EXPECT_TRUE (listener.types.empty());
}

TEST_F (FoldersManagerTest, NamesDifferingInCaseAreDifferentFolders)
{
    // Relies on a file system that tells case apart; elsewhere lib and LIB would be one folder,
    // and the old root could not be gone afterwards.
    const auto root = base.getChildFile ("lib/Velkora");
    auto& manager = signIn (root);
    fillLibrary (root);

    const auto target = base.getChildFile ("LIB/Velkora");
    ASSERT_TRUE (manager.moveRootPath (target));

    expectLibraryAt (target);
    EXPECT_FALSE (root.exists());
    EXPECT_EQ (FoldersManager::getFolder (FolderType::ROOT, false), target);
}

TEST_F (FoldersManagerTest, MoveBeforeSignInIsRefused)
{
    auto& manager = *FoldersManager::getInstance();
    const auto chosen = base.getChildFile ("Ext");

    EXPECT_FALSE (manager.moveRootPath (chosen));
    // The target folder is made before the refusal and stays, while the root remains unset.
    EXPECT_TRUE (chosen.getChildFile ("Velkora").isDirectory());
    EXPECT_EQ (FoldersManager::getFolder (FolderType::ROOT, false), juce::File());
}

TEST_F (FoldersManagerTest, MoveIntoOrAroundItselfIsRefused)
{
    const auto root = base.getChildFile ("Outer/Velkora");
    auto& manager = signIn (root);
    fillLibrary (root);

    RecordingListener listener;
    manager.addListener (&listener);

    // Into a folder inside the library, and into a "Velkora" folder deep in the user's own tree.
    EXPECT_FALSE (manager.moveRootPath (root.getChildFile ("Sub")));
    // Already named Velkora, so no level is added and the path itself lies inside the root.
    // Copying there would write into the tree being read, and removing the old root would take the
    // copy with it.
    EXPECT_FALSE (manager.moveRootPath (root.getChildFile ("jo_doe_a_b/Factory/Velkora")));
    EXPECT_FALSE (root.getChildFile ("Sub").exists());
    expectLibraryAt (root);
    EXPECT_EQ (FoldersManager::getFolder (FolderType::ROOT, false), root);
    vt::test::runMessageLoopFor (50);
    EXPECT_TRUE (listener.types.empty());

    // A root inside the folder that the move would use.
    FoldersManager::deleteInstance();
    // Choosing base makes the target base/Velkora, the parent of this root, so the old library
    // would lie inside the new one.
    const auto inner = base.getChildFile ("Velkora/inner");
    auto& second = signIn (inner);
    fillLibrary (inner);
    EXPECT_FALSE (second.moveRootPath (base));
    expectLibraryAt (inner);
    EXPECT_EQ (FoldersManager::getFolder (FolderType::ROOT, false), inner);
}

TEST_F (FoldersManagerTest, FailedMoveKeepsTheLibraryAndWhatTheTargetHeld)
{
    const auto root = base.getChildFile ("Velkora");
    auto& manager = signIn (root);
    fillLibrary (root);
    write (root.getChildFile ("jo_doe_a_b/User/Clash.wav"), "library's");

    // The target already holds a folder of the same name with a file of its own, and a file the copy would replace.
    const auto target = base.getChildFile ("Ext/Velkora");
    // A shared folder alone is no obstacle, as the merging test shows; here it is the file
    // User/Clash.wav that makes the move fail.
    write (target.getChildFile ("jo_doe_a_b/Factory/Mine.txt"), "mine");
    write (target.getChildFile ("jo_doe_a_b/User/Clash.wav"), "target's");

    EXPECT_FALSE (manager.moveRootPath (target.getParentDirectory()));

    expectLibraryAt (root);
    EXPECT_EQ (root.getChildFile ("jo_doe_a_b/User/Clash.wav").loadFileAsString(), "library's");
    EXPECT_EQ (FoldersManager::getFolder (FolderType::ROOT, false), root);

    // What the target held is still there, and nothing the move wrote is left behind.
    EXPECT_EQ (target.getChildFile ("jo_doe_a_b/Factory/Mine.txt").loadFileAsString(), "mine");
    EXPECT_EQ (target.getChildFile ("jo_doe_a_b/User/Clash.wav").loadFileAsString(), "target's");

    juce::StringArray left;
    // Walks hidden entries and folders too, so a leftover .misc or an empty Sources folder would
    // lengthen the list.
    for (const auto& file :
         target.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        left.add (file.getRelativePathFrom (target));

    left.sort (false);
    EXPECT_EQ (left,
               juce::StringArray ({ "jo_doe_a_b", "jo_doe_a_b/Factory", "jo_doe_a_b/Factory/Mine.txt", "jo_doe_a_b/User",
                                    "jo_doe_a_b/User/Clash.wav" }));
}

TEST_F (FoldersManagerTest, MoveMergesIntoAnExistingTarget)
{
    const auto root = base.getChildFile ("Velkora");
    auto& manager = signIn (root);
    fillLibrary (root);

    const auto target = base.getChildFile ("Ext/Velkora");
    write (target.getChildFile ("jo_doe_a_b/Factory/Mine.txt"), "mine");
    write (target.getChildFile ("someone_else/User/Theirs.wav"), "theirs");

    ASSERT_TRUE (manager.moveRootPath (target));

    expectLibraryAt (target);
    EXPECT_EQ (target.getChildFile ("jo_doe_a_b/Factory/Mine.txt").loadFileAsString(), "mine");
    EXPECT_EQ (target.getChildFile ("someone_else/User/Theirs.wav").loadFileAsString(), "theirs");
    EXPECT_FALSE (root.exists());
}

TEST_F (FoldersManagerTest, AVanishedRootFallsBackToTheDefaultAndTellsTheUser)
{
    vt::test::FakeNotificationServer server;
    const auto root = base.getChildFile ("Removable/Velkora");
    signIn (root);
    ASSERT_TRUE (root.getParentDirectory().deleteRecursively());

    // The loss is noticed in this call, with no new sign-in: the root switches to the default
    // while the user stays the same, and the folder is created there.
    const auto misc = FoldersManager::getFolder (FolderType::MISC, true);
    EXPECT_EQ (misc, defaultRoot().getChildFile ("jo_doe_a_b/.misc"));
    EXPECT_TRUE (misc.isDirectory());
    EXPECT_EQ (FoldersManager::getFolder (FolderType::ROOT, false), defaultRoot());

    if (server.isRunning())
    {
        EXPECT_TRUE (vt::test::waitUntil (
            [&] {
                return server.hasReceived ("The location of the Velkora folder has been changed",
                                           "The default path will be used");
            }));
    }
}

TEST_F (FoldersManagerTest, GetFolderFromManyThreads)
{
    signIn (base);
    const auto expected = base.getChildFile ("jo_doe_a_b/User/Sources");
    std::vector<std::thread> threads;
    std::atomic<int> mismatches { 0 };

    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&]
            {
                for (int i = 0; i < 500; ++i)
                    if (FoldersManager::getFolder (FolderType::USER_SOURCES, false) != expected)
                        ++mismatches;
            });

    // The threads hold references to locals of this test, so they must end before those go;
    // destroying an unjoined std::thread would also end the program.
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (mismatches.load(), 0);
}

TEST_F (FoldersManagerTest, RemoveListenerWithoutCreatingNeverCreates)
{
    FoldersManager::deleteInstance();
    RecordingListener listener;
    FoldersManager::removeListenerWithoutCreating (&listener);
    EXPECT_EQ (FoldersManager::getInstanceWithoutCreating(), nullptr);
}

// Needs no fixture, as no user signs in. XDG_CONFIG_HOME has to hold an absolute path, because the
// expected folder is built from it.
TEST (FoldersManagerProperties, PropertiesFolderFollowsXdgConfigHome)
{
    EXPECT_EQ (FoldersManager::getPropertiesFolder(),
               juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})).getChildFile ("Vantrelle"));
}

TEST_F (FoldersManagerTest, TheNewRootIsStoredAfterTheCopyAndBeforeTheOldRootGoesAndARefusalKeepsTheLibrary)
{
    const auto root = base.getChildFile ("Velkora");
    auto& manager = signIn (root);
    fillLibrary (root);
    const auto target = base.getChildFile ("Ext/Velkora");

    // While the new root is stored, the old one waits whole beside its place.
    const auto steppedAside = [&]
    {
        const auto found = base.findChildFiles (juce::File::findDirectories, false, ".Velkora-moving-*");
        // An expectation and not an assertion, because a lambda returning a value cannot use the
        // ASSERT macros; the empty file returned then makes the library check fail.
        EXPECT_EQ (found.size(), 1);
        return found.isEmpty() ? juce::File() : found.getFirst();
    };

    // Refused: the copies are taken back and the library stays.
    int asked = 0;
    // The callback stands for storing the new path. When it runs, the library exists twice,
    // complete in the target and complete under the stepped-aside name, so either answer can still
    // be carried out: false puts the old root back and true lets it go.
    EXPECT_FALSE (manager.moveRootPath (target,
                                        [&] (const juce::File& stored)
                                        {
                                            ++asked;
                                            EXPECT_EQ (stored, target);
                                            expectLibraryAt (target);
                                            expectLibraryAt (steppedAside());
                                            return false;
                                        }));
    EXPECT_EQ (asked, 1);
    expectLibraryAt (root);
    EXPECT_EQ (FoldersManager::getFolder (FolderType::ROOT, false), root);
    EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 0);
    EXPECT_FALSE (target.getChildFile (FoldersManager::MOVE_MARKER_NAME).exists());

    // Stored: the old root goes only afterwards.
    EXPECT_TRUE (manager.moveRootPath (target,
                                       [&] (const juce::File&)
                                       {
                                           ++asked;
                                           expectLibraryAt (steppedAside());
                                           return true;
                                       }));
    EXPECT_EQ (asked, 2);
    expectLibraryAt (target);
    EXPECT_FALSE (root.exists());
    EXPECT_FALSE (target.getChildFile (FoldersManager::MOVE_MARKER_NAME).exists());
    EXPECT_EQ (base.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // Ext; no remains of the old root
}

TEST_F (FoldersManagerTest, ARootSteppedAsideByAMoveKilledBeforeTheStoreIsPutBackAtSignIn)
{
    // What a move killed between the old root's stepping aside and the storing of the new root leaves.
    const auto root = base.getChildFile ("Velkora");
    // Nothing exists at root itself, so sign-in has to put this folder back there and not settle
    // for an empty new root.
    fillLibrary (base.getChildFile (".Velkora-moving-5eed"));

    signIn (root);
    expectLibraryAt (root);
    EXPECT_FALSE (base.getChildFile (".Velkora-moving-5eed").exists());
    EXPECT_EQ (FoldersManager::getFolder (FolderType::ROOT, false), root);
}

TEST_F (FoldersManagerTest, WhatAnInterruptedMoveLeftInTheTargetGoesExactlyAndTheMoveSucceeds)
{
    const auto root = base.getChildFile ("Velkora");
    auto& manager = signIn (root);
    fillLibrary (root);

    // The target held a folder of someone else's; a killed move then left part of its copy and its journal.
    const auto target = base.getChildFile ("Ext/Velkora");
    write (target.getChildFile ("someone_else/Theirs.wav"), "theirs");
    // Cut short, two bytes of the four in kick, as a copy stopped midway leaves it. Were it still
    // there, it would block the new copy as Clash.wav does in the failing move.
    write (target.getChildFile ("jo_doe_a_b/Factory/Sources/Kick.zbs"), "ki");
    write (target.getChildFile ("notes.txt"), "a file directly");
    const auto outside = base.getChildFile ("outside.txt");
    write (outside, "not the move's");

    juce::MemoryOutputStream journal;
    for (const auto& path :
         { target.getChildFile ("jo_doe_a_b").getFullPathName(), target.getChildFile ("jo_doe_a_b/Factory").getFullPathName(),
           target.getChildFile ("jo_doe_a_b/Factory/Sources").getFullPathName(),
           target.getChildFile ("jo_doe_a_b/Factory/Sources/Kick.zbs").getFullPathName(),
           target.getChildFile ("notes.txt").getFullPathName(),
           // A journal is a file like others: what it names outside the target stays.
           outside.getFullPathName(), target.getChildFile ("../../outside.txt").getFullPathName(), juce::String ("outside.txt") })
    {
        // Each path ends in a zero byte, which no path can contain, so names with spaces or line
        // breaks stay whole.
        journal << path;
        journal.writeByte (0);
    }
    ASSERT_TRUE (
        target.getChildFile (FoldersManager::MOVE_MARKER_NAME).replaceWithData (journal.getData(), journal.getDataSize()));

    // Success shows that the leftovers went first: Kick.zbs and notes.txt would otherwise stand in
    // the way.
    EXPECT_TRUE (manager.moveRootPath (target));
    expectLibraryAt (target);
    EXPECT_EQ (target.getChildFile ("someone_else/Theirs.wav").loadFileAsString(), "theirs");
    EXPECT_EQ (outside.loadFileAsString(), "not the move's");
    EXPECT_FALSE (target.getChildFile (FoldersManager::MOVE_MARKER_NAME).exists());
    EXPECT_FALSE (root.exists());
}
