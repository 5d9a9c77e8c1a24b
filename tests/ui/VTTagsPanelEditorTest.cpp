// The tag editor: how it changes items' tags in memory (without a library manager, the given tag objects are
// the ones bound), and, signed in against the service emulator, how an opening and a close apply the edits.
#include "ui/tags/VTTagsPanelEditor.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/TagsSupport.h"

using namespace vt::test;

namespace tagseditor_test
{
using Tags = juce::Array<std::shared_ptr<VTMediaLibTag>>;

struct ChangeLog : VTMediaLibFile::Listener
{
    void VTMediaLibFileChanged (VTMediaLibFile*) override { ++changes; }
    int changes = 0;
};

class TagsLocalBindingTest : public DrawingTest
{
protected:
    std::shared_ptr<VTMediaLibTag> bass = makeTag (1, 4, "Bass"), dark = makeTag (2, 2, "Dark"), warm = makeTag (3, 2, "Warm"),
                                   funk = makeTag (4, 1, "Funk"), offlineBass = makeTag (1, 4, "Bass offline", true),
                                   loop = makeTag (9, 3, "Loop");
};

TEST_F (TagsLocalBindingTest, ComparesByLookupIdAndChangesEveryItem)
{
    struct Case
    {
        const char* name;
        Tags itemA, itemB, oldTags, newTags;
        juce::StringArray added, removed, afterA, afterB;
    };

    const std::vector<Case> cases {
        { "removing the shared tag", { bass, dark }, { bass, warm }, { bass }, {}, {}, { "Bass" }, { "Dark" }, { "Warm" } },
        { "adding a tag to both",
          { bass, dark },
          { bass, warm },
          { bass },
          { bass, funk },
          { "Funk" },
          {},
          { "Bass", "Dark", "Funk" },
          { "Bass", "Warm", "Funk" } },
        { "no change", { bass, dark }, { bass, warm }, { bass }, { bass }, {}, {}, { "Bass", "Dark" }, { "Bass", "Warm" } },
        { "an offline tag is another tag",
          { bass },
          { bass },
          { bass },
          { offlineBass },
          { "Bass offline" },
          { "Bass" },
          { "Bass offline" },
          { "Bass offline" } },
        { "empty pointers are skipped",
          { dark },
          { warm },
          { nullptr },
          { nullptr, funk },
          { "Funk" },
          {},
          { "Dark", "Funk" },
          { "Warm", "Funk" } },
        { "ascending by id",
          {},
          {},
          {},
          { funk, bass, warm },
          { "Bass", "Warm", "Funk" },
          {},
          { "Bass", "Warm", "Funk" },
          { "Bass", "Warm", "Funk" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VTMediaLibFile a, b;
        for (auto& t : c.itemA)
            a.addTag (t);
        for (auto& t : c.itemB)
            b.addTag (t);

        Tags added, removed;
        VTTagsPanelEditor::bindUnbindTagsLocally (c.newTags, { &a, &b }, c.oldTags, added, removed);

        EXPECT_EQ (valuesOf (added), c.added);
        EXPECT_EQ (valuesOf (removed), c.removed);
        EXPECT_EQ (valuesOf (a.m_tags), c.afterA);
        EXPECT_EQ (valuesOf (b.m_tags), c.afterB);
    }
}

TEST_F (TagsLocalBindingTest, MainTypeTagSetsTheItemsMainTypeAndItemsHearLater)
{
    VTMediaLibFile a;
    a.m_mainType = MediaMainType::OneShots;
    ChangeLog log;
    a.addListener (&log);

    Tags added, removed;
    VTTagsPanelEditor::bindUnbindTagsLocally ({ loop, loop }, { &a, nullptr }, {}, added, removed);

    EXPECT_EQ (valuesOf (added), juce::StringArray ({ "Loop" }));
    EXPECT_EQ (a.m_mainType, MediaMainType::Loops);
    EXPECT_EQ (a.m_tags.size(), 1);
    EXPECT_EQ (log.changes, 0) << "told on the message thread afterwards, not during the call";
    EXPECT_TRUE (runMessageLoopUntil ([&] { return log.changes == 1; }));
    a.removeListener (&log);
}
} // namespace tagseditor_test

//==============================================================================
// Signed in against the emulator: the editor in a real dialog holder, driven by synthetic clicks.
#include "../library/ManagerTestFixture.h"
#include "library/MediaLibManager.h"
#include "model/MediaLibFilterModel.h"
#include "model/MediaLibListModel.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/Screens.h"
#include "ui/tags/VTTagsPanelDialog.h"

namespace tagseditor_test
{
class TagsEditorTest : public DrawingTest
{
protected:
    void SetUp() override
    {
        demo = std::make_unique<SignedInDemo>();
        ASSERT_TRUE (demo->isSignedIn());
        token = demo->service().signIn();
        window = std::make_unique<DialogWindow>();
        editor = std::make_unique<VTTagsPanelEditor>();

        auto model = std::make_shared<MediaLibListModel>();
        auto filter = std::make_shared<MediaLibFilterModel>();
        filter->mediaType = MediaType::Saved;
        auto task = demo->manager().loadSoundsAsync (model, filter);
        ASSERT_NE (task, nullptr);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return !task->isThreadRunning() && !model->isLoadingMediaItems; }, 15000));
        runMessageLoopFor (20);
        const juce::ScopedLock sl (model->getLock());
        for (auto* item : model->m_items)
            if (!item->m_isFolder && (item->m_mainType == MediaMainType::Loops || item->m_mainType == MediaMainType::OneShots))
                sounds.add (item);
        ASSERT_GE (sounds.size(), 2);
    }

