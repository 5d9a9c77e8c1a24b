// Thumbnails without the network: cache keys, URL changes, load rules, rescaled copies, components and
// the notifications.
#include "model/VTThumbnail.h"
#include "model/ImageCacher.h"

#include "ModelTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <juce_cryptography/juce_cryptography.h>
#include <thread>

using vt::test::runMessageLoopFor;
using vt::test::runMessageLoopUntil;

namespace
{
// Hashes the text's UTF-8 bytes directly, so the expected key is worked out without any code of
// the class under test.
juce::String md5Of (const juce::String& text)
{
    return juce::MD5 (text.toUTF8()).toHexString();
}

// The picture has no alpha channel and every pixel has the same colour, so a test can sample any
// one of them to tell which picture it holds.
juce::Image makePicture (int width, int height, juce::Colour colour = juce::Colours::orange)
{
    juce::Image picture (juce::Image::RGB, width, height, true);
    picture.clear (picture.getBounds(), colour);
    return picture;
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failure there ends
// only this helper, and the calling test runs on.
void writePng (const juce::File& file, const juce::Image& picture)
{
    file.getParentDirectory().createDirectory();
    // FileOutputStream opens an existing file at its end, so without the delete the new PNG would
    // be appended after the old bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (picture, out);
}

// The counters are plain ints, so they may only be read on the thread that receives the callbacks.
// The tests therefore wait for them by running the message loop.
struct Recorder : public VTThumbnail::Listener
{
    void loadingImageStarted (std::shared_ptr<VTThumbnail>) override { ++started; }
    void loadingImageFinished (std::shared_ptr<VTThumbnail>) override { ++finished; }
    int started = 0;
    int finished = 0;
};

// Pairs an address with the part of it whose digest is expected to be the key.
struct KeyCase
{
    const char* url;
    const char* digested;
};

class ThumbnailKeyTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P (ThumbnailKeyTest, KeyIsTheDigestOfTheUrlBeforeItsQuery)
{
    auto thumbnail = std::make_shared<VTThumbnail>();
    thumbnail->setThumbnailURL (GetParam().url);

    EXPECT_EQ (thumbnail->getKey(), md5Of (GetParam().digested));
    EXPECT_EQ (thumbnail->getKey().length(), 32);
    EXPECT_TRUE (thumbnail->getKey().containsOnly ("0123456789abcdef"));
}

INSTANTIATE_TEST_SUITE_P (
    Urls, ThumbnailKeyTest,
    ::testing::Values (KeyCase { "https://cdn.velkora.example/a.jpg?sig=1&exp=2", "https://cdn.velkora.example/a.jpg" },
                       KeyCase { "https://cdn.velkora.example/a.jpg?sig=3", "https://cdn.velkora.example/a.jpg" },
                       KeyCase { "https://cdn.velkora.example/a.jpg", "https://cdn.velkora.example/a.jpg" },
                       KeyCase { "http://127.0.0.1:8080/images/b.png?x=1?y=2", "http://127.0.0.1:8080/images/b.png" }));

TEST (VTThumbnailTest, LocalPathIsItsOwnKey)
{
    auto thumbnail = std::make_shared<VTThumbnail>();
    thumbnail->setThumbnailURL ("/home/jo/pictures/cover.jpg");
    EXPECT_EQ (thumbnail->getKey(), "/home/jo/pictures/cover.jpg");
    // A path used as the key still contains its separators, so it can't be taken for a file name
    // inside a folder, unlike the 32 hex digits of a web address.
    EXPECT_FALSE (thumbnail->isKeyAPlainName());
}

TEST (VTThumbnailTest, SameUrlKeepsTheLoadedFlagAnotherClearsItButKeepsThePicture)
{
    auto thumbnail = std::make_shared<VTThumbnail>();
    thumbnail->setThumbnailURL ("https://cdn.velkora.example/a.jpg");
    thumbnail->setImage (makePicture (4, 4));
    thumbnail->setLoaded (true);

    // Setting an equal address counts as no change, so the flag survives.
    thumbnail->setThumbnailURL ("https://cdn.velkora.example/a.jpg");
    EXPECT_TRUE (thumbnail->isLoaded());

    // A different address clears only the flag. The old picture stays available until something
    // replaces it.
    thumbnail->setThumbnailURL ("https://cdn.velkora.example/b.jpg");
    EXPECT_FALSE (thumbnail->isLoaded());
    EXPECT_TRUE (thumbnail->getImage().isValid());
}

TEST (VTThumbnailTest, LoadWithoutUrlOrWhileLoadingDoesNothing)
{
    auto thumbnail = std::make_shared<VTThumbnail>();
    Recorder recorder;
    thumbnail->addListener (&recorder);

    // No address has been set yet, so the call must return without entering the loading state.
    thumbnail->load (false);
    EXPECT_FALSE (thumbnail->isLoading());

    thumbnail->setThumbnailURL ("https://cdn.velkora.example/a.jpg");
    // Stands for a load already in progress, so the next call must neither start a second one nor
    // notify.
    thumbnail->setLoading (true);
    thumbnail->load (false);
    runMessageLoopFor (30);
    EXPECT_EQ (recorder.started, 0);
    // Null shows that both calls gave up before they needed the cache singleton. This holds only
    // if no earlier test in the same process left an instance alive.
    EXPECT_EQ (ImageCacher::getInstanceWithoutCreating(), nullptr);
    thumbnail->removeListener (&recorder);
}

TEST (VTThumbnailTest, ThumbnailHeldByNoSharedPointerCannotLoad)
{
    // An object on the stack has no owning shared pointer, yet the listener callbacks are passed
    // one. The load must therefore give up instead of marking itself as running.
    VTThumbnail thumbnail;
    thumbnail.setThumbnailURL ("https://cdn.velkora.example/a.jpg");
    thumbnail.load (false);
    EXPECT_FALSE (thumbnail.isLoading());
}

TEST (VTThumbnailTest, ComponentsAreLookedForByTheirDecodedNames)
{
    const auto folder = vt::test::makeTempFolder ("components");
    auto thumbnail = std::make_shared<VTThumbnail> (ThumbnailType::PluginUi);
    // With no components set, nothing can be missing, so the answer is true.
    EXPECT_TRUE (thumbnail->doAllComponentsExist (folder));

    // "knob%20big.png" is looked for as "knob big.png". The second address ends in a slash and
    // names no file; it is not counted as missing, since writing the one file below is enough for
    // true.
    thumbnail->setComponents ({ "https://cdn.velkora.example/ui/knob%20big.png", "https://cdn.velkora.example/ui/" });
    EXPECT_FALSE (thumbnail->doAllComponentsExist (folder));

    folder.getChildFile ("knob big.png").replaceWithText ("png");
    EXPECT_TRUE (thumbnail->doAllComponentsExist (folder));

    // A name that decodes to a path names nothing in the folder.
    folder.getChildFile ("sub").createDirectory();
    thumbnail->setComponents ({ "https://cdn.velkora.example/ui/..%2Fsub" });
    EXPECT_FALSE (thumbnail->doAllComponentsExist (folder.getChildFile ("sub").getChildFile ("inner")));
}

struct PlainNameCase
{
    const char* name;
    bool plain;
};

class PlainNameTest : public ::testing::TestWithParam<PlainNameCase>
{
};

TEST_P (PlainNameTest, OnlyNamesWithinAFolderArePlain)
{
    EXPECT_EQ (VTThumbnail::isPlainFileName (GetParam().name), GetParam().plain) << GetParam().name;
}

// "..png" merely starts with two dots and is plain, while "." and ".." are folders. A backslash is
// refused whatever the platform's separator is. A leading tilde is refused because JUCE can read
// such a name as a path to a home folder; further along, as in "a~b", it is an ordinary character.
INSTANTIATE_TEST_SUITE_P (Names, PlainNameTest,
                          ::testing::Values (PlainNameCase { "0123456789abcdef0123456789abcdef", true },
                                             PlainNameCase { "knob big.png", true }, PlainNameCase { "..png", true },
                                             PlainNameCase { "", false }, PlainNameCase { ".", false },
                                             PlainNameCase { "..", false }, PlainNameCase { "../x", false },
                                             PlainNameCase { "a/b", false }, PlainNameCase { "a\\b", false },
                                             PlainNameCase { "/etc/passwd", false }, PlainNameCase { "~", false },
                                             PlainNameCase { "~nobody", false }, PlainNameCase { "~x.wav", false },
                                             PlainNameCase { "a~b", true }, PlainNameCase { "x.wav~", true }));

TEST (VTThumbnailTest, NotificationsAreTimedAsAsked)
{
    auto thumbnail = std::make_shared<VTThumbnail>();
    Recorder recorder;
    thumbnail->addListener (&recorder);
    // Adding the same listener again has no effect: the first notification below raises the count
    // to 1, not 2. A null listener is accepted and ignored.
    thumbnail->addListener (&recorder);
    thumbnail->addListener (nullptr);

    // sendNotification calls the listeners before it returns, as the count is checked without
    // running the message loop.
    thumbnail->notifyLoadingFinished (juce::sendNotification);
    EXPECT_EQ (recorder.finished, 1);

    thumbnail->notifyLoadingFinished (juce::sendNotificationAsync);
    // The count is still 1 because the asynchronous call only posts a message, which is delivered
    // once the loop runs.
    EXPECT_EQ (recorder.finished, 1);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return recorder.finished == 2; }));

    // Neither of these two values reaches the listener: the count stays at 2, even after the loop
    // has had time to deliver anything posted.
    thumbnail->notifyLoadingFinished (juce::sendNotificationSync);
    thumbnail->notifyLoadingFinished (juce::dontSendNotification);
    runMessageLoopFor (30);
    EXPECT_EQ (recorder.finished, 2);

    // One removal is enough although the listener was added twice.
    thumbnail->removeListener (&recorder);
    thumbnail->notifyLoadingFinished (juce::sendNotification);
    EXPECT_EQ (recorder.finished, 2);
}

