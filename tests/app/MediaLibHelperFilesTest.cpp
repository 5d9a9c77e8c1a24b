// Which files a drop on the library hands to the import, and which files of library items may leave the
// application in a drag: real files on disk, special files among them, links leading in and out of the user's
// folder, and names that reach no file.
#include "app/DragOutFiles.h"
#include "app/MediaLibHelper.h"
#include "core/FoldersManager.h"
#include "core/PathGuard.h"
#include "core/RegularFile.h"
#include "model/VTMediaLibFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace
{
/** The look-ups of paths this thread makes while `counting` is set, by kind: whole paths resolved or looked at
    (every element of the path walked again) and names looked up in an open folder. */
struct PathLookups
{
    bool counting = false;
    int wholePaths = 0;
    int namesInFolder = 0;
};
thread_local PathLookups pathLookups;

template <typename Function> Function nextDefinition (const char* name)
{
    return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
}
} // namespace

// The C library's path look-ups, counted on the way through for the thread that asked.
extern "C" char* realpath (const char* __restrict path, char* __restrict resolved) noexcept
{
    static const auto real = nextDefinition<char* (*)(const char*, char*)> ("realpath");
    pathLookups.wholePaths += pathLookups.counting ? 1 : 0;
    return real (path, resolved);
}

extern "C" int stat (const char* __restrict path, struct stat* __restrict status) noexcept
{
    static const auto real = nextDefinition<int (*) (const char*, struct stat*)> ("stat");
    pathLookups.wholePaths += pathLookups.counting ? 1 : 0;
    return real (path, status);
}

extern "C" int lstat (const char* __restrict path, struct stat* __restrict status) noexcept
{
    static const auto real = nextDefinition<int (*) (const char*, struct stat*)> ("lstat");
    pathLookups.wholePaths += pathLookups.counting ? 1 : 0;
    return real (path, status);
}

extern "C" int fstatat (int folder, const char* __restrict name, struct stat* __restrict status, int flags) noexcept
{
    static const auto real = nextDefinition<int (*) (int, const char*, struct stat*, int)> ("fstatat");
    pathLookups.namesInFolder += pathLookups.counting ? 1 : 0;
    return real (folder, name, status, flags);
}

namespace
{
/** A listening Unix socket bound at the path for the life of the object. */
struct BoundSocket
{
    explicit BoundSocket (const juce::File& path)
    {
        fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        path.getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path) - 1);
        bound = fd >= 0 && ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    }
    ~BoundSocket()
    {
        if (fd >= 0)
            ::close (fd);
    }
    int fd = -1;
    bool bound = false;
};

bool makeLink (const juce::File& target, const juce::File& link)
{
    return ::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
}

struct MediaLibHelperFilesTest : ::testing::Test
{
    void TearDown() override { FoldersManager::deleteInstance(); }
};
} // namespace

TEST_F (MediaLibHelperFilesTest, ADropKeepsOnlyExistingRegularFilesAndFolders)
{
    const auto folder = vt::test::makeTempFolder ("drop");
    const auto wav = folder.getChildFile ("kick.wav");
    ASSERT_TRUE (wav.replaceWithText ("RIFF"));
    const auto kit = folder.getChildFile ("Kit");
    ASSERT_TRUE (kit.createDirectory());
    const auto pipe = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    // Socket paths are short: bound in a short folder of its own.
    const auto socketFolder = juce::File ("/tmp").getNonexistentChildFile ("vtsock", "");
    ASSERT_TRUE (socketFolder.createDirectory());
    const auto socketPath = socketFolder.getChildFile ("s.wav");
    BoundSocket socket (socketPath);
    ASSERT_TRUE (socket.bound);
    const auto linkToWav = folder.getChildFile ("link.wav");
    ASSERT_TRUE (makeLink (wav, linkToWav));
    const auto linkToPipe = folder.getChildFile ("linkpipe.wav");
    ASSERT_TRUE (makeLink (pipe, linkToPipe));
    const auto dangling = folder.getChildFile ("dangling.wav");
    ASSERT_TRUE (makeLink (folder.getChildFile ("gone.wav"), dangling));

    struct Case
    {
        const char* what;
        juce::String path;
        bool kept;
    };
    const Case cases[] = {
        { "a regular file", wav.getFullPathName(), true },
        { "a folder", kit.getFullPathName(), true },
        { "a link to a regular file", linkToWav.getFullPathName(), true },
        { "a named pipe", pipe.getFullPathName(), false },
        { "a link to a named pipe", linkToPipe.getFullPathName(), false },
        { "a socket", socketPath.getFullPathName(), false },
        { "a character device", "/dev/null", false },
        { "a missing path", folder.getChildFile ("missing.wav").getFullPathName(), false },
        { "a dangling link", dangling.getFullPathName(), false },
        { "an empty path", "", false },
    };

    juce::StringArray all, expected;
    for (const auto& c : cases)
    {
        EXPECT_EQ (MediaLibHelper::filesForDrop ({ c.path }).size(), c.kept ? 1 : 0) << c.what;
        all.add (c.path);
        if (c.kept)
        {
            char real[PATH_MAX + 1] {};
            expected.add (c.path == linkToWav.getFullPathName() && ::realpath (wav.getFullPathName().toRawUTF8(), real) != nullptr
                              ? juce::String::fromUTF8 (real)
                              : c.path);
        }
    }
    // Together: the kept ones in their order, a link as the place it leads to.
    EXPECT_EQ (MediaLibHelper::filesForDrop (all), expected);
    EXPECT_TRUE (MediaLibHelper::filesForDrop ({}).isEmpty());

    socketFolder.deleteRecursively();
}

