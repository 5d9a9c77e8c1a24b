// The tag editor: how it changes items' tags in memory (without a library manager, the given tag objects are
// the ones bound), and, signed in against the service emulator, how an opening and a close apply the edits.
#include "ui/tags/VTTagsPanelEditor.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/TagsSupport.h"

#include <map>

using namespace vt::test;

namespace tagseditor_test
{
using Tags = juce::Array<std::shared_ptr<VTMediaLibTag>>;

// Counts the change callbacks of one item, so that a test can tell whether they came during a call
// or only once the message loop ran.
struct ChangeLog : VTMediaLibFile::Listener
{
    void VTMediaLibFileChanged (VTMediaLibFile*) override { ++changes; }
    int changes = 0;
};

// Fixture without a signed-in library: the tags below are the very objects that end up in the
// items, so results can be compared by value alone.
class TagsLocalBindingTest : public DrawingTest
{
protected:
    // The arguments are id, type number and name, with a last flag for an offline tag. bass and
    // offlineBass share id 1 and type 4 on purpose: only the flag tells them apart. The ids also
    // fix the expected orders, for instance Bass (1), Warm (3), Funk (4).
    std::shared_ptr<VTMediaLibTag> bass = makeTag (1, 4, "Bass"), dark = makeTag (2, 2, "Dark"), warm = makeTag (3, 2, "Warm"),
                                   funk = makeTag (4, 1, "Funk"), offlineBass = makeTag (1, 4, "Bass offline", true),
                                   loop = makeTag (9, 3, "Loop");
};

// Runs a table of old and new tag choices over two items. The change is the difference between the
// choices: from {Bass} to {Bass, Funk}, added is {Funk} and removed is empty, and the items keep
// their own Dark or Warm because neither is in the old or the new choice.
TEST_F (TagsLocalBindingTest, ComparesByLookupIdAndChangesEveryItem)
{
    struct Case
    {
        const char* name;
        // oldTags is what was chosen at the start and newTags what is chosen at the end. A tag
        // that just one item has, such as Dark, belongs in neither unless the case means to change
        // it.
        Tags itemA, itemB, oldTags, newTags;
        juce::StringArray added, removed, afterA, afterB;
    };

    // The expected lists are compared in order, not as sets. In the last case the new tags come as
    // ids 4, 1, 3 and must be reported and attached as 1, 3, 4.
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
        // Fresh items for each case, because the call changes them in place while the tag objects
        // are shared by all the cases.
        VTMediaLibFile a, b;
        for (auto& t : c.itemA)
            a.addTag (t);
        for (auto& t : c.itemB)
            b.addTag (t);

        Tags added, removed;
        // The new tags come before the items and the old tags after them. Both are tag arrays, so
        // swapping them would still compile and would turn additions into removals.
        VTTagsPanelEditor::bindUnbindTagsLocally (c.newTags, { &a, &b }, c.oldTags, added, removed);

        EXPECT_EQ (valuesOf (added), c.added);
        EXPECT_EQ (valuesOf (removed), c.removed);
        EXPECT_EQ (valuesOf (a.m_tags), c.afterA);
        EXPECT_EQ (valuesOf (b.m_tags), c.afterB);
    }
}

// Passes the same main-type tag twice and an empty item pointer beside a real one: the tag is
// reported and attached once, the empty item is skipped, and the item turns from a one-shot into a
// loop.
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
    // The listener hears of the change only when the message loop runs, so the count of 0 above
    // must be read before this wait.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return log.changes == 1; }));
    // log is declared after the item and so is destroyed first; it has to leave the item's
    // listeners while both still exist.
    a.removeListener (&log);
}

/** Counts the selection notifications of the editor's lists and the chip rebuilds of its section. */
struct NotificationCount : VTTagsPanelModels::TagsListboxModel::Listener, VTTagsPanelComponents::ActiveTagsSection::Listener
{
    void selectedTagsChanged() override { ++selections; }
    // Counts a rebuild of the whole chip row, not one tag: the test below expects a single call
    // when hundreds of tags are chosen, and a single call again when a list row is cleared.
    void tagAdded() override { ++chipRebuilds; }
    void tagRemoved (std::shared_ptr<VTMediaLibTag>) override { }
    void allFiltersRemoved() override { }
    int selections = 0, chipRebuilds = 0;
};