TEST (VTThumbnailTest, PostedNotificationKeepsTheThumbnailAlive)
{
    Recorder recorder;
    std::weak_ptr<VTThumbnail> weak;
    {
        // The only shared pointer the test holds ends with this block, so from then on just the
        // posted message can keep the thumbnail alive.
        auto thumbnail = std::make_shared<VTThumbnail>();
        weak = thumbnail;
        thumbnail->addListener (&recorder);
        thumbnail->notifyLoadingFinished (juce::sendNotificationAsync);
    }

    EXPECT_FALSE (weak.expired());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return recorder.finished == 1; }));
    // The count rises inside the callback, while the message still holds its reference. Running
    // the loop a little longer lets the message be destroyed, and the thumbnail with it.
    runMessageLoopFor (10);
    EXPECT_TRUE (weak.expired());
}

//==============================================================================
class CachedThumbnailTest : public ::testing::Test
{
protected:
    // The cache files are looked up below this user folder, so pictures written by a test are
    // found by the load of that same test.
    vt::test::ScopedUserFolders folders;
    Recorder recorder;

    // Returns a thumbnail that is not loaded yet but whose 8 by 6 picture already lies in the
    // cache. The address must be set before getCacheFile is called, because the file name comes
    // from the key.
    std::shared_ptr<VTThumbnail> cachedPicture (const juce::String& url, juce::Colour colour = juce::Colours::orange)
    {
        auto thumbnail = std::make_shared<VTThumbnail>();
        thumbnail->setThumbnailURL (url);
        writePng (ImageCacher::getCacheFile (thumbnail), makePicture (8, 6, colour));
        return thumbnail;
    }
};