TEST_F (MediaLibHelperFilesTest, ADragOutKeepsOnlyRegularFilesInsideTheUsersFolder)
{
    std::vector<std::unique_ptr<VTMediaLibFile>> owned;
    const auto makeItem = [&owned] (const juce::String& relative, const juce::File& local = {})
    {
        owned.push_back (std::make_unique<VTMediaLibFile>());
        auto* item = owned.back().get();
        item->m_relativePath = RelativePath (relative);
        item->m_localFile = local;
        return item;
    };

    // Before sign-in there is no user folder: nothing may leave.
    EXPECT_TRUE (MediaLibHelper::filesForDragOut ({ makeItem ("User/a.wav") }).isEmpty());

    const auto root = vt::test::makeTempFolder ("dragout");
    FoldersManager::getInstance()->setUserFolders ("drag@velkora.example", "DefaultEnvironment", root.getFullPathName());
    const auto user = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, true);
    ASSERT_TRUE (user.isDirectory());

    const auto inside = user.getChildFile ("User/kick.wav");
    ASSERT_TRUE (inside.create() && inside.replaceWithText ("RIFF"));
    ASSERT_TRUE (user.getChildFile ("User/Kit").createDirectory());
    ASSERT_TRUE (user.getChildFile ("top.wav").create());
    const auto pipe = user.getChildFile ("User/pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto outside = root.getChildFile ("outside.wav");
    ASSERT_TRUE (outside.replaceWithText ("RIFF"));
    ASSERT_TRUE (makeLink (outside, user.getChildFile ("User/leaks.wav")));
    ASSERT_TRUE (makeLink (inside, user.getChildFile ("User/alias.wav")));
    // Folders on the way that are links: one leading out of the user's folder, one staying in it.
    const auto away = root.getChildFile ("away");
    ASSERT_TRUE (away.getChildFile ("far.wav").create());
    ASSERT_TRUE (makeLink (away, user.getChildFile ("User/Away")));
    ASSERT_TRUE (makeLink (user.getChildFile ("User/Kit"), user.getChildFile ("User/KitAlias")));
    ASSERT_TRUE (user.getChildFile ("User/Kit/snare.wav").create());

    struct Case
    {
        const char* what;
        VTMediaLibFile* item;
        bool kept;
    };
    const Case cases[] = {
        { "a downloaded sound", makeItem ("User/kick.wav"), true },
        { "a link inside to a sound inside", makeItem ("User/alias.wav"), true },
        { "a sound not downloaded", makeItem ("User/missing.wav"), false },
        { "a folder", makeItem ("User/Kit"), false },
        { "a named pipe", makeItem ("User/pipe.wav"), false },
        { "a link inside leading outside", makeItem ("User/leaks.wav"), false },
        { "below a linked folder leading outside", makeItem ("User/Away/far.wav"), false },
        { "below a linked folder staying inside", makeItem ("User/KitAlias/snare.wav"), true },
        { "directly in the user's folder", makeItem ("top.wav"), true },
        { "a recorded local file outside the folder", makeItem ({}, outside), false },
        { "a recorded local file inside", makeItem ({}, inside), true },
        { "a relative path with a \".\" element", makeItem ("User/./kick.wav"), true },
        { "a relative path with an empty element", makeItem ("User//kick.wav"), true },
        { "no file name", makeItem ({}), false },
        { "a name leaving the folder", makeItem ("../outside.wav"), false },
        { "an absolute name", makeItem ("/etc/passwd"), false },
    };

    juce::Array<VTMediaLibFile*> all;
    juce::StringArray expected;
    for (const auto& c : cases)
    {
        const auto kept = MediaLibHelper::filesForDragOut ({ c.item });
        EXPECT_EQ (kept.size(), c.kept ? 1 : 0) << c.what;
        // The same judgement as the path guard's "what the path leads to lies inside".
        const auto path = c.item->getItemAsFile();
        const auto guarded = path != juce::File() && PathGuard::isContentInside (path, user) && RegularFile::isRegular (path);
        EXPECT_EQ (c.kept, guarded) << c.what;
        all.add (c.item);
        if (c.kept)
            expected.add (c.item->getItemAsFile().getFullPathName());
    }
    all.add (nullptr);
    EXPECT_EQ (MediaLibHelper::filesForDragOut (all), expected);
    EXPECT_TRUE (MediaLibHelper::filesForDragOut ({}).isEmpty());
}

