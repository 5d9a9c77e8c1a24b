// The image cache against the service emulator: one transfer per file however many thumbnails ask, only
// complete 2xx answers become cache files, failed loads can be tried again, plugin UIs with their
// components, names that must stay in their folder, and the pictures the application saves itself.
#include "model/ImageCacher.h"

#include "ModelTestSupport.h"
#include "support/DevService.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <csignal>
#include <sys/resource.h>
#include <thread>

using vt::test::DevService;
using vt::test::runMessageLoopFor;
using vt::test::runMessageLoopUntil;
using vt::test::waitUntil;

namespace
{
// One flat colour, so two calls with the same size and colour encode to the same bytes. The tests
// rely on this when they compare a cache file with a newly encoded picture.
juce::Image makePicture (int width, int height, juce::Colour colour = juce::Colours::teal)
{
    juce::Image picture (juce::Image::RGB, width, height, true);
    picture.clear (picture.getBounds(), colour);
    return picture;
}

juce::MemoryBlock pngBytes (const juce::Image& picture)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (picture, out);
    return out.getMemoryBlock();
}

/** Counts the thumbnail's notifications and where they arrived. */
struct Recorder : public VTThumbnail::Listener
{
    void loadingImageStarted (std::shared_ptr<VTThumbnail>) override { ++started; }
    void loadingImageFinished (std::shared_ptr<VTThumbnail>) override
    {
        ++finished;
        // Once false it stays false, so a single notification on another thread is still visible
        // after later correct ones.
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    int started = 0;
    int finished = 0;
    bool onMessageThread = true;
};

// One emulator serves the whole suite, so its faults and its request log are shared state that
// SetUp resets before each test. The user folders are an ordinary member and thus made anew for
// each test.
class ImageCacherTest : public ::testing::Test
{
protected:
    // Runs again for the parameterized suites derived from this class: they share the static
    // pointer, and each gets a new emulator after the previous suite has reset it.
    static void SetUpTestSuite() { service = std::make_unique<DevService>(); }
    static void TearDownTestSuite() { service.reset(); }

    void SetUp() override
    {
        service->clearFaults();
        service->forgetRequests();
    }

    void TearDown() override { service->clearFaults(); }

    /** Serves the bytes at /files/static/<path> and returns the address the service would hand out. */
    static juce::String serve (const juce::String& path, const juce::MemoryBlock& bytes)
    {
        const auto file = service->dataFolder().getChildFile ("files").getChildFile (path);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return addressOf ("/files/static/" + path);
    }

    static juce::String servePicture (const juce::String& path, int width = 12, int height = 8)
    {
        return serve (path, pngBytes (makePicture (width, height)));
    }

    /** The address of a path: signed where the emulator signs its file addresses. */
    static juce::String addressOf (const juce::String& path)
    {
        // Escaped as a query parameter, so that a slash goes out as %2F and a percent sign in the
        // path as %25 and the emulator reads back the path as given.
        const auto answer = service->send ("GET", "_test/sign?path=" + juce::URL::addEscapeChars (path, true));

        if (answer.status == 200)
            return juce::JSON::parse (answer.body)["url"].toString();

        // The base address ends in a slash already, so the leading one is cut:
        // "/files/static/a.png" is appended as "files/static/a.png".
        return service->baseUrl() + path.substring (1);
    }

    // Compares the whole path as the emulator logged it, without query and still escaped: a
    // component is found under "knob%20big.png", not under "knob big.png". The count begins at the
    // last forgetRequests, which is in SetUp.
    static int requestsTo (const juce::String& path)
    {
        int count = 0;

        for (const auto& request : service->recentRequests())
            if (request["path"].toString() == path)
                ++count;

        return count;
    }

    // Holds back the answer for one path, so that a test can act while the transfer is still open.
    // The rule stays in force until clearFaults.
    void slowDown (const juce::String& path, int milliseconds)
    {
        juce::DynamicObject::Ptr rule = new juce::DynamicObject();
        rule->setProperty ("path", path);
        rule->setProperty ("delay_ms", milliseconds);
        service->injectFault (juce::var (rule.get()));
    }

    void failWith (const juce::String& path, int status)
    {
        juce::DynamicObject::Ptr rule = new juce::DynamicObject();
        rule->setProperty ("path", path);
        rule->setProperty ("status", status);
        service->injectFault (juce::var (rule.get()));
    }

