// The entities read from the service emulator's own answers: the signed-in user with the avatar, the tag
// list, and a page of the factory library whose items find their tags and pictures.
#include "model/ImageCacher.h"
#include "model/MediaLibListModel.h"
#include "model/TagsListModel.h"
#include "model/VTMediaLibFile.h"
#include "model/VTUser.h"

#include "ModelTestSupport.h"
#include "support/DevService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using vt::test::DevService;
using vt::test::runMessageLoopUntil;

namespace
{
// Counts finished loads, so a test can wait for the first one and would notice a second.
struct LoadWaiter : public VTThumbnail::Listener
{
    void loadingImageFinished (std::shared_ptr<VTThumbnail>) override { ++finished; }
    int finished = 0;
};

/** Answers tag lookups from the tag list model, as the media library manager does. */
struct ModelTagLookup : public TagLookup
{
    // The model is stored before the lookup is registered, so a call coming through TagLookup
    // finds it in place.
    explicit ModelTagLookup (std::shared_ptr<TagsListModel> m) : model (std::move (m)) { TagLookup::setInstance (this); }
    ~ModelTagLookup() override { TagLookup::setInstance (nullptr); }

    std::shared_ptr<VTMediaLibTag> accessTagByID (int id) override
    {
        // The lock is held for the whole search, so the list can't change under the loop. The
        // shared pointer returned keeps the tag alive after the lock is gone, even if the list
        // drops it. Empty entries are passed over, and an unknown id gives null.
        const juce::ScopedLock sl (model->getLock());

        for (const auto& tag : model->m_items)
            if (tag != nullptr && tag->getLookupId() == id)
                return tag;

        return nullptr;
    }

    std::shared_ptr<TagsListModel> model;
};

class ServiceEntitiesTest : public ::testing::Test
{
protected:
    // The emulator is started and signed in to once for the whole suite, and the tests share the
    // token. The user folders are a plain member and therefore new for each test.
    static void SetUpTestSuite()
    {
        service = std::make_unique<DevService>();
        token = service->signIn();
    }

    // Ends the emulator with the suite instead of leaving it to the destruction of statics at
    // program exit.
    static void TearDownTestSuite() { service.reset(); }

    // Sends a request with the suite's token; a body has to be form-encoded, as the header says. A
    // status other than 200 marks the test as failed but doesn't end it, and an answer that isn't
    // JSON comes back as a void value, so callers check the shape themselves.
    static juce::var call (const juce::String& method, const juce::String& route, const juce::String& body = {})
    {
        const auto answer = service->send (
            method, "api/v3/" + route, body,
            { "Authorization: Bearer " + token, "Content-Type: application/x-www-form-urlencoded", "Accept: application/json" });
        EXPECT_EQ (answer.status, 200) << route << ": " << answer.body;
        return juce::JSON::parse (answer.body);
    }

    /** The tags of the service's list, in a model as the manager keeps them. */
    static std::shared_ptr<TagsListModel> loadTags()
    {
        auto model = std::make_shared<TagsListModel>();
        const auto answer = call ("GET", "sounds/styles");

        // An answer without a "results" array leaves the model empty instead of failing here; the
        // tests notice it by their own counts.
        if (const auto* results = answer["results"].getArray())
            for (const auto& result : *results)
                model->m_items.add (std::make_shared<VTMediaLibTag> (result));

        return model;
    }