TEST_F (MediaLibHelperFilesTest, ADragOutWalksEachFolderOnceAndEachItemByItsNameAlone)
{
    const auto root = vt::test::makeTempFolder ("dragoutlookups");
    FoldersManager::getInstance()->setUserFolders ("drag@velkora.example", "DefaultEnvironment", root.getFullPathName());
    const auto user = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, true);
    ASSERT_TRUE (user.isDirectory());

    // Items spread over a few folders, taken in an order that goes from folder to folder, a link among them.
    constexpr int folders = 4, perFolder = 50;
    std::vector<std::unique_ptr<VTMediaLibFile>> owned;
    juce::Array<VTMediaLibFile*> items;
    for (int i = 0; i < folders * perFolder; ++i)
    {
        const auto relative = "User/Folder " + juce::String (i % folders) + "/Sound " + juce::String (i) + ".wav";
        ASSERT_TRUE (user.getChildFile (relative).create());
        owned.push_back (std::make_unique<VTMediaLibFile>());
        owned.back()->m_relativePath = RelativePath (relative);
        items.add (owned.back().get());
    }
    ASSERT_TRUE (makeLink (user.getChildFile ("User/Folder 0/Sound 0.wav"), user.getChildFile ("User/Folder 1/alias.wav")));
    owned.push_back (std::make_unique<VTMediaLibFile>());
    owned.back()->m_relativePath = RelativePath ("User/Folder 1/alias.wav");
    items.add (owned.back().get());

    pathLookups = { true, 0, 0 };
    const auto kept = MediaLibHelper::filesForDragOut (items);
    const auto counted = pathLookups;
    pathLookups.counting = false;

    EXPECT_EQ (kept.size(), items.size());
    // The user's folder and each item folder resolved once, the link followed (resolved and looked at); every
    // other item is one name looked up in its open folder, whatever the number of items.
    EXPECT_LE (counted.wholePaths, 1 + folders + 2);
    EXPECT_EQ (counted.namesInFolder, items.size());
}

TEST_F (MediaLibHelperFilesTest, EachDragOutGivesOnlyItsOwnFiles)
{
    // Successive drags, large and small, each judged on its own: what an earlier one made of its paths does not
    // leak into a later one's.
    const auto root = vt::test::makeTempFolder ("dragoutturns");
    FoldersManager::getInstance()->setUserFolders ("drag@velkora.example", "DefaultEnvironment", root.getFullPathName());
    const auto user = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, true);
    ASSERT_TRUE (user.isDirectory());

    std::vector<std::unique_ptr<VTMediaLibFile>> owned;
    const auto itemsOf = [&] (int count, const juce::String& folder, int missingEvery)
    {
        juce::Array<VTMediaLibFile*> items;
        juce::StringArray expected;
        for (int i = 0; i < count; ++i)
        {
            const auto relative = "User/" + folder + " " + juce::String (i % 7) + "/Sound " + juce::String (i) + ".wav";
            const auto file = user.getChildFile (relative);
            if (missingEvery == 0 || i % missingEvery != 0)
            {
                EXPECT_TRUE (file.create());
                expected.add (file.getFullPathName());
            }
            owned.push_back (std::make_unique<VTMediaLibFile>());
            owned.back()->m_relativePath = RelativePath (relative);
            items.add (owned.back().get());
        }
        return std::make_pair (items, expected);
    };

    const auto large = itemsOf (2000, "Large", 0);
    const auto small = itemsOf (30, "Small", 3);
    const auto other = itemsOf (5, "Other", 0);
    for (const auto* turn : { &large, &small, &large, &other, &small })
        EXPECT_EQ (MediaLibHelper::filesForDragOut (turn->first), turn->second) << turn->first.size() << " items";
    EXPECT_TRUE (MediaLibHelper::filesForDragOut ({}).isEmpty());
    EXPECT_EQ (MediaLibHelper::filesForDragOut (other.first), other.second);

    // As the media list searches: each drag's places read here, its files judged on a thread of its own, one drag
    // after another and then several at once; each gives its own files, whichever thread judged what before.
    const auto judgedOnAThread = [] (const DragOutFiles::Places& places)
    {
        juce::StringArray kept;
        std::thread ([&] { kept = DragOutFiles::keptOf (places); }).join();
        return kept;
    };
    for (const auto* turn : { &large, &small, &large, &other })
        EXPECT_EQ (judgedOnAThread (DragOutFiles::placesOf (turn->first)), turn->second) << turn->first.size() << " items";

    const std::vector<decltype (&large)> together { &large, &small, &other, &large };
    std::vector<DragOutFiles::Places> places;
    for (const auto* turn : together)
        places.push_back (DragOutFiles::placesOf (turn->first));
    std::vector<juce::StringArray> kept (together.size());
    std::vector<std::thread> searches;
    for (size_t i = 0; i < together.size(); ++i)
        searches.emplace_back ([&, i] { kept[i] = DragOutFiles::keptOf (places[i]); });
    for (auto& search : searches)
        search.join();
    for (size_t i = 0; i < together.size(); ++i)
        EXPECT_EQ (kept[i], together[i]->second) << "search " << i << " of those at once";
}