    // Makes a new object on each call, so two thumbnails of one address have nothing in common but
    // the address. What they share in a test is therefore shared by the cache.
    static std::shared_ptr<VTThumbnail> thumbnailOf (const juce::String& url, ThumbnailType type = ThumbnailType::Image)
    {
        auto thumbnail = std::make_shared<VTThumbnail> (type);
        thumbnail->setThumbnailURL (url);
        return thumbnail;
    }

    juce::File cacheFolder() const { return folders.folder (FoldersManager::FolderType::IMAGES_CACHE); }
    juce::File pluginFolder() const { return folders.folder (FoldersManager::FolderType::PLUGIN_UI); }

    // Looks at the folder itself, not below it. With the pattern "*" unfinished downloads count as
    // well, so an expected 0 means that no temporary file is left either.
    static int countFilesIn (const juce::File& folder, const juce::String& pattern)
    {
        return folder.getNumberOfChildFiles (juce::File::findFiles, pattern);
    }

    static inline std::unique_ptr<DevService> service;
    vt::test::ScopedUserFolders folders;
};

TEST_F (ImageCacherTest, ThumbnailsOfOneFileShareOneTransfer)
{
    const auto url = servePicture ("shared.png");
    // The delay keeps the first transfer open while the other two thumbnails ask. Without it the
    // file could be on disk already, and the test would not show that a running transfer is
    // joined.
    slowDown ("/files/static/shared.png", 300);

    auto first = thumbnailOf (url);
    auto second = thumbnailOf (url);
    // Another query of the same address shares the file as well.
    auto third = thumbnailOf (url + (url.containsChar ('?') ? "&" : "?") + "w=12");
    Recorder a, b, c;
    first->addListener (&a);
    second->addListener (&b);
    third->addListener (&c);

    // The third address differs in its query alone. The file name is a digest of the part before
    // the "?", so all three wait for one file.
    first->load (false);
    second->load (false);
    third->load (false);
    EXPECT_TRUE (first->isLoading());

    ASSERT_TRUE (runMessageLoopUntil ([&] { return a.finished == 1 && b.finished == 1 && c.finished == 1; }, 10000));
    // All three have finished by now; the extra time lets a second notification or a late request
    // show itself before the counts are checked.
    runMessageLoopFor (50);

    EXPECT_EQ (requestsTo ("/files/static/shared.png"), 1);
    EXPECT_EQ (a.finished + b.finished + c.finished, 3);
    EXPECT_TRUE (a.onMessageThread && b.onMessageThread && c.onMessageThread);
    EXPECT_EQ (a.started, 1);

    for (auto& thumbnail : { first, second, third })
    {
        EXPECT_TRUE (thumbnail->isLoaded());
        EXPECT_FALSE (thumbnail->isLoading());
        EXPECT_EQ (thumbnail->getImage().getWidth(), 12);
    }

    // The cache file is named by the key, without an extension, and holds the bytes as they were
    // served, not a picture encoded again.
    const auto file = cacheFolder().getChildFile (first->getKey());
    EXPECT_TRUE (file.existsAsFile());
    juce::MemoryBlock stored;
    file.loadFileAsData (stored);
    EXPECT_EQ (stored, pngBytes (makePicture (12, 8)));
    EXPECT_EQ (countFilesIn (cacheFolder(), "*.vtdown"), 0);

    // The recorders are locals, so they are taken off before they go out of scope.
    first->removeListener (&a);
    second->removeListener (&b);
    third->removeListener (&c);
}

TEST_F (ImageCacherTest, ThumbnailAskingTwiceWaitsOnce)
{
    const auto url = servePicture ("twice.png");
    slowDown ("/files/static/twice.png", 300);
    auto thumbnail = thumbnailOf (url);
    Recorder recorder;
    thumbnail->addListener (&recorder);

    thumbnail->load (false);
    // Asks the cache directly this time, while the first request is held back by the delay. The
    // thumbnail must be entered as waiting once, or the recorder would count two ends.
    ImageCacher::getInstance()->loadThumbnail (thumbnail);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return recorder.finished > 0; }, 10000));
    runMessageLoopFor (100);
    EXPECT_EQ (recorder.finished, 1);
    EXPECT_EQ (requestsTo ("/files/static/twice.png"), 1);
    thumbnail->removeListener (&recorder);
}