    static inline std::unique_ptr<DevService> service;
    static inline juce::String token;
    vt::test::ScopedUserFolders folders;
};

TEST_F (ServiceEntitiesTest, CurrentUserWithAvatar)
{
    const auto answer = call ("GET", "users/auth/me");
    ASSERT_TRUE (answer.isObject());

    // What the user-information manager does with the answer.
    VTUser user;
    user.id = (int)answer["id"];
    user.permissions = (int)answer["permissions"];
    user.email = answer["email"].toString();
    user.name = answer["name"].toString();
    user.firstName = answer["firstname"].toString();
    user.lastName = answer["lastname"].toString();
    user.aboutMe = answer["aboutme"].toString();
    user.getThumbnail()->setThumbnailURL (answer["userimage"].toString());
    user.updateUserStorageInfo (answer);

    EXPECT_EQ (user.email.get(), DevService::demoEmail);
    EXPECT_GT (user.id.load(), 0);
    // The JSON value converts to a signed 64-bit number but has no unsigned conversion, hence the
    // two casts.
    EXPECT_EQ (user.maxAvailableStorage.load(), (juce::uint64) (juce::int64)answer["maxAvailableStorage"]);

    // Writing the user out again must give the same picture address and storage use that were read
    // in. Compared as text, so the number type of the JSON value doesn't matter.
    const auto data = user.getData();
    EXPECT_EQ (data["userimage"].toString(), answer["userimage"].toString());
    EXPECT_EQ (data["mediaLibrarySpaceUsed"].toString(), answer["mediaLibrarySpaceUsed"].toString());

    const auto avatar = user.getThumbnail();
    ASSERT_TRUE (avatar->getURL().isNotEmpty());
    LoadWaiter waiter;
    // Added before load is called, so that even a very quick finish is counted.
    avatar->addListener (&waiter);
    avatar->load (false);
    // Up to ten seconds are allowed, with the message loop running meanwhile, for the picture to
    // come from the emulator.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return waiter.finished == 1; }, 10000));
    EXPECT_TRUE (avatar->getImage().isValid());
    // The picture is also kept on disk, under the thumbnail's key. The user's folder is new for
    // this test, so the file can't be left over from an earlier run.
    EXPECT_TRUE (folders.folder (FoldersManager::FolderType::IMAGES_CACHE).getChildFile (avatar->getKey()).existsAsFile());
    // The waiter lives on this stack frame while the user still holds the thumbnail, so it has to
    // be taken off before it goes.
    avatar->removeListener (&waiter);
}

TEST_F (ServiceEntitiesTest, TagListReadsAndWritesBack)
{
    const auto tags = loadTags();
    ASSERT_GT (tags->size(), 0);

    int withImage = 0;

    for (const auto& tag : tags->m_items)
    {
        EXPECT_GT (tag->id, 0);
        EXPECT_GE ((int)tag->type, 1);
        EXPECT_LE ((int)tag->type, 6);
        // A remaining "amp;" would mean that an escaped ampersand in the service's text was not
        // turned back. The next check makes sure that no empty alias got into the list.
        EXPECT_FALSE (tag->value.containsIgnoreCase ("amp;"));
        EXPECT_FALSE (tag->aliases.contains ({}));
        // Holds in both directions: a main type is set exactly when the tag is of type MainType
        // and its value is listed in mainTagsName. A tag of that type with an unlisted value keeps
        // None.
        EXPECT_EQ (tag->mainType != TagMainType::None, tag->type == TagType::MainType && mainTagsName.count (tag->value) > 0);

        if (tag->isWithImage())
            ++withImage;

        // What the local database stores reads back to the same tag.
        VTMediaLibTag stored (tag->getData());
        EXPECT_EQ (stored.id, tag->id);
        EXPECT_EQ (stored.value, tag->value);
        EXPECT_EQ (stored.aliases, tag->aliases);
    }

    // Makes sure that the list had at least one tag with a picture.
    EXPECT_GT (withImage, 0);
}

TEST_F (ServiceEntitiesTest, FactoryPageFindsItsTagsAndPictures)
{
    // Has to be registered before the first item is built, because the items' tags are expected
    // right after construction.
    ModelTagLookup lookup (loadTags());
    const auto answer = call ("POST", "sounds/content/factory", "page=1&num_per_page=20&include_components=1&");
    const auto* results = answer["results"].getArray();
    ASSERT_NE (results, nullptr);
    ASSERT_FALSE (results->isEmpty());

    // The items are owned here and the model is given raw pointers. Being declared after them, the
    // model is destroyed first and never holds a pointer to a deleted item.
    std::vector<std::unique_ptr<VTMediaLibFile>> items;
    MediaLibListModel model;
    int tagged = 0;

    for (const auto& result : *results)
    {
        items.push_back (std::make_unique<VTMediaLibFile> (result, nullptr));
        auto* item = items.back().get();
        model.add (item, false);

        EXPECT_EQ (item->m_id, (juce::int64)result["id"]);
        // An item from the service has no local file, yet getItemAsFile already names a place for
        // it inside the signed-in user's folder.
        EXPECT_FALSE (item->m_local);
        EXPECT_EQ (item->m_localFile, juce::File());
        EXPECT_TRUE (item->getItemAsFile().isAChildOf (folders.userFolder())) << item->getItemAsFile().getFullPathName();
        EXPECT_EQ (item->getThumbnail()->getURL(), result["image"].toString());

        if (const auto* styles = result["style"].getArray())
        {
            // Equal counts mean that each style of the item found its tag; one missing from the
            // lookup would make m_tags shorter.
            EXPECT_EQ (item->m_tags.size(), styles->size());
            tagged += item->m_tags.isEmpty() ? 0 : 1;
        }

        // The stored form reads back to the same JSON.
        const auto stored = item->getData();
        VTMediaLibFile again (stored, nullptr, VTMediaLibFile::DataOrigin::Application);
        // Compared as JSON text, which covers all fields at once, including nested ones and their
        // order.
        EXPECT_EQ (juce::JSON::toString (again.getData()), juce::JSON::toString (stored));
    }

    // Without at least one tagged item the comparison of counts above could have passed with
    // nothing but empty lists.
    EXPECT_GT (tagged, 0);
    EXPECT_EQ (model.size(), (int)items.size());

    auto* first = model.getDataPointer (0);
    ASSERT_NE (first, nullptr);
    const auto picture = first->getThumbnail();
    ASSERT_TRUE (picture->getURL().isNotEmpty());

    LoadWaiter waiter;
    picture->addListener (&waiter);
    // Takes the same path as the avatar: the listener first, then the load, then the wait for
    // exactly one finish.
    picture->load (false);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return waiter.finished == 1; }, 10000));
    EXPECT_TRUE (picture->getImage().isValid());
    picture->removeListener (&waiter);
}
} // namespace