// A sound carrying hundreds of tags (thousands in use): the opening chooses them in the lists in one pass and makes
// the chips once, and a change of one row rebuilds the chips once and keeps those of the other tags.
TEST_F (TagsLocalBindingTest, ManyTagsAreChosenInOnePassAndTheChipsMadeOnce)
{
    // With four kinds dealt out in turn, each list gets 100 tags. Index i has id i + 1, so the
    // Type tags are ids 1, 5, 9 and so on up to 397.
    constexpr int count = 400;
    const int kinds[] = { 4, 2, 1, 5 }; // the four tag lists: Type, Mood, Genre, Instrument
    auto library = std::make_shared<TagsListModel>();
    Tags all;
    for (int i = 0; i < count; ++i)
        all.add (makeTag (i + 1, kinds[i % 4], "Tag " + juce::String (i)));
    // The main-type tag is made apart because none of the four lists dealt out above holds type 3;
    // it shows through the Loops button and a chip of its own.
    auto loopTag = makeTag (count + 1, 3, "Loop");
    loopTag->mainType = TagMainType::Loop;
    all.add (loopTag);
    addTags (*library, all);

    VTTagsPanelEditor editor (library);
    // Lets messages posted while the editor was built run now, before the counters are attached,
    // so that they are not counted as part of the opening.
    deliverPosted();

    // The tags are set directly on the item, without addTag, since the test is about the opening
    // and not about binding. The key is given in lower case and still has to yield one chip.
    VTMediaLibFile sound;
    sound.m_tags = all;
    sound.m_key = "c#";

    NotificationCount counts[VTTagsPanelEditor::numModels], chips;
    for (int i = 0; i < VTTagsPanelEditor::numModels; ++i)
        editor.getListboxModel (i).addListener (&counts[i]);
    editor.getActiveTagsSection().addListener (&chips);

    editor.prepareForFiles ({ &sound });

    // Every tag but the Type list's: that list keeps one, the last by id; the Loop and the key besides.
    const int types = count / 4;
    // 400 - 100 gives the 300 tags of Mood, Genre and Instrument; one Type tag, the Loop and the
    // key bring the total to 303.
    EXPECT_EQ (editor.getActiveTagsSection().getTags().size(), count - types + 1 + 1 + 1);
    EXPECT_EQ (chips.chipRebuilds, 1) << "the chips are made once, not once per tag";
    // At most one, rather than exactly one, leaves room for a list in which the opening changes
    // nothing.
    for (int i = 0; i < VTTagsPanelEditor::numModels; ++i)
        EXPECT_LE (counts[i].selections, 1) << "list " << i << " tells its listeners once";
    auto& typeList = editor.getListboxModel (VTTagsPanelEditor::typeModel);
    ASSERT_EQ (typeList.getSelectedTags().size(), 1);
    // The last index with i % 4 == 0 is 396, so the id is 397, which is count - 3.
    EXPECT_EQ (typeList.getSelectedTags()[0]->getLookupId(), count - 3);
    EXPECT_TRUE (editor.getLoopsButton().getToggleState());

    // One Mood row cleared: one notification, one rebuild; the chips of the other tags are the same components.
    auto* view = editor.getActiveTagsSection().getTagsView();
    // Maps each tag object to the chip component that shows it now. Comparing component addresses
    // later tells a kept chip from one that was made again with the same text.
    std::map<const VTMediaLibTag*, juce::Component*> before;
    for (int i = 0; i < view->getNumTagChips(); ++i)
        before[view->getTagChip (i)->getTag().get()] = view->getTagChip (i);
    for (auto& c : counts)
        c.selections = 0;
    chips.chipRebuilds = 0;

    auto& moods = editor.getListboxModel (VTTagsPanelEditor::moodModel);
    // The tag is read before the row is cleared and kept as a shared pointer, so it can still be
    // compared with the remaining chips afterwards.
    const auto cleared = moods.getTag (7);
    moods.setSelected (7, false);
    EXPECT_EQ (counts[VTTagsPanelEditor::moodModel].selections, 1);
    EXPECT_EQ (chips.chipRebuilds, 1);
    ASSERT_EQ (view->getNumTagChips(), (int)before.size() - 1);
    int same = 0;
    for (int i = 0; i < view->getNumTagChips(); ++i)
    {
        EXPECT_NE (view->getTagChip (i)->getTag(), cleared);
        // A tag missing from the map would yield a null entry here, which equals no real chip, so
        // an unexpected chip lowers the count instead of passing.
        same += before[view->getTagChip (i)->getTag().get()] == view->getTagChip (i) ? 1 : 0;
    }
    EXPECT_EQ (same, view->getNumTagChips()) << "no chip made again";

    // The counters are declared after the editor and therefore die before it, so every
    // registration has to be undone before the test returns.
    for (int i = 0; i < VTTagsPanelEditor::numModels; ++i)
        editor.getListboxModel (i).removeListener (&counts[i]);
    editor.getActiveTagsSection().removeListener (&chips);
}
} // namespace tagseditor_test