TEST_F (ImageCacherTest, FileOnDiskNeedsNoTransferAndIsDecodedOffTheMessageThread)
{
    const auto url = servePicture ("ondisk.png");
    auto thumbnail = thumbnailOf (url);
    // The file on disk is 3 pixels wide and the one on the service 12, so the width shows where
    // the picture came from.
    const auto bytes = pngBytes (makePicture (3, 3));
    ImageCacher::getCacheFile (thumbnail).replaceWithData (bytes.getData(), bytes.getSize());
    Recorder recorder;
    thumbnail->addListener (&recorder);

    // Asked on the message thread, the picture arrives later and the listeners hear of it there.
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
    thumbnail->load (false);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return recorder.finished == 1; }));
    EXPECT_TRUE (recorder.onMessageThread);
    EXPECT_TRUE (thumbnail->isLoaded());
    EXPECT_FALSE (thumbnail->isLoading());
    EXPECT_EQ (thumbnail->getImage().getWidth(), 3);

    // Asked on another thread, it is in place when the call returns.
    auto other = thumbnailOf (url);
    bool loadedOnReturn = false;
    // The flag is taken inside the thread right after load returns; checked after the join, it
    // would not show that the picture was there on return. The join also makes reading it here
    // free of a race.
    std::thread worker (
        [&]
        {
            other->load (false);
            loadedOnReturn = other->isLoaded();
        });
    worker.join();
    EXPECT_TRUE (loadedOnReturn);
    EXPECT_EQ (other->getImage().getWidth(), 3);

    runMessageLoopFor (50);
    EXPECT_EQ (requestsTo ("/files/static/ondisk.png"), 0);
    thumbnail->removeListener (&recorder);
}

struct FailureCase
{
    int status;
};

class FailedTransferTest : public ImageCacherTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P (FailedTransferTest, LeavesNoFileAndCanBeAskedAgain)
{
    // The status is part of the name, so each case has an address of its own, such as
    // "failing-404.png".
    const auto path = "failing-" + juce::String (GetParam().status) + ".png";
    const auto url = servePicture (path);
    failWith ("/files/static/" + path, GetParam().status);

    auto thumbnail = thumbnailOf (url);
    Recorder recorder;
    thumbnail->addListener (&recorder);
    thumbnail->load (false);

    // A failed load does not call the listeners, so the end is found by polling isLoading. The
    // message loop runs afterwards to give an unwanted notification the chance to arrive.
    ASSERT_TRUE (waitUntil ([&] { return !thumbnail->isLoading(); }, 10000));
    runMessageLoopFor (50);
    EXPECT_FALSE (thumbnail->isLoaded());
    EXPECT_FALSE (thumbnail->getImage().isValid());
    EXPECT_EQ (recorder.finished, 0);
    EXPECT_FALSE (ImageCacher::getCacheFile (thumbnail).exists());
    EXPECT_EQ (countFilesIn (cacheFolder(), "*"), 0);

    // A repaint does not hammer the service; asking again does load it once the service answers.
    thumbnail->load (false);
    // The fault is still set here. The thumbnail is not loading right after the call, so the
    // earlier failure was remembered and no new transfer began.
    EXPECT_FALSE (thumbnail->isLoading());
    service->clearFaults();
    // The argument true asks again in spite of the remembered failure. The fault has to be cleared
    // first, or this load would end like the first one.
    thumbnail->load (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return recorder.finished == 1; }, 10000));
    EXPECT_TRUE (thumbnail->isLoaded());

    // So does a new thumbnail object for the same address.
    auto other = thumbnailOf (url);
    other->load (false);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return other->isLoaded(); }));
    thumbnail->removeListener (&recorder);
}

// 404 and 500 end the transfer in the engine; a redirect that is not followed arrives "complete" and must
// still not become a cache file.
INSTANTIATE_TEST_SUITE_P (Statuses, FailedTransferTest,
                          ::testing::Values (FailureCase { 404 }, FailureCase { 500 }, FailureCase { 302 }));