    void TearDown() override
    {
        editor.reset();
        window.reset();
        demo.reset();
        DrawingTest::TearDown();
    }

    /** Two sounds of the same main type (loops when there are two). */
    std::pair<VTMediaLibFile*, VTMediaLibFile*> twoAlike()
    {
        for (auto type : { MediaMainType::Loops, MediaMainType::OneShots })
        {
            juce::Array<VTMediaLibFile*> found;
            for (auto* s : sounds)
                if (s->m_mainType == type)
                    found.add (s);
            if (found.size() >= 2)
                return { found[0], found[1] };
        }
        ADD_FAILURE() << "no two sounds of one main type";
        return { sounds[0], sounds[1] };
    }

    /** The main type that both items have. */
    static TagMainType sharedMainType (VTMediaLibFile* item)
    {
        return item->m_mainType == MediaMainType::Loops ? TagMainType::Loop : TagMainType::OneShot;
    }

    /** The sound as the emulator stores it now. */
    juce::var stored (VTMediaLibFile* item)
    {
        const auto answer
            = demo->service().send ("GET",
                                    "/" + demo->service().apiUrl().fromFirstOccurrenceOf (demo->service().baseUrl(), false, false)
                                        + "sounds/detail/" + juce::String (item->m_id.load()),
                                    {}, { "Authorization: Bearer " + token });
        return juce::JSON::parse (answer.body)["results"];
    }

    std::set<int> storedTagIds (VTMediaLibFile* item)
    {
        std::set<int> ids;
        const auto detail = stored (item);
        if (auto* styles = detail["style"].getArray())
            for (auto& s : *styles)
                ids.insert ((int)s["style_id"]);
        return ids;
    }

    /** Waits (bounded) until the emulator holds the condition for the item. */
    bool storedEventually (VTMediaLibFile* item, std::function<bool (const std::set<int>&)> condition)
    {
        return runMessageLoopUntil ([&] { return condition (storedTagIds (item)); }, 10000);
    }

    /** A tag of the kind that neither item has. */
    std::shared_ptr<VTMediaLibTag> freshTag (TagType kind, juce::Array<VTMediaLibFile*> items, int skip = 0)
    {
        auto model = demo->manager().m_tagsModel;
        const juce::ScopedLock sl (model->getLock());
        for (auto& tag : model->m_items)
        {
            if (tag == nullptr || tag->type != kind || tag->offline)
                continue;
            bool used = false;
            for (auto* item : items)
                used = used || item->m_tags.contains (tag);
            if (!used && skip-- == 0)
                return tag;
        }
        ADD_FAILURE() << "no free tag of kind " << (int)kind;
        return {};
    }

    void bindNow (juce::Array<VTMediaLibFile*> items, std::shared_ptr<VTMediaLibTag> tag)
    {
        demo->manager().bindTagsToItemsAsync (items, { tag });
        for (auto* item : items)
            ASSERT_TRUE (storedEventually (item, [&] (auto& ids) { return ids.count (tag->id) == 1; }));
    }

    VTTagsPanelDialog* open (juce::Array<VTMediaLibFile*> files)
    {
        editor->prepareForFiles (files);
        auto* dialog = new VTTagsPanelDialog (editor.get());
        vt::test::open (window->host, dialog);
        DialogWindow::waitForAnimations();
        runMessageLoopFor (30);
        return dialog;
    }

    /** The centre of a component of the editor in the window's coordinates. */
    juce::Point<int> centreOf (juce::Component& c) { return window->top.getLocalPoint (&c, c.getLocalBounds().getCentre()); }

    juce::StringArray chipValues() { return valuesOf (editor->getActiveTagsSection().getTags()); }

    bool isClosed() { return window->host.getNumDialogs() == 0; }

    std::unique_ptr<SignedInDemo> demo;
    juce::String token;
    std::unique_ptr<DialogWindow> window;
    std::unique_ptr<VTTagsPanelEditor> editor;
    juce::Array<VTMediaLibFile*> sounds;
};