TEST_F (CachedThumbnailTest, PictureOnDiskIsInPlaceWhenLoadReturnsOffTheMessageThread)
{
    auto thumbnail = cachedPicture ("https://cdn.velkora.example/cached.png");
    thumbnail->addListener (&recorder);

    // A plain bool is enough: the worker writes it before it ends, and the test reads it only
    // after join.
    bool loadedOnReturn = false;
    std::thread worker (
        [&]
        {
            thumbnail->load (false);
            // Taken on the worker right after the call, so it shows the state on return and not
            // one reached later through the message loop.
            loadedOnReturn = thumbnail->isLoaded() && !thumbnail->isLoading();
        });
    worker.join();
    EXPECT_TRUE (loadedOnReturn);
    ASSERT_TRUE (thumbnail->getImage().isValid());
    EXPECT_EQ (thumbnail->getImage().getWidth(), 8);

    // The start is still announced through the message loop, but on this path no finished
    // notification follows. The caller already has the picture when load returns.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return recorder.started == 1; }));
    runMessageLoopFor (30);
    EXPECT_EQ (recorder.finished, 0);
    thumbnail->removeListener (&recorder);
}

TEST_F (CachedThumbnailTest, PictureOnDiskAskedForOnTheMessageThreadArrivesWithItsNotification)
{
    auto thumbnail = cachedPicture ("https://cdn.velkora.example/cached-later.png");
    thumbnail->addListener (&recorder);

    // On the message thread the caller can't count on the picture when load returns. The finished
    // notification is the signal, and by then both flags and the picture must be in place.
    thumbnail->load (false);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return recorder.finished == 1; }));
    EXPECT_TRUE (thumbnail->isLoaded());
    EXPECT_FALSE (thumbnail->isLoading());
    EXPECT_EQ (thumbnail->getImage().getWidth(), 8);
    thumbnail->removeListener (&recorder);
}