TEST_F (ImageCacherTest, AnswerThatDoesNotDecodeIsRemovedAndNotFetchedAgain)
{
    // The length of 24 covers the text without its terminating zero. The answer itself is complete
    // and successful; it fails only when it is decoded.
    const auto url = serve ("page.png", juce::MemoryBlock ("<html>maintenance</html>", 24));
    auto thumbnail = thumbnailOf (url);
    thumbnail->load (false);

    ASSERT_TRUE (waitUntil ([&] { return !thumbnail->isLoading(); }, 10000));
    EXPECT_FALSE (thumbnail->isLoaded());
    EXPECT_FALSE (ImageCacher::getCacheFile (thumbnail).exists());

    // Not by a repaint of another thumbnail of the address either; an explicit reload fetches it once more.
    auto other = thumbnailOf (url);
    other->load (false);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !other->isLoading(); }));
    // Still one request although the second thumbnail is a new object: the failure is remembered
    // for the address, not for the thumbnail.
    EXPECT_EQ (requestsTo ("/files/static/page.png"), 1);
    thumbnail->load (true);
    ASSERT_TRUE (waitUntil ([&] { return !thumbnail->isLoading(); }, 10000));
    runMessageLoopFor (100);
    EXPECT_FALSE (thumbnail->isLoaded());
    // The forced reload adds exactly one request, and the answer is thrown away again as before.
    EXPECT_EQ (requestsTo ("/files/static/page.png"), 2);
    EXPECT_FALSE (ImageCacher::getCacheFile (thumbnail).exists());
}

TEST_F (ImageCacherTest, WriteThatFailsLeavesNoFile)
{
    // At 256 KiB the file is sixteen times the limit set below, so the write must fail on the way.
    // The fixed seed gives the same bytes in each run.
    juce::MemoryBlock big (256 * 1024);
    juce::Random (7).fillBitsRandomly (big.getData(), big.getSize());
    // Has to come before the limit is set: serve writes the file from this process, so it would be
    // cut off as well.
    const auto url = serve ("big.bin", big);
    auto thumbnail = thumbnailOf (url);

    // Files of this process may not grow beyond 16 KiB while the transfer runs.
    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write return an error, which is the case under test.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // without special rights.
    limited.rlim_cur = 16 * 1024;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

    thumbnail->load (false);
    // Kept in a variable instead of asserted here, because a failing ASSERT leaves the test at
    // once and the limit would stay on for the tests after it.
    const bool ended = waitUntil ([&] { return !thumbnail->isLoading(); }, 10000);

    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    ASSERT_TRUE (ended);
    EXPECT_FALSE (thumbnail->isLoaded());
    EXPECT_FALSE (ImageCacher::getCacheFile (thumbnail).exists());
    EXPECT_EQ (countFilesIn (cacheFolder(), "*"), 0);
}

TEST_F (ImageCacherTest, TakenTemporaryNameIsLeftAloneAndCountedOn)
{
    const auto url = servePicture ("taken.png");
    auto thumbnail = thumbnailOf (url);
    const auto target = ImageCacher::getCacheFile (thumbnail);
    const auto stale = target.getSiblingFile (target.getFileName() + ".vtdown");
    stale.replaceWithText ("left over from a crash");

    // The plain name is taken by the stale file, so counting starts at 2. With "(2)" taken too,
    // the next choice is "(3)".
    EXPECT_EQ (CacheTask::chooseTemporaryFile (target), target.getSiblingFile (target.getFileName() + "(2).vtdown"));
    target.getSiblingFile (target.getFileName() + "(2).vtdown").replaceWithText ("another");
    EXPECT_EQ (CacheTask::chooseTemporaryFile (target), target.getSiblingFile (target.getFileName() + "(3).vtdown"));
    // Frees the second name again, so that the link below can take it.
    target.getSiblingFile (target.getFileName() + "(2).vtdown").deleteFile();

    // A dangling link at the name counts as taken too.
    const auto linked = target.getSiblingFile (target.getFileName() + "(2).vtdown");
    // The link points to a file that does not exist. A check that follows links would call the
    // name free, and a download written there would create the file in the other folder.
    ASSERT_TRUE (vt::test::makeTempFolder ("elsewhere").getChildFile ("victim").createSymbolicLink (linked, true));
    EXPECT_EQ (CacheTask::chooseTemporaryFile (target), target.getSiblingFile (target.getFileName() + "(3).vtdown"));

    thumbnail->load (false);
    ASSERT_TRUE (waitUntil ([&] { return !thumbnail->isLoading(); }, 10000));
    EXPECT_TRUE (thumbnail->isLoaded());
    // Both taken names are as they were and the link's target was not created, so the download
    // went to another name and was then moved to its place.
    EXPECT_EQ (stale.loadFileAsString(), "left over from a crash");
    EXPECT_TRUE (linked.isSymbolicLink());
    EXPECT_FALSE (linked.getLinkedTarget().exists());
}