TEST_F (TagsEditorTest, OpeningChoosesTheSharedTagsAndEveryCloseAppliesOnlyWhatChanged)
{
    auto [a, b] = twoAlike();
    const auto mainType = sharedMainType (a);
    const juce::String mainTag = mainType == TagMainType::Loop ? "Loop" : "One-shot";
    const auto bass = freshTag (TagType::Type, { a, b });
    const auto dark = freshTag (TagType::Mood, { a, b });
    const auto warm = freshTag (TagType::Mood, { a, b }, 1);
    const auto funk = freshTag (TagType::Genre, { a, b });
    ASSERT_TRUE (bass && dark && warm && funk);
    bindNow ({ a, b }, bass);
    bindNow ({ a }, dark);
    bindNow ({ b }, warm);
    runMessageLoopFor (50);

    // {Bass, Dark} and {Bass, Warm}: Bass is chosen, Dark and Warm are not; the shared Loop shows with its toggle.
    auto* dialog = open ({ a, b });
    EXPECT_TRUE (chipValues().contains (bass->value));
    EXPECT_FALSE (chipValues().contains (dark->value));
    EXPECT_FALSE (chipValues().contains (warm->value));
    EXPECT_TRUE (chipValues().contains (mainTag));
    EXPECT_EQ (editor->getLoopsButton().getToggleState(), mainType == TagMainType::Loop);
    EXPECT_EQ (editor->getOneShotsButton().getToggleState(), mainType == TagMainType::OneShot);
    EXPECT_EQ (editor->getSubTitleLabel().getText(), "Editing the tags of 2 files");

    // Pressing the Bass chip and "SAVE": Bass leaves both, on the service too; Dark, Warm and Loop stay.
    auto* view = editor->getActiveTagsSection().getTagsView();
    VTTagsPanelComponents::ActiveTagsSection::TagItemComponent* bassChip = nullptr;
    for (int i = 0; i < view->getNumTagChips(); ++i)
        if (view->getTagChip (i)->getTag() == bass)
            bassChip = view->getTagChip (i);
    ASSERT_NE (bassChip, nullptr);
    window->click (centreOf (*bassChip));
    EXPECT_FALSE (chipValues().contains (bass->value));
    demo->service().forgetRequests();
    window->click (centreOf (editor->getSaveButton()));
    EXPECT_TRUE (isClosed());
    EXPECT_FALSE (a->m_tags.contains (bass)) << "changed in memory at once";
    EXPECT_FALSE (b->m_tags.contains (bass));
    EXPECT_TRUE (storedEventually (a, [&] (auto& ids) { return ids.count (bass->id) == 0 && ids.count (dark->id) == 1; }));
    EXPECT_TRUE (storedEventually (b, [&] (auto& ids) { return ids.count (bass->id) == 0 && ids.count (warm->id) == 1; }));
    for (auto& request : demo->service().recentRequests())
        EXPECT_NE (request["method"].toString(), "PATCH") << "tags alone send no edit";
    for (auto* item : { a, b })
        EXPECT_TRUE (item->m_tags.contains (demo->manager().accessTagByID (item == a ? dark->id : warm->id)));

    // Adding Funk in the Genre list, closed by a click on the mask: Funk reaches both.
    dialog = open ({ a, b });
    auto& genres = editor->getListboxModel (VTTagsPanelEditor::genreModel);
    for (int row = 0; row < genres.getNumRows(); ++row)
        if (genres.getTag (row) == funk)
            genres.setSelected (row, true);
    EXPECT_TRUE (chipValues().contains (funk->value));
    EXPECT_TRUE (chipValues().contains (mainTag)) << "a list change keeps the main-type chip";
    window->click ({ 5, 5 });
    EXPECT_TRUE (isClosed());
    EXPECT_TRUE (storedEventually (a, [&] (auto& ids) { return ids.count (funk->id) == 1; }));
    EXPECT_TRUE (storedEventually (b, [&] (auto& ids) { return ids.count (funk->id) == 1; }));

    // A mere dismissal (the window's close button) writes nothing: no binding, no edit; Loop survives.
    dialog = open ({ a, b });
    demo->service().forgetRequests();
    dialog->closeButtonPressed();
    EXPECT_TRUE (isClosed());
    runMessageLoopFor (300);
    for (auto& request : demo->service().recentRequests())
    {
        const auto path = request["path"].toString();
        EXPECT_FALSE (path.contains ("/styles/")) << path;
        EXPECT_NE (request["method"].toString(), "PATCH") << path;
    }
    for (auto* item : { a, b })
    {
        bool hasLoop = false;
        for (auto& tag : item->m_tags)
            hasLoop = hasLoop || (tag != nullptr && tag->mainType == mainType);
        EXPECT_TRUE (hasLoop);
    }
}
} // namespace tagseditor_test