//==============================================================================
// A keystroke re-filters the proxy's sorted rows instead of sorting again: whatever happened to the list in
// between, the rows are those a full sort would give.
namespace tagseditor_test
{
// Edits the list behind the proxy's back and then filters, to show that rows kept from an earlier
// sort are not reused once a name, a tag or the number of rows has changed.
TEST_F (TagsLocalBindingTest, ProxyRowsStayThoseOfAFullSortWhateverTheListDid)
{
    auto tags = std::make_shared<TagsListModel>();
    // Wave is of type 1, not a mood, so it must stay out of every result even where the text
    // matches it, as "wa" does.
    tags->m_items = { makeTag (1, 2, "Warm 2"), makeTag (2, 2, "dark"), makeTag (3, 2, "Warm 10"), makeTag (4, 1, "Wave"),
                      makeTag (5, 2, "airy") };
    VTTagsPanelModels::SortFilterTagsListModel proxy (TagType::Mood, tags);
    proxy.setAcceptAllWithoutIds (true);
    proxy.filterChanged();
    const auto rows = [&] { return valuesOf (proxy.getTags()); };
    // The order ignores case and reads digits as numbers: "airy" and "dark" stand before the
    // capitalised names, and "Warm 2" before "Warm 10".
    EXPECT_EQ (rows(), juce::StringArray ({ "airy", "dark", "Warm 2", "Warm 10" }));

    struct Case
    {
        const char* name;
        std::function<void()> change;
        juce::String text;
        juce::StringArray expected;
    };
    // The cases build on each other and depend on their order. Row 0 becomes "Arctic warm", row 1
    // "Bleak warmth", "Aqua warm" is added at the end, and then row 2, "Warm 10", is removed; the
    // last case shows what is left of the moods.
    const std::vector<Case> cases {
        { "typing", [] {}, "wa", { "Warm 2", "Warm 10" } },
        { "a tag renamed in place",
          [&] { tags->m_items[0]->value = "Arctic warm"; },
          "ar",
          { "Arctic warm", "dark", "Warm 10" } },
        { "a row replaced by another tag",
          [&] { tags->m_items.set (1, makeTag (6, 2, "Bleak warmth")); },
          "warm",
          { "Arctic warm", "Bleak warmth", "Warm 10" } },
        { "a row added",
          [&] { tags->m_items.add (makeTag (7, 2, "Aqua warm")); },
          "warm",
          { "Aqua warm", "Arctic warm", "Bleak warmth", "Warm 10" } },
        { "a row removed", [&] { tags->m_items.remove (2); }, "WARM", { "Aqua warm", "Arctic warm", "Bleak warmth" } },
        { "cleared", [] {}, "", { "airy", "Aqua warm", "Arctic warm", "Bleak warmth" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        {
            // The list is changed under its own lock and no notification is sent by hand, so the
            // proxy has to find the difference by itself at the next filtering.
            const juce::ScopedLock sl (tags->getLock());
            c.change();
        }
        // Two cases in a row search for "warm"; without the extra step the second would pass the
        // text that is already set. The intermediate text also makes the filter run twice after
        // the change, and the second run must still give the right rows.
        proxy.filter (c.text + " ", proxy.getTagIds()); // a different text each time, then the one of the case
        proxy.filter (c.text, proxy.getTagIds());
        EXPECT_EQ (rows(), c.expected);
    }
    // Runs whatever was posted meanwhile, while the proxy and the list still exist.
    deliverPosted();
}
} // namespace tagseditor_test

//==============================================================================
// Signed in against the emulator: the editor in a real dialog holder, driven by synthetic clicks.
#include "../library/ManagerTestFixture.h"
#include "library/MediaLibManager.h"
#include "model/MediaLibFilterModel.h"
#include "model/MediaLibListModel.h"
#include "model/MediaLibListProxyModel.h"
#include "ui/dialogs/VTEditTagDialog.h"
#include "ui/pages/SoundsPage.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/Screens.h"
#include "ui/pages/TagsPage.h"
#include "ui/tags/VTTagsPanelDialog.h"

namespace tagseditor_test
{
// Fixture with a signed-in library, a window with a dialog host, and an editor. Tests pick two
// sounds, bind tags to them on the service, open the editor over them and compare three places:
// the chips, the items in memory and the sounds as stored.
class TagsEditorTest : public DrawingTest
{
protected:
    void SetUp() override
    {
        demo = std::make_unique<SignedInDemo>();
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can rely
        // on the session, the editor and at least two sounds.
        ASSERT_TRUE (demo->isSignedIn());
        // A token for the test's own requests, with which stored() asks the service directly
        // instead of trusting what the library holds in memory.
        token = demo->service().signIn();
        window = std::make_unique<DialogWindow>();
        editor = std::make_unique<VTTagsPanelEditor>();

        auto model = std::make_shared<MediaLibListModel>();
        auto filter = std::make_shared<MediaLibFilterModel>();
        filter->mediaType = MediaType::Saved;
        auto task = demo->manager().loadSoundsAsync (model, filter);
        ASSERT_NE (task, nullptr);
        // Both conditions are needed: the loading thread must have ended and the model must have
        // dropped its loading flag. The message loop runs during the wait, so results handed over
        // to the message thread can arrive.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return !task->isThreadRunning() && !model->isLoadingMediaItems; }, 15000));
        runMessageLoopFor (20);
        const juce::ScopedLock sl (model->getLock());
        // Folders and sounds of other main types are left out, so the tests can treat whatever is
        // not a loop as a one-shot. The pointers are not owned here and are used after this local
        // model is gone.
        for (auto* item : model->m_items)
            if (!item->m_isFolder && (item->m_mainType == MediaMainType::Loops || item->m_mainType == MediaMainType::OneShots))
                sounds.add (item);
        ASSERT_GE (sounds.size(), 2);
    }

    void TearDown() override
    {
        // Reverse order of creation: the editor goes while the host of its dialog still exists,
        // and the library goes last because the sounds and tags come from it. A test that has
        // already reset one of these does no harm, as resetting an empty pointer does nothing.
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
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and two sounds are returned all the same; SetUp has made sure that both exist.
        ADD_FAILURE() << "no two sounds of one main type";
        return { sounds[0], sounds[1] };
    }

    /** The main type that both items have. */
    static TagMainType sharedMainType (VTMediaLibFile* item)
    {
        // The second branch covers everything that is not a loop, which holds because SetUp
        // collects only loops and one-shots.
        return item->m_mainType == MediaMainType::Loops ? TagMainType::Loop : TagMainType::OneShot;
    }

    /** The sound as the emulator stores it now. */
    juce::var stored (VTMediaLibFile* item)
    {
        // The request needs a path, not a full address, so the part of the API address after the
        // base address is cut out. If that part were "api/", sound 7 would be asked for as
        // "/api/sounds/detail/7".
        const auto answer
            = demo->service().send ("GET",
                                    "/" + demo->service().apiUrl().fromFirstOccurrenceOf (demo->service().baseUrl(), false, false)
                                        + "sounds/detail/" + juce::String (item->m_id.load()),
                                    {}, { "Authorization: Bearer " + token });
        // An answer that cannot be parsed gives an empty value, and so does looking up a field in
        // it; nothing is thrown.
        return juce::JSON::parse (answer.body)["results"];
    }

    // The ids of the tags stored for the sound. An unusable answer also gives an empty set, so a
    // check that a tag is gone should name another tag that must still be there, as the test of
    // the shared tags does.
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
        // Each round asks the service anew, and the message loop runs in between, so that the
        // library's own pending work can go on. The result is false after ten seconds.
        return runMessageLoopUntil ([&] { return condition (storedTagIds (item)); }, 10000);
    }

    /** A tag of the kind that neither item has. */
    std::shared_ptr<VTMediaLibTag> freshTag (TagType kind, juce::Array<VTMediaLibFile*> items, int skip = 0)
    {
        // Tags are taken from the library's own list, so that the pointers can be compared with
        // those in the items and in the editor's lists. The lock is held for the whole search.
        auto model = demo->manager().m_tagsModel;
        const juce::ScopedLock sl (model->getLock());
        for (auto& tag : model->m_items)
        {
            if (tag == nullptr || tag->type != kind || tag->offline)
                continue;
            bool used = false;
            for (auto* item : items)
                used = used || item->m_tags.contains (tag);
            // skip is counted down only for tags that are free, since the right side is not
            // evaluated for a used one. With skip = 1 the first free tag makes the comparison 1 ==
            // 0 and is passed over, and the second is returned; this is how two different moods
            // are obtained.
            if (!used && skip-- == 0)
                return tag;
        }
        ADD_FAILURE() << "no free tag of kind " << (int)kind;
        return {};
    }

    // Binds the tag and waits until the service has it for every item. A later opening then starts
    // from a settled state, and no late binding request gets mixed up with those of the editor.
    void bindNow (juce::Array<VTMediaLibFile*> items, std::shared_ptr<VTMediaLibTag> tag)
    {
        demo->manager().bindTagsToItemsAsync (items, { tag });
        for (auto* item : items)
            ASSERT_TRUE (storedEventually (item, [&] (auto& ids) { return ids.count (tag->id) == 1; }));
    }

    // Opens the editor the way the application does: first the files, then the dialog around the
    // editor. The fixture keeps the editor, while the host deletes the dialog, so the returned
    // pointer must not be used after a close.
    VTTagsPanelDialog* open (juce::Array<VTMediaLibFile*> files)
    {
        editor->prepareForFiles (files);
        auto* dialog = new VTTagsPanelDialog (editor.get());
        // Qualified because this member function hides the free function of the same name.
        vt::test::open (window->host, dialog);
        // Clicks are aimed at coordinates computed from the components, so the dialog must have
        // come to rest before a test asks for a position.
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

// Goes through the three ways to close, one after the other on the same two sounds: the save
// button and a click on the mask apply the changes, the close button drops them. Each round starts
// from the tags that the round before left behind.
TEST_F (TagsEditorTest, OpeningChoosesTheSharedTagsAndEveryCloseAppliesOnlyWhatChanged)
{
    auto [a, b] = twoAlike();
    const auto mainType = sharedMainType (a);
    const juce::String mainTag = mainType == TagMainType::Loop ? "Loop" : "One-shot";
    const auto bass = freshTag (TagType::Type, { a, b });
    const auto dark = freshTag (TagType::Mood, { a, b });
    // The 1 skips the free mood already taken as dark; without it both would be the same tag and
    // the two sounds would share it.
    const auto warm = freshTag (TagType::Mood, { a, b }, 1);
    const auto funk = freshTag (TagType::Genre, { a, b });
    ASSERT_TRUE (bass && dark && warm && funk);
    bindNow ({ a, b }, bass);
    bindNow ({ a }, dark);
    bindNow ({ b }, warm);
    // Gives the library time to finish its own handling of the bindings after the service has
    // them, before the editor reads the items.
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
    // The press takes the tag away and with it the chip, so the chip pointer is not used after
    // this line.
    window->click (centreOf (*bassChip));
    EXPECT_FALSE (chipValues().contains (bass->value));
    // The record is emptied just before the save, so that the check for PATCH below sees the
    // requests of this close alone.
    demo->service().forgetRequests();
    window->click (centreOf (editor->getSaveButton()));
    EXPECT_TRUE (isClosed());
    EXPECT_FALSE (a->m_tags.contains (bass)) << "changed in memory at once";
    EXPECT_FALSE (b->m_tags.contains (bass));
    // The absence of one tag is checked together with the presence of another, so an empty or
    // failed answer cannot count as success.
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
    // A point near the window's corner, outside the dialog, so the click lands on the mask.
    window->click ({ 5, 5 });
    EXPECT_TRUE (isClosed());
    EXPECT_TRUE (storedEventually (a, [&] (auto& ids) { return ids.count (funk->id) == 1; }));
    EXPECT_TRUE (storedEventually (b, [&] (auto& ids) { return ids.count (funk->id) == 1; }));

    // A mere dismissal (the window's close button) writes nothing: no binding, no edit; Loop survives.
    dialog = open ({ a, b });
    demo->service().forgetRequests();
    dialog->closeButtonPressed();
    EXPECT_TRUE (isClosed());
    // That nothing is sent cannot be waited for as a condition, so the loop runs for a fixed time
    // in which a request would show up.
    runMessageLoopFor (300);
    for (auto& request : demo->service().recentRequests())
    {
        const auto path = request["path"].toString();
        // Bindings are recognised by their path and edits of a sound by their method, so both are
        // checked.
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

// A key or tempo is sent only if the value at the close differs from the one at the opening, not
// because a control was touched. Items that disagree open without a value and keep their own
// unless a new one is chosen.
TEST_F (TagsEditorTest, KeysAndTempoAreWrittenOnlyWhenTheyReallyChange)
{
    auto [a, b] = twoAlike();
    const auto patches = [this]
    {
        juce::Array<juce::var> found;
        for (auto& request : demo->service().recentRequests())
            if (request["method"].toString() == "PATCH")
                found.add (request);
        return found;
    };
    const auto keyChip = [this]
    {
        for (auto& tag : editor->getActiveTagsSection().getTags())
            if (tag != nullptr && tag->type == TagType::Key)
                return tag->value;
        // An empty text stands for no key chip, which matches the way the cases write an opening
        // without a key.
        return juce::String();
    };
    // The reference is taken once and used across all openings, which works because the same
    // editor serves every dialog of this test.
    auto& keys = editor->getListboxModel (VTTagsPanelEditor::keyModel);
    const auto selectKey = [&keys] (const juce::String& name) { keys.select (name); };

    struct Case
    {
        const char* name;
        juce::String keyA, keyB;
        juce::String chosenAtOpening;
        std::function<void()> edit;
        bool sendsEdit;
        // Read only for cases that send an edit; in the others both items must keep exactly keyA
        // and keyB.
        juce::String keyAfter; // both items
    };
    // The first case compares without regard to case: "C" and "c" count as shared, the chip reads
    // "C", and after the save the second item still has "c", so the spelling is not evened out.
    const std::vector<Case> cases {
        { "C and c open with C; nothing changed", "C", "c", "C", [] {}, false, "" },
        { "C and D open without a key and keep theirs", "C", "D", "", [] {}, false, "" },
        { "C and D, E chosen: both get E with an edit", "C", "D", "", [&] { selectKey ("E"); }, true, "E" },
        { "both C, the chip removed: both lose the key", "C", "C", "C",
          [&]
          {
              auto* view = editor->getActiveTagsSection().getTagsView();
              for (int i = 0; i < view->getNumTagChips(); ++i)
                  if (view->getTagChip (i)->getTag()->type == TagType::Key)
                  {
                      window->click (centreOf (*view->getTagChip (i)));
                      // The click changes the chips that the loop is walking over, so it must stop
                      // here.
                      break;
                  }
          },
          true, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The keys are set in memory only; the service still holds what earlier cases wrote. That
        // is why the order matters for the last case: "E" is stored before it, so an empty key on
        // the service can only come from its own save.
        a->m_key = c.keyA;
        b->m_key = c.keyB;
        auto* dialog = open ({ a, b });
        EXPECT_EQ (keyChip(), c.chosenAtOpening);
        c.edit();
        demo->service().forgetRequests();
        window->click (centreOf (editor->getSaveButton()));
        ASSERT_TRUE (isClosed());
        juce::ignoreUnused (dialog);

        if (c.sendsEdit)
        {
            EXPECT_EQ (a->m_key, c.keyAfter);
            EXPECT_EQ (b->m_key, c.keyAfter);
            EXPECT_TRUE (runMessageLoopUntil (
                [&] { return stored (a)["key"].toString() == c.keyAfter && stored (b)["key"].toString() == c.keyAfter; }, 10000));
        }
        else
        {
            // A fixed wait, as there is nothing to wait for when no edit is expected.
            runMessageLoopFor (300);
            EXPECT_TRUE (patches().isEmpty());
            EXPECT_EQ (a->m_key, c.keyA);
            EXPECT_EQ (b->m_key, c.keyB);
        }
    }

    // The knob starts at the tempo both share; moved away and back, it writes nothing.
    a->m_tempo = b->m_tempo = 120;
    open ({ a, b });
    auto& tempo = editor->getTempoPanel();
    EXPECT_EQ (tempo.getIntervalBar()->getLeftValue(), 120);
    // The colour is read while the tempo is unchanged and serves as the reference, so the test
    // does not depend on the theme's actual colours.
    const auto offColour = editor->getTempoLabel().findColour (juce::Label::textColourId);
    tempo.setValues (131, 300, true);
    EXPECT_TRUE (editor->isTempoChanged());
    EXPECT_NE (editor->getTempoLabel().findColour (juce::Label::textColourId), offColour) << "Tempo in the on colour";
    // Back at 120 the editor counts as unchanged again: the tempo is compared with its starting
    // value, and a passing move to 131 leaves no trace.
    tempo.setValues (120, 300, true);
    EXPECT_FALSE (editor->isTempoChanged());
    demo->service().forgetRequests();
    window->click (centreOf (editor->getSaveButton()));
    runMessageLoopFor (300);
    EXPECT_TRUE (patches().isEmpty());

    // Moved for real: both items get the value, sent with an edit.
    a->m_tempo = 110;
    b->m_tempo = 125;
    open ({ a, b });
    tempo.setValues (128, 300, true);
    window->click (centreOf (editor->getSaveButton()));
    EXPECT_EQ (a->m_tempo, 128);
    EXPECT_EQ (b->m_tempo, 128);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return (int)stored (a)["tempo"] == 128 && (int)stored (b)["tempo"] == 128; }, 10000));
}

// Checks the contents and selection rules of the lists, the search count, the exact layout, and
// the painted background, all on one opened editor.
TEST_F (TagsEditorTest, ListsSearchAndLayout)
{
    auto [a, b] = twoAlike();
    open ({ a, b });

    // The Key list: the twelve keys, in natural order.
    auto& keys = editor->getListboxModel (VTTagsPanelEditor::keyModel);
    juce::StringArray keyRows;
    for (int row = 0; row < keys.getNumRows(); ++row)
        keyRows.add (keys.getTag (row)->value);
    EXPECT_EQ (keyRows, juce::StringArray ({ "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#" }));

    // Type: a second choice replaces the first; Mood: a second adds to the first.
    struct Case
    {
        int model;
        int expectedSelected;
    };
    for (auto c : { Case { VTTagsPanelEditor::typeModel, 1 }, Case { VTTagsPanelEditor::moodModel, 2 } })
    {
        auto& model = editor->getListboxModel (c.model);
        // The opening may already have chosen tags that both sounds share, so the list is emptied
        // first; otherwise the expected count of 2 would be too low.
        model.clearSelection (true);
        ASSERT_GE (model.getNumRows(), 2);
        model.setSelected (0, true);
        model.setSelected (1, true);
        EXPECT_EQ (model.getSelectedTags().size(), c.expectedSelected) << c.model;
        EXPECT_TRUE (chipValues().contains (model.getTag (1)->value));
    }

    // Typing counts the matches over the five lists; clearing hides the count and brings every row back.
    const int rowsBefore = editor->getListboxModel (VTTagsPanelEditor::genreModel).getNumRows();
    // The expected number is worked out from the library's tags and not from the editor's lists.
    // The Key list needs no counting, since none of its names contains "an".
    int expected = 0;
    {
        auto model = demo->manager().m_tagsModel;
        const juce::ScopedLock sl (model->getLock());
        for (auto& tag : model->m_items)
            if (tag != nullptr && tag->value.containsIgnoreCase ("an")
                && (tag->type == TagType::Genre || tag->type == TagType::Mood || tag->type == TagType::Type
                    || tag->type == TagType::ExtraType))
                ++expected;
    }
    ASSERT_GT (expected, 0);
    auto& field = editor->getSearchBar().getField();
    field.grabKeyboardFocus();
    // The second argument sends the change notification, without which the lists would not hear of
    // the new text.
    field.setText ("an", true);
    runMessageLoopFor (50);
    auto& result = editor->getSearchBarResult();
    EXPECT_EQ (result.getText(), juce::String (expected) + " filter(s) has been found.");
    EXPECT_TRUE (result.isVisible());
    EXPECT_FALSE (result.getBounds().isEmpty());
    EXPECT_FALSE (result.getBounds().intersects (editor->getLoopsButton().getBounds())) << "in the free part of the row";
    field.setText ({}, true);
    // The rows come back only after the message loop has run, hence the wait instead of a direct
    // comparison.
    EXPECT_TRUE (
        runMessageLoopUntil ([&] { return editor->getListboxModel (VTTagsPanelEditor::genreModel).getNumRows() == rowsBefore; }));
    EXPECT_FALSE (result.isVisible());

    // The dialog of 695 x 487 leaves the editor 693 x 485.
    EXPECT_EQ (editor->getWidth(), 693);
    EXPECT_EQ (editor->getHeight(), 485);
    EXPECT_EQ (editor->getSearchBar().getX(), 30);
    EXPECT_EQ (editor->getLoopsButton().getX(), 268);
    // The height of the row is taken from the first section; the test fixes the columns, the sizes
    // and the distance to what lies below, but not this position.
    const int sectionY = editor->getFilterSection (0).getY();
    for (int i = 0; i < 5; ++i)
    {
        // Columns are 118 wide with a gap of 10, so they start at 30, 158, 286, 414 and 542.
        EXPECT_EQ (editor->getFilterSection (i).getBounds(), juce::Rectangle<int> (30 + i * 128, sectionY, 118, 181)) << i;
    }
    // 191 is the section height of 181 plus a gap of 10, and the width of 633 leaves 30 free on
    // either side of the 693.
    EXPECT_EQ (editor->getActiveTagsSection().getBounds(), juce::Rectangle<int> (30, sectionY + 191, 633, 70));
    EXPECT_EQ (editor->getSaveButton().getBounds(), juce::Rectangle<int> (283, 428, 126, 42));
    EXPECT_EQ (editor->getSaveButton().getBounds().getBottom(), 470) << "A ends 15 above the bottom";

    // The background: the theme's pair at alpha 0xF2, left to right.
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (image);
        editor->paint (g);
    }
    const auto colours = UIModel::VTUIModel::getInstance()->getAppColourTheme()->getEditTagsBackgroundColours();
    const auto left = image.getPixelAt (8, 240), right = image.getPixelAt (684, 240);
    EXPECT_EQ (left.getAlpha(), 0xF2);
    EXPECT_EQ (right.getAlpha(), 0xF2);
    // A few steps of tolerance: the points lie a little inside the edges, where the gradient has
    // already moved on, and colours lose some precision when stored with their alpha.
    EXPECT_NEAR (left.getRed(), colours.first.getRed(), 3);
    EXPECT_NEAR (right.getRed(), colours.second.getRed(), 3);
}

// The chosen tags have to outlive the rows that show them: a search that hides a row must neither
// remove its chip nor unbind the tag at the save.
TEST_F (TagsEditorTest, ASearchHidesChosenTagsWithoutTakingThemAway)
{
    auto [a, b] = twoAlike();
    juce::ignoreUnused (b);
    const auto funk = freshTag (TagType::Genre, { a });
    const auto dark = freshTag (TagType::Mood, { a });
    const auto warm = freshTag (TagType::Mood, { a }, 1);
    ASSERT_TRUE (funk && dark && warm);
    ASSERT_FALSE (warm->value.containsIgnoreCase (dark->value) || warm->value.containsIgnoreCase (funk->value));
    bindNow ({ a }, funk);
    bindNow ({ a }, dark);
    runMessageLoopFor (50);

    open ({ a });
    const auto opened = chipValues();
    ASSERT_TRUE (opened.contains (funk->value) && opened.contains (dark->value));
    // Finds a tag by identity in the rows now shown, or gives -1 when the search hides it. Row
    // numbers shift with every filtering, so they are looked up again each time instead of being
    // kept.
    const auto rowOf = [] (VTTagsPanelModels::TagsListboxModel& model, const std::shared_ptr<VTMediaLibTag>& tag)
    {
        for (int row = 0; row < model.getNumRows(); ++row)
            if (model.getTag (row) == tag)
                return row;
        return -1;
    };
    auto& genres = editor->getListboxModel (VTTagsPanelEditor::genreModel);
    auto& moods = editor->getListboxModel (VTTagsPanelEditor::moodModel);

    // The search for another mood hides the chosen rows (and the key's); choosing the mood found adds its chip to
    // all the others.
    auto& field = editor->getSearchBar().getField();
    field.grabKeyboardFocus();
    field.setText (warm->value, true);
    // Waits for the filtering to show in both directions, the wanted mood present and the chosen
    // one hidden, before anything is selected by row.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return rowOf (moods, warm) >= 0 && rowOf (moods, dark) < 0; }));
    EXPECT_LT (rowOf (genres, funk), 0);
    EXPECT_EQ (chipValues(), opened) << "hiding a row takes nothing away";
    moods.setSelected (rowOf (moods, warm), true);
    auto expected = opened;
    // The lists are compared in order, so the new chip has to come after all those that were there
    // at the opening.
    expected.add (warm->value);
    EXPECT_EQ (chipValues(), expected);

    // Cleared, the lists show the chosen rows chosen again.
    field.setText ({}, true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return rowOf (moods, dark) >= 0 && rowOf (genres, funk) >= 0; }));
    runMessageLoopFor (50);
    EXPECT_TRUE (genres.isSelected (rowOf (genres, funk)));
    EXPECT_TRUE (moods.isSelected (rowOf (moods, dark)));
    EXPECT_TRUE (moods.isSelected (rowOf (moods, warm)));
    EXPECT_EQ (chipValues(), expected);

    // SAVE adds the mood and keeps everything else: no edit of the sound's fields (its key did not change).
    demo->service().forgetRequests();
    window->click (centreOf (editor->getSaveButton()));
    EXPECT_TRUE (isClosed());
    EXPECT_TRUE (storedEventually (
        a, [&] (auto& ids) { return ids.count (funk->id) == 1 && ids.count (dark->id) == 1 && ids.count (warm->id) == 1; }));
    // The bindings have arrived by now; the extra time gives an unwanted edit the chance to show
    // up before the requests are read.
    runMessageLoopFor (200);
    for (auto& request : demo->service().recentRequests())
        EXPECT_NE (request["method"].toString(), "PATCH") << request["path"].toString();
}

// Covers lifetimes: a file that leaves the library during editing, an editor deleted before its
// dialog, and a dialog deleted before its editor.
TEST_F (TagsEditorTest, ItemsThatLeftTheLibraryAreSkippedAndAGoneEditorTakesItsDialogAlong)
{
    auto [a, b] = twoAlike();
    const auto funk = freshTag (TagType::Genre, { a, b });
    open ({ a, b });

    // b leaves the library while the editor is open (as a deletion does): only a is tagged.
    demo->manager().m_filesById.remove (b->getLookupId());
    auto& genres = editor->getListboxModel (VTTagsPanelEditor::genreModel);
    for (int row = 0; row < genres.getNumRows(); ++row)
        if (genres.getTag (row) == funk)
            genres.setSelected (row, true);
    window->click (centreOf (editor->getSaveButton()));
    EXPECT_TRUE (a->m_tags.contains (funk));
    EXPECT_FALSE (b->m_tags.contains (funk));
    EXPECT_TRUE (storedEventually (a, [&] (auto& ids) { return ids.count (funk->id) == 1; }));
    // Puts the entry back, so that the next openings find both sounds in the library again.
    demo->manager().m_filesById.set (b->getLookupId(), b);

    // The owner deletes the editor while its dialog shows: the dialog goes with it, nothing dangles.
    open ({ a, b });
    ASSERT_EQ (window->host.getNumDialogs(), 1);
    // Destroying the editor has to close the dialog at once; the count is read without running the
    // message loop in between.
    editor.reset();
    EXPECT_EQ (window->host.getNumDialogs(), 0);

    // And the other way round: the holder deletes the dialog (sign-out); the editor forgets it.
    editor = std::make_unique<VTTagsPanelEditor>();
    open ({ a });
    EXPECT_NE (editor->getDialog(), nullptr);
    // The host goes together with the window and deletes the dialog. The editor must have dropped
    // its pointer by then, because it is itself destroyed later, in TearDown.
    window.reset();
    EXPECT_EQ (editor->getDialog(), nullptr);
}

TEST_F (TagsEditorTest, ScreensOfTheEditorOverTwoDemoSounds)
{
    auto [a, b] = twoAlike();
    open ({ a, b });
    // A chosen key and a search text put a chip, filtered lists and a count of matches into the
    // pictures.
    editor->getListboxModel (VTTagsPanelEditor::keyModel).select ("E");
    editor->getSearchBar().getField().setText ("a", true);
    runMessageLoopFor (100);
    const auto files = renderScreens (window->top, "tag-editor");
    ASSERT_EQ (files.size(), 2);
    for (auto& file : files)
    {
        // A file that cannot be read gives an empty image of width 0, so this comparison also
        // catches a missing or broken picture.
        const auto image = juce::ImageFileFormat::loadFrom (file);
        EXPECT_EQ (image.getWidth(), window->top.getWidth()) << file.getFullPathName();
    }

    // The editor's background by day and by night near its top left corner: the first colour of the theme's
    // gradient, nearly opaque over the dark mask.
    const auto area = window->top.getLocalArea (editor.get(), editor->getLocalBounds());
    juce::String why;
    // The background has alpha 0xF2, which is 242 of 255, so the mask shows through a little: a
    // full channel over black comes out as 242. The sampled colour is therefore close to the
    // theme's but not equal to it.
    EXPECT_TRUE (screensShowThemeColourAt (
        files, { area.getX() + 4, area.getY() + 12 },
        [] (const UIModel::VTAppColourTheme& t) { return t.getEditTagsBackgroundColours().first; }, why, 16))
        << why;
}

// Drives both buttons of the tags page through real clicks and checks that the selection made on
// the other page arrives as the editor's files.
TEST_F (TagsEditorTest, TheTagsPageOpensManageTagsAndTheEditorOverTheSoundsSelectedBesideIt)
{
    // The sounds page on the left, the tags page on the right.
    juce::Component host;
    // This local page hides the fixture's list of the same name for the rest of the test. Both
    // pages are declared after their parent, so they are destroyed before it.
    SoundsPage sounds;
    TagsPage page;
    window->host.addAndMakeVisible (host);
    host.setBounds (window->host.getLocalBounds());
    host.addAndMakeVisible (sounds);
    host.addAndMakeVisible (page);
    sounds.setBounds (host.getLocalBounds().withWidth (host.getWidth() / 2));
    page.setBounds (host.getLocalBounds().withTrimmedLeft (host.getWidth() / 2));

    // Two sounds selected on the "Sounds" page.
    auto& list = sounds.getList();
    // Waits until real rows have replaced the placeholders, since a row without data yields a null
    // item in the search below.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return list.getNumRows() > 2 && list.getPlaceholderRows() == 0; }, 15000));
    juce::Array<int> rows;
    for (int row = 0; row < sounds.getProxy()->size() && rows.size() < 2; ++row)
        if (auto* item = sounds.getProxy()->getDataPointer (row); item != nullptr && !item->m_isFolder)
            rows.add (row);
    ASSERT_EQ (rows.size(), 2);
    list.selectRow (rows[0]);
    // The last argument keeps the first row selected; with its default the second call would
    // replace the selection and the editor would open over one file.
    list.selectRow (rows[1], false, false);

    // Lets the news of the selection reach the tags page before its button is pressed.
    runMessageLoopFor (30);
    window->click (window->top.getLocalPoint (&page.getEditTagsButton(), page.getEditTagsButton().getLocalBounds().getCentre()));
    ASSERT_EQ (window->host.getNumDialogs(), 1);
    EXPECT_NE (dynamic_cast<VTTagsPanelDialog*> (window->host.getDialog (0)), nullptr);
    EXPECT_EQ (page.getEditor().getFiles().size(), 2);
    EXPECT_EQ (page.getEditor().getSubTitleLabel().getText(), "Editing the tags of 2 files");
    DialogWindow::waitForAnimations();
    // The dialog must be gone before the next button is pressed, as the open mask covers the page
    // and would take the click.
    window->click ({ 5, 5 }); // the mask closes it
    EXPECT_EQ (window->host.getNumDialogs(), 0);

    window->click (
        window->top.getLocalPoint (&page.getManageTagsButton(), page.getManageTagsButton().getLocalBounds().getCentre()));
    ASSERT_EQ (window->host.getNumDialogs(), 1);
    EXPECT_NE (dynamic_cast<VTEditTagDialog*> (window->host.getDialog (0)), nullptr);
    DialogWindow::waitForAnimations();
    window->click ({ 5, 5 });
    EXPECT_EQ (window->host.getNumDialogs(), 0);
    // The local parent ends with this test while the window lives on until TearDown, so it is
    // taken out of the host here.
    window->host.removeChildComponent (&host);
}
} // namespace tagseditor_test