TEST_F (ImageCacherTest, SpacesAreSentAsPlusAndTheNameComesFromTheStoredUrl)
{
    // The file on the service really has a plus in its name. The thumbnail gets the address with a
    // space instead, and the load works only if the space is sent as a plus.
    const auto signedUrl = servePicture ("my+pic.png");
    const auto withSpaces = signedUrl.replace ("my+pic.png", "my pic.png");
    auto thumbnail = thumbnailOf (withSpaces);

    // The digest is taken from the address with the space, before it is turned into a plus, and
    // without the query. Hashing the sent form would give another name for the same stored
    // address.
    EXPECT_EQ (thumbnail->getKey(), juce::MD5 (withSpaces.upToFirstOccurrenceOf ("?", false, false).toUTF8()).toHexString());
    thumbnail->load (false);
    ASSERT_TRUE (waitUntil ([&] { return !thumbnail->isLoading(); }, 10000));

    EXPECT_TRUE (thumbnail->isLoaded());
    EXPECT_EQ (requestsTo ("/files/static/my+pic.png"), 1);
    EXPECT_TRUE (cacheFolder().getChildFile (thumbnail->getKey()).existsAsFile());
}

TEST_F (ImageCacherTest, PluginUiComesWithEveryComponent)
{
    const auto description = serve ("ui/pack.xml", juce::MemoryBlock ("<ui/>", 5));
    // The percent sign is part of the served path, while the file in the plugin folder is expected
    // under the decoded name "knob big.png".
    const auto knob = serve ("ui/knob%20big.png", pngBytes (makePicture (2, 2)));
    const auto back = serve ("ui/back.png", pngBytes (makePicture (4, 4)));

    auto ui = thumbnailOf (description, ThumbnailType::PluginUi);
    ui->setComponents ({ knob, back });

    // The description is there already but a component is missing: everything comes again.
    const auto file = ImageCacher::getCacheFile (ui);
    file.replaceWithText ("<old/>");
    // Two of the three files are now present with old contents and the knob is missing, so a check
    // of the description alone would wrongly take the set as complete.
    file.getSiblingFile ("back.png").replaceWithText ("old");

    Recorder recorder;
    ui->addListener (&recorder);
    ui->load (false);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return recorder.finished > 0; }, 10000));
    runMessageLoopFor (100);
    EXPECT_TRUE (ui->isLoaded());
    EXPECT_FALSE (ui->isLoading());
    // A plugin UI counts as loaded without a picture, since its main file is a description and not
    // an image.
    EXPECT_FALSE (ui->getImage().isValid());
    EXPECT_EQ (file.loadFileAsString(), "<ui/>");
    EXPECT_TRUE (pluginFolder().getChildFile ("knob big.png").existsAsFile());
    // The old content was 3 bytes long, so the size shows that the component already present was
    // replaced as well.
    EXPECT_EQ (pluginFolder().getChildFile ("back.png").getSize(), (juce::int64)pngBytes (makePicture (4, 4)).getSize());
    EXPECT_EQ (requestsTo ("/files/static/ui/pack.xml"), 1);
    EXPECT_EQ (requestsTo ("/files/static/ui/knob%20big.png"), 1);
    EXPECT_EQ (requestsTo ("/files/static/ui/back.png"), 1);
    EXPECT_EQ (countFilesIn (pluginFolder(), "*.vtdown"), 0);
    ui->removeListener (&recorder);
}

TEST_F (ImageCacherTest, ComponentNamedLikeAPathFetchesNothing)
{
    const auto description = serve ("ui/evil.xml", juce::MemoryBlock ("<ui/>", 5));
    auto ui = thumbnailOf (description, ThumbnailType::PluginUi);
    // Decoded, the last part of the address reads "../../../escaped.png", which as a child of the
    // plugin folder would lead three levels up.
    ui->setComponents ({ service->baseUrl() + "files/static/ui/..%2F..%2F..%2Fescaped.png" });

    ui->load (false);
    // Checked without waiting, since the refusal happens inside load.
    EXPECT_FALSE (ui->isLoading());
    EXPECT_FALSE (ui->isLoaded());
    runMessageLoopFor (50);
    // The description has a harmless name but is not fetched either: one bad component name stops
    // the whole set before the first request.
    EXPECT_EQ (requestsTo ("/files/static/ui/evil.xml"), 0);
    EXPECT_FALSE (folders.userFolder().getChildFile ("escaped.png").exists());
    EXPECT_FALSE (folders.userFolder().getChildFile (".misc/escaped.png").exists());
}