TEST_F (CachedThumbnailTest, CacheFileIsTheKeyInTheFolderOfTheType)
{
    auto picture = std::make_shared<VTThumbnail> (ThumbnailType::Image);
    auto ui = std::make_shared<VTThumbnail> (ThumbnailType::PluginUi);
    picture->setThumbnailURL ("https://cdn.velkora.example/a.png");
    ui->setThumbnailURL ("https://cdn.velkora.example/a.png");

    // Both thumbnails have the same address and so the same key; only the type's folder keeps
    // their files apart.
    EXPECT_EQ (ImageCacher::getCacheFile (picture), folders.userFolder().getChildFile (".misc/IMGSCACHE/" + picture->getKey()));
    EXPECT_EQ (ImageCacher::getCacheFile (ui), folders.userFolder().getChildFile (".misc/PluginUI/" + ui->getKey()));
    // The folder is already there although this test has written no file into it.
    EXPECT_TRUE (folders.userFolder().getChildFile (".misc/PluginUI").isDirectory());
}

TEST_F (CachedThumbnailTest, RescaledCopyFollowsSizeAndPicture)
{
    auto thumbnail = cachedPicture ("https://cdn.velkora.example/scaled.png");
    thumbnail->load (false);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return thumbnail->isLoaded(); }));

    const auto first = thumbnail->getImageCustom (4, 3);
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getWidth(), 4);
    EXPECT_EQ (first.getHeight(), 3);
    // Comparing two juce::Image objects tells whether they share the same pixel data, not whether
    // they look alike. Equality here means the kept copy was returned instead of a new one.
    EXPECT_EQ (thumbnail->getImageCustom (4, 3), first);

    const auto bigger = thumbnail->getImageCustom (16, 12);
    EXPECT_EQ (bigger.getWidth(), 16);

    // A new picture of the same size makes a new copy.
    thumbnail->getImageCustom (4, 3);
    // The size stays 8 by 6, so the change can't be noticed by comparing dimensions.
    thumbnail->setImage (makePicture (8, 6, juce::Colours::blue));
    const auto again = thumbnail->getImageCustom (4, 3);
    EXPECT_NE (again, first);
    // A different copy could still have been made from the old picture. Orange has a blue
    // component of 0, so 255 proves the new one was used.
    EXPECT_EQ (again.getPixelAt (1, 1).getBlue(), 255);
}

TEST_F (CachedThumbnailTest, ImageCustomStartsTheLoadAndIsNullUntilThePictureIsThere)
{
    // Nothing listens on the discard port: the transfer fails at once, without leaving the machine.
    auto missing = std::make_shared<VTThumbnail>();
    missing->setThumbnailURL ("http://127.0.0.1:9/missing.png");
    EXPECT_FALSE (missing->getImageCustom (2, 2).isValid());
    // The transfer may already have failed by now, so both states are accepted. Only a thumbnail
    // that claims to be loaded is wrong.
    EXPECT_TRUE (missing->isLoading() || !missing->isLoaded());

    auto cached = cachedPicture ("https://cdn.velkora.example/later.png");
    // The picture is decoded on the cache's thread: the first call starts that and may or may not see it.
    cached->getImageCustom (2, 2);
    EXPECT_TRUE (cached->isLoading() || cached->isLoaded());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return cached->isLoaded(); }));
    EXPECT_EQ (cached->getImageCustom (2, 2).getWidth(), 2);

    // Lets the failed transfer end before the fixture and its user folders go away.
    EXPECT_TRUE (vt::test::waitUntil ([&] { return !missing->isLoading(); }));
}

TEST_F (CachedThumbnailTest, PluginUiWithAllFilesPresentReloadsWithoutTransfer)
{
    auto ui = std::make_shared<VTThumbnail> (ThumbnailType::PluginUi);
    ui->setThumbnailURL ("https://cdn.velkora.example/ui/pack.xml");
    ui->setComponents ({ "https://cdn.velkora.example/ui/knob.png" });

    const auto file = ImageCacher::getCacheFile (ui);
    file.replaceWithText ("<ui/>");
    // A component lies beside the pack file under its own decoded name, whereas the pack itself is
    // stored under its key.
    file.getSiblingFile ("knob.png").replaceWithText ("png");

    // No message loop is run before the check: with all files on disk, this type is loaded as soon
    // as the call returns.
    ui->load (false);
    EXPECT_TRUE (ui->isLoaded());

    ui->setLoaded (true);
    // Even an explicit reload starts no transfer while the pack and its components are present.
    ui->load (true);
    EXPECT_TRUE (ui->isLoaded());
    EXPECT_FALSE (ui->isLoading());
}

