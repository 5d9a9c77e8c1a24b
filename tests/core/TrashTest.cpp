/*
 * Checks moving files and folders to the trash on real files: the content goes under "files" and a
 * description under "info", in the home trash or in one on the file's own volume. The helpers
 * build the expected values from the user's id and home folder and read the description back.
 * Other tests cover where the home trash lies and which paths count as being in a trash, both of
 * which follow the environment and the current user.
 */
#include "core/Trash.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace
{
/** Sets an environment variable for one test and puts the old value back. */
class ScopedEnvironment
{
public:
    // A null value removes the variable for the object's lifetime, which is how the default is
    // tested.
    ScopedEnvironment (const char* name, const char* value) : m_name (name)
    {
        // The old value is copied before the change, because setenv may invalidate the pointer
        // that getenv returned.
        if (const auto* old = std::getenv (name))
            m_old = old, m_hadValue = true;

        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (m_hadValue)
            ::setenv (m_name.c_str(), m_old.c_str(), 1);
        else
            ::unsetenv (m_name.c_str());
    }

private:
    std::string m_name, m_old;
    // Tells a variable that was unset from one that was set but empty, so that the destructor
    // restores the right one of the two.
    bool m_hadValue = false;
};

// The trash folders on a volume carry the user's id: for user 1000 they are ".Trash-1000" and
// ".Trash/1000".
juce::String uid()
{
    return juce::String ((juce::uint64)::getuid());
}

juce::File homeFile (const juce::String& relative)
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (relative);
}

// Takes the name the file has inside the trash, which may differ from its original name. Blank
// lines are dropped, so a final line break does not change the count, and a missing description
// gives an empty list.
juce::StringArray infoLines (const juce::File& trash, const juce::String& name)
{
    juce::StringArray lines;
    trash.getChildFile ("info").getChildFile (name + ".trashinfo").readLines (lines);
    lines.removeEmptyStrings();
    return lines;
}
} // namespace