TEST_F (ImageCacherTest, ComponentNamedLikeAHomeFolderFetchesNothing)
{
    const auto description = serve ("ui/tilde.xml", juce::MemoryBlock ("<ui/>", 5));
    auto ui = thumbnailOf (description, ThumbnailType::PluginUi);
    // These decode to "~nobody" and "~". They contain no slash, but JUCE takes a path that starts
    // with a tilde as absolute and resolves it to a home folder, so a check for slashes and dots
    // would let them through.
    ui->setComponents ({ service->baseUrl() + "files/static/ui/%7Enobody", service->baseUrl() + "files/static/ui/%7E" });

    ui->load (false);
    EXPECT_FALSE (ui->isLoading());
    EXPECT_FALSE (ui->isLoaded());
    runMessageLoopFor (50);
    EXPECT_EQ (requestsTo ("/files/static/ui/tilde.xml"), 0);
    EXPECT_EQ (requestsTo ("/files/static/ui/~nobody"), 0);
    // Asked directly, the check must not count such a component as present, even though "~" can
    // resolve to a home folder that exists.
    EXPECT_FALSE (ui->doAllComponentsExist (pluginFolder()));
}

struct RefusedCase
{
    const char* url;
};

class RefusedUrlTest : public ImageCacherTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P (RefusedUrlTest, AddressOutsideTheUrlPolicyIsNotFetched)
{
    auto thumbnail = thumbnailOf (GetParam().url);
    thumbnail->load (false);

    // No wait is needed, because the address is refused before a transfer starts.
    EXPECT_FALSE (thumbnail->isLoading());
    EXPECT_FALSE (thumbnail->isLoaded());
    EXPECT_EQ (countFilesIn (cacheFolder(), "*"), 0);
}

// Plain http to a host other than the service, a scheme that is not http, and a file on this
// machine. The hosts are from a range reserved for documentation, so no real server is addressed.
INSTANTIATE_TEST_SUITE_P (Urls, RefusedUrlTest,
                          ::testing::Values (RefusedCase { "http://192.0.2.10/plain-http-elsewhere.png" },
                                             RefusedCase { "ftp://192.0.2.10/picture.png" },
                                             RefusedCase { "file:///etc/passwd.png" }));

TEST_F (ImageCacherTest, CacheGoneWhileTransfersRunIsClean)
{
    const auto url = servePicture ("slow.png");
    slowDown ("/files/static/slow.png", 2000);
    auto thumbnail = thumbnailOf (url);
    Recorder recorder;
    thumbnail->addListener (&recorder);

    thumbnail->load (false);
    // Waits until the service has logged the request, so that the cache is deleted during a
    // transfer and not before it. The delay of 2000 ms leaves ample time for this.
    ASSERT_TRUE (waitUntil ([&] { return requestsTo ("/files/static/slow.png") == 1; }, 5000));
    ImageCacher::deleteInstance();

    // Looked at right after the deletion: by the time deleteInstance returns, the thumbnail must
    // no longer be loading and the unfinished file must be gone.
    EXPECT_FALSE (thumbnail->isLoading());
    EXPECT_FALSE (thumbnail->isLoaded());
    EXPECT_EQ (countFilesIn (cacheFolder(), "*"), 0);

    // The next load makes a fresh cache.
    service->clearFaults();
    thumbnail->load (true);
    // Exactly one end in total, so the transfer that was cut off did not notify the listener.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return recorder.finished == 1; }, 10000));
    EXPECT_TRUE (thumbnail->isLoaded());
    thumbnail->removeListener (&recorder);
}

TEST_F (ImageCacherTest, NobodySignedInLoadsNothing)
{
    // The folders manager knows where the user's cache lies. Without it there is no place for a
    // file, and getCacheFile gives an empty File.
    FoldersManager::deleteInstance();
    auto thumbnail = thumbnailOf (servePicture ("nobody.png"));
    thumbnail->load (false);

    EXPECT_FALSE (thumbnail->isLoading());
    EXPECT_FALSE (thumbnail->isLoaded());
    EXPECT_EQ (ImageCacher::getCacheFile (thumbnail), juce::File());
}