TEST_F (CachedThumbnailTest, FileThatDoesNotDecodeEndsTheLoadSoItMayBeTriedLater)
{
    auto thumbnail = std::make_shared<VTThumbnail>();
    thumbnail->setThumbnailURL ("https://cdn.velkora.example/broken.png");
    // The file exists, so the load reads it instead of starting a transfer, and the failure comes
    // from decoding.
    ImageCacher::getCacheFile (thumbnail).replaceWithText ("<html>not a picture</html>");

    thumbnail->load (false);
    // Waits for the end of loading, since the loaded flag never gets set here.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !thumbnail->isLoading(); }));
    EXPECT_FALSE (thumbnail->isLoaded());
    EXPECT_FALSE (thumbnail->getImage().isValid());
    // The refused file is gone from the cache.
    EXPECT_FALSE (ImageCacher::getCacheFile (thumbnail).exists());

    // Repaints do not retry at once, nor does another thumbnail of the address; an explicit reload does.
    writePng (ImageCacher::getCacheFile (thumbnail), makePicture (3, 3));
    thumbnail->load (false);
    EXPECT_FALSE (thumbnail->isLoaded());
    // A fresh thumbnail has no failure of its own, so the refusal must be remembered by address.
    auto other = std::make_shared<VTThumbnail>();
    other->setThumbnailURL ("https://cdn.velkora.example/broken.png");
    other->load (false);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !other->isLoading(); }));
    EXPECT_FALSE (other->isLoaded());
    thumbnail->load (true);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return thumbnail->isLoaded(); }));
}

TEST_F (CachedThumbnailTest, LocalPathFromJsonIsReadOnlyInTheImageCacheFolder)
{
    const auto outside = vt::test::makeTempFolder ("outside").getChildFile ("secret.png");
    // A proper PNG, so a refusal can only be due to where it lies.
    writePng (outside, makePicture (5, 5));

    auto foreign = std::make_shared<VTThumbnail>();
    foreign->setThumbnailURL (outside.getFullPathName());
    // An empty juce::File means that there is no file to read, and the load below ends without
    // entering the loading state.
    EXPECT_EQ (ImageCacher::getCacheFile (foreign), juce::File());
    foreign->load (false);
    EXPECT_FALSE (foreign->isLoaded());
    EXPECT_FALSE (foreign->isLoading());

    auto own = std::make_shared<VTThumbnail>();
    // The same file loads when it is given through this call. The limit to the cache folder
    // applies to paths that arrive as a thumbnail address.
    own->setLocalImageFile (outside);
    own->load (false);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return own->isLoaded(); }));

    auto picture = makePicture (6, 6, juce::Colours::green);
    juce::PNGImageFormat png;
    const auto saved = ImageCacher::saveImageForCaching (picture, &png);
    auto stored = std::make_shared<VTThumbnail>();
    stored->setThumbnailURL (saved.getFullPathName());
    // A path inside the cache folder is used as it stands, without being hashed into another name.
    EXPECT_EQ (ImageCacher::getCacheFile (stored), saved);
    stored->load (false);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return stored->isLoaded(); }));

    auto climbing = std::make_shared<VTThumbnail>();
    // The text begins with the cache folder's own path, but the three steps up lead out of it.
    // Comparing only the beginning of the unresolved text would let it through.
    climbing->setThumbnailURL (saved.getParentDirectory().getFullPathName() + "/../../../" + outside.getFileName());
    EXPECT_EQ (ImageCacher::getCacheFile (climbing), juce::File());
}

TEST_F (CachedThumbnailTest, ReleasedPictureComesBackWithTheNextLoad)
{
    auto thumbnail = cachedPicture ("https://cdn.velkora.example/released.png");
    thumbnail->load (false);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return thumbnail->isLoaded(); }));

    // Drops the picture and the flag together, while the PNG stays in the cache for the next load
    // to read.
    thumbnail->releaseImage();
    EXPECT_FALSE (thumbnail->isLoaded());
    EXPECT_FALSE (thumbnail->getImage().isValid());

    thumbnail->load (false);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return thumbnail->getImage().isValid(); }));
}
} // namespace