TEST (Trash, HomeTrashFollowsXdgDataHome)
{
    {
        const ScopedEnvironment environment ("XDG_DATA_HOME", "/some/data");
        EXPECT_EQ (Trash::getHomeTrash(), juce::File ("/some/data/Trash"));
    }
    {
        // A relative value is not a valid base folder and is ignored.
        const ScopedEnvironment environment ("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ (Trash::getHomeTrash(), homeFile (".local/share/Trash"));
    }
    {
        const ScopedEnvironment environment ("XDG_DATA_HOME", nullptr);
        EXPECT_EQ (Trash::getHomeTrash(), homeFile (".local/share/Trash"));
    }
}

TEST (Trash, RecognisesFilesInsideATrash)
{
    const auto home = Trash::getHomeTrash().getFullPathName();
    const auto otherUid = juce::String ((juce::uint64)::getuid() + 1);

    // The home trash must match as a whole folder name: "Trash2" begins with the same text but is
    // another folder. On other volumes just the current user's trash counts, and the dot in
    // ".Trash-" matters. A ".." is folded before the answer: Trash/files/../../Kick.wav lies
    // beside the trash, not in it.
    const std::pair<juce::String, bool> cases[] = {
        { home, true },
        { home + "/files/Kick.wav", true },
        { home + "/info/Kick.wav.trashinfo", true },
        { home + "2/files/Kick.wav", false },
        { home.upToLastOccurrenceOf ("/", false, false) + "/Kick.wav", false },
        { "/media/disk/.Trash-" + uid() + "/files/Kick.wav", true },
        { "/media/disk/.Trash/" + uid() + "/files/Loops/Kick.wav", true },
        { "/media/disk/.Trash-" + otherUid + "/files/Kick.wav", false },
        { "/media/disk/.Trash/" + otherUid + "/files/Kick.wav", false },
        { "/media/disk/Trash-" + uid() + "/Kick.wav", false },
        { "/media/disk/Samples/Kick.wav", false },
        { home + "/../Trash/files/Kick.wav", true },
        { home + "/files/../../Kick.wav", false },
    };

    for (const auto& [path, inside] : cases)
        EXPECT_EQ (Trash::isInTrash (juce::File (path)), inside) << path;

    EXPECT_FALSE (Trash::isInTrash (juce::File()));
}

TEST (Trash, MovesAFileIntoTheHomeTrashWithItsInfo)
{
    const auto folder = vt::test::makeTempFolder ("trash");
    const auto file = folder.getChildFile (juce::String::fromUTF8 (u8"Pad \u00e9t\u00e9 #1.wav"));
    ASSERT_TRUE (file.replaceWithText ("pad"));

    juce::File trashed;
    ASSERT_TRUE (Trash::moveToTrash (file, &trashed));

    EXPECT_FALSE (file.exists());
    EXPECT_EQ (trashed, Trash::getHomeTrash().getChildFile ("files").getChildFile (file.getFileName()));
    EXPECT_EQ (trashed.loadFileAsString(), "pad");
    EXPECT_TRUE (Trash::isInTrash (trashed));

    const auto lines = infoLines (Trash::getHomeTrash(), file.getFileName());
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "[Trash Info]");
    // The name is percent-encoded from its UTF-8 bytes: a space becomes %20, the accented letter,
    // two bytes long, %C3%A9, and "#" %23. The slashes stay as they are.
    EXPECT_EQ (lines[1], "Path=" + folder.getFullPathName() + "/Pad%20%C3%A9t%C3%A9%20%231.wav");
    // The pattern is split into pieces because two question marks followed by "-" form a trigraph,
    // which a compiler may replace with "~".
    EXPECT_TRUE (lines[2].matchesWildcard ("DeletionDate=????" "-??" "-??T??:??:??", false)) << lines[2];

    struct stat info;
    ASSERT_EQ (::stat (Trash::getHomeTrash().getFullPathName().toRawUTF8(), &info), 0);
    // The mask leaves the permission bits without the file type; the trash must be open to its
    // owner alone.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}

TEST (Trash, TwoTrashedFilesOfOneNameBothStay)
{
    const auto first = vt::test::makeTempFolder ("trash").getChildFile ("Snare.wav");
    const auto second = vt::test::makeTempFolder ("trash").getChildFile ("Snare.wav");
    ASSERT_TRUE (first.replaceWithText ("one"));
    ASSERT_TRUE (second.replaceWithText ("two"));

    juce::File firstTrashed, secondTrashed;
    ASSERT_TRUE (Trash::moveToTrash (first, &firstTrashed));
    ASSERT_TRUE (Trash::moveToTrash (second, &secondTrashed));

    // The second file gets another name in the trash instead of replacing the first, and its
    // description goes by that new name while still recording the original path.
    EXPECT_NE (firstTrashed, secondTrashed);
    EXPECT_EQ (firstTrashed.loadFileAsString(), "one");
    EXPECT_EQ (secondTrashed.loadFileAsString(), "two");
    EXPECT_EQ (infoLines (Trash::getHomeTrash(), secondTrashed.getFileName())[1],
               "Path=" + second.getFullPathName().replace (" ", "%20"));
}

TEST (Trash, MovesFoldersAndRefusesWhatCannotGo)
{
    const auto folder = vt::test::makeTempFolder ("trash").getChildFile ("Loops");
    // create also makes the missing parent folder, so "Loops" exists with one file in it.
    ASSERT_TRUE (folder.getChildFile ("a.wav").create());

    juce::File trashed;
    ASSERT_TRUE (Trash::moveToTrash (folder, &trashed));
    EXPECT_TRUE (trashed.getChildFile ("a.wav").existsAsFile());

    EXPECT_FALSE (Trash::moveToTrash (folder)) << "already gone";
    EXPECT_FALSE (Trash::moveToTrash (trashed)) << "already in the trash";
    EXPECT_FALSE (Trash::moveToTrash (Trash::getHomeTrash())) << "the trash itself";
    EXPECT_FALSE (Trash::moveToTrash (juce::File()));
}

TEST (Trash, FilesOfAnotherVolumeGoToThatVolumesTrash)
{
    // /dev/shm is a memory file system on most machines: another device than the home folder.
    const juce::File volume ("/dev/shm");
    struct stat volumeInfo, homeInfo;

    // A volume's own trash is used when the device differs from the home folder's, so without a
    // second, writable device there is nothing to test.
    if (::stat ("/dev/shm", &volumeInfo) != 0 || ::access ("/dev/shm", W_OK) != 0
        || ::stat (vt::test::getTestHome().getFullPathName().toRawUTF8(), &homeInfo) != 0 || volumeInfo.st_dev == homeInfo.st_dev)
        GTEST_SKIP() << "no writable second volume";

    const auto ownTrash = volume.getChildFile (".Trash-" + uid());
    // Remembered so that the clean-up removes the trash folder just when this test caused it to be
    // made, and not one the user already had.
    const bool trashExisted = ownTrash.exists();
    const auto folder = volume.getChildFile ("vt-trash-test-" + juce::String (::getpid()));
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Hat.wav");
    ASSERT_TRUE (file.replaceWithText ("hat"));

    // The shared, sticky ".Trash" is used only when it exists; otherwise the volume's own ".Trash-<uid>".
    const auto expectedTrash = volume.getChildFile (".Trash").isDirectory() ? volume.getChildFile (".Trash/" + uid()) : ownTrash;

    juce::File trashed;
    const bool moved = Trash::moveToTrash (file, &trashed);
    // Read now, because the description is deleted below.
    const auto lines = infoLines (expectedTrash, trashed.getFileName());

    // The clean-up comes before the checks of the result: a failing ASSERT leaves the test at once
    // and would leave the files behind on the volume.
    trashed.deleteFile();
    expectedTrash.getChildFile ("info").getChildFile (trashed.getFileName() + ".trashinfo").deleteFile();
    folder.deleteRecursively();

    if (!trashExisted)
        ownTrash.deleteRecursively();

    ASSERT_TRUE (moved);
    EXPECT_TRUE (trashed.isAChildOf (expectedTrash));
    // The file is already deleted here, so the answer must come from its path.
    EXPECT_TRUE (Trash::isInTrash (trashed));
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[1], "Path=" + folder.getFileName() + "/Hat.wav") << "relative to the volume's top";
}