//==============================================================================
TEST (ImageCacherStaticTest, EmbeddedBytesDecodeAtTheirSizeOrRescaled)
{
    const auto bytes = pngBytes (makePicture (10, 6));

    // A width of 0 turns the scaling off, even with a height given: asked for 0 by 20, the picture
    // keeps its 10 by 6.
    const auto own = ImageCacher::getImageFromBinaryData (bytes.getData(), (int)bytes.getSize(), 0, 20);
    EXPECT_EQ (own.getWidth(), 10);
    EXPECT_EQ (own.getHeight(), 6);

    const auto scaled = ImageCacher::getImageFromBinaryData (bytes.getData(), (int)bytes.getSize(), 5, 3);
    EXPECT_EQ (scaled.getWidth(), 5);
    EXPECT_EQ (scaled.getHeight(), 3);

    // Bytes that are no picture give an invalid image, and the size asked for does not change
    // that.
    EXPECT_FALSE (ImageCacher::getImageFromBinaryData ("nope", 4, 5, 3).isValid());
}

class SavedPictureTest : public ::testing::Test
{
protected:
    vt::test::ScopedUserFolders folders;
    juce::JPEGImageFormat jpeg;

    // The digest depends on the encoded bytes, so the quality is fixed once and the test encodes
    // its expected bytes with the same format object.
    SavedPictureTest() { jpeg.setQuality (1.0f); }
};

TEST_F (SavedPictureTest, UnnamedPictureIsNamedByTheDigestOfItsBytes)
{
    auto picture = makePicture (16, 16, juce::Colours::red);
    const auto file = ImageCacher::saveImageForCaching (picture, &jpeg);

    juce::MemoryOutputStream encoded;
    jpeg.writeImageToStream (picture, encoded);
    const auto digest = juce::SHA256 (encoded.getData(), encoded.getDataSize()).toHexString();

    EXPECT_EQ (file, folders.folder (FoldersManager::FolderType::IMAGES_CACHE).getChildFile (digest));
    // A SHA-256 digest has 32 bytes, which makes 64 hexadecimal digits and no extension.
    EXPECT_EQ (file.getFileName().length(), 64);
    EXPECT_EQ ((size_t)file.getSize(), encoded.getDataSize());

    // The same picture again maps to the same file, which holds the bytes once.
    EXPECT_EQ (ImageCacher::saveImageForCaching (picture, {}, &jpeg), file);
    // Appending to the existing file instead of replacing it would have doubled this size.
    EXPECT_EQ ((size_t)file.getSize(), encoded.getDataSize());
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (SavedPictureTest, NamedPictureReplacesAnOlderFileWhole)
{
    auto picture = makePicture (8, 8, juce::Colours::blue);
    juce::PNGImageFormat png;
    // A picture saved under a name gets the MD5 digest of that name, whatever its bytes are, so a
    // new cover takes the place of the old one.
    const auto expected = folders.folder (FoldersManager::FolderType::IMAGES_CACHE)
                              .getChildFile (juce::MD5 (juce::String ("cover").toUTF8()).toHexString());
    expected.getParentDirectory().createDirectory();
    // 400 times 25 characters make 10000 bytes, more than the small PNG needs. Writing over the
    // start without cutting the file would leave the old tail, and the comparison below would
    // fail.
    expected.replaceWithText (juce::String::repeatedString ("older and longer content ", 400));

    const auto file = ImageCacher::saveImageForCaching (picture, "cover", &png);
    EXPECT_EQ (file, expected);

    juce::MemoryBlock stored;
    file.loadFileAsData (stored);
    EXPECT_EQ (stored, pngBytes (picture));
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}
//==============================================================================
// Pictures whose headers declare sizes no thumbnail has: made here from small real pictures, their declared
// sizes patched.
juce::MemoryBlock jpegBytes (const juce::Image& picture)
{
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream (picture, out);
    return out.getMemoryBlock();
}

// A PNG begins with an 8-byte signature, then the 4-byte length and the 4-byte type of its header
// chunk. The width therefore starts at byte 16 and the height at byte 20, highest byte first:
// 60000 becomes 00 00 ea 60. The pixel data still belongs to the 8 by 8 picture, so the file stays
// tiny.
juce::MemoryBlock pngDeclaring (int width, int height)
{
    auto bytes = pngBytes (makePicture (8, 8));
    auto* p = static_cast<juce::uint8*> (bytes.getData());
    for (int i = 0; i < 4; ++i)
    {
        p[16 + i] = (juce::uint8) ((juce::uint32)width >> (24 - 8 * i));
        p[20 + i] = (juce::uint8) ((juce::uint32)height >> (24 - 8 * i));
    }
    return bytes;
}

// Finds the frame header of a baseline JPEG by its marker ff c0. Two bytes of length and one of
// precision follow, then the height at offset 5 and the width at offset 7, both in 16 bits with
// the high byte first: 65500 becomes ff dc. Values above 65535 do not fit.
juce::MemoryBlock jpegDeclaring (int width, int height)
{
    auto bytes = jpegBytes (makePicture (8, 8));
    auto* p = static_cast<juce::uint8*> (bytes.getData());

    // Starts behind the two bytes that open the file. The bound keeps offset 8, the last one
    // written, inside the block.
    for (size_t i = 2; i + 9 < bytes.getSize(); ++i)
    {
        if (p[i] == 0xff && p[i + 1] == 0xc0)
        {
            p[i + 5] = (juce::uint8) (height >> 8);
            p[i + 6] = (juce::uint8)height;
            p[i + 7] = (juce::uint8) (width >> 8);
            p[i + 8] = (juce::uint8)width;
            break;
        }
    }

    return bytes;
}

TEST_F (ImageCacherTest, ACachedPictureBombIsRemovedAndNeverDecodedOrFetchedAgain)
{
    struct Case
    {
        const char* path;
        juce::MemoryBlock bytes;
    };
    // Decoded at 3 bytes a pixel, the first would need about 12.9 GB and the second 10.8 GB,
    // though both files are small. So the declared size has to be judged before the pixels are
    // decoded.
    const Case cases[] = {
        { "bomb.jpg", jpegDeclaring (65500, 65500) },
        { "bomb.png", pngDeclaring (60000, 60000) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // What an earlier session left in the cache; the service would serve the same.
        const auto url = serve (c.path, c.bytes);
        auto thumbnail = thumbnailOf (url);
        const auto file = ImageCacher::getCacheFile (thumbnail);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        // A new log for each case, so the single record expected below belongs to this picture.
        vt::test::CapturingLogger log;
        thumbnail->load (false);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return !thumbnail->isLoading(); }));
        EXPECT_FALSE (thumbnail->isLoaded());
        EXPECT_FALSE (thumbnail->getImage().isValid());
        EXPECT_FALSE (file.exists());
        // The record tells a refusal by declared size from a decoder that tried and failed; both
        // would leave the thumbnail without a picture.
        EXPECT_EQ (log.recordsContaining ("refused a picture declaring").size(), 1);

        // Asked again by a repaint, of this thumbnail or another of the address: no fetch, no decode.
        thumbnail->load (false);
        // This thumbnail has never failed itself, so leaving the service alone must come from what
        // the cache remembers about the address.
        thumbnailOf (url)->load (false);
        runMessageLoopFor (200);
        // Zero for the whole case: the first load used the file on disk, and after its removal
        // nothing was fetched in its place.
        EXPECT_EQ (requestsTo ("/files/static/" + juce::String (c.path)), 0);
        EXPECT_FALSE (file.exists());
        EXPECT_EQ (log.recordsContaining ("refused a picture").size(), 1);
    }
}

TEST_F (ImageCacherTest, AFetchedPictureBombIsRefusedAndLeavesNoFile)
{
    // Nothing is in the cache beforehand, so here the picture comes through a transfer and is
    // refused once it has arrived. It declares 1.6 billion pixels.
    const auto url = serve ("fetched-bomb.png", pngDeclaring (40000, 40000));
    auto thumbnail = thumbnailOf (url);
    thumbnail->load (false);

    ASSERT_TRUE (waitUntil ([&] { return !thumbnail->isLoading(); }, 10000));
    runMessageLoopFor (50);
    EXPECT_FALSE (thumbnail->isLoaded());
    EXPECT_FALSE (ImageCacher::getCacheFile (thumbnail).exists());
    // Counts all names, so a temporary download left behind would fail the test too.
    EXPECT_EQ (countFilesIn (cacheFolder(), "*"), 0);
}
} // namespace
