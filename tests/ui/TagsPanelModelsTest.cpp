// The tag lists' models: which tags a proxy keeps and in what order, when it rebuilds, and how the list-box
// model keeps its selection by tag identity across reloads, tells its listeners and paints its rows.
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/TagsSupport.h"
#include "ui/tags/VTTagsPanelModels.h"

using namespace vt::test;
using VTTagsPanelModels::SortFilterTagsListModel;
using VTTagsPanelModels::TagsListboxModel;

namespace tagmodels_test
{
struct ChangeCounter : ListModelListener
{
    void modelChanged() override { ++changes; }
    int changes = 0;
};

struct SelectionLog : TagsListboxModel::Listener
{
    explicit SelectionLog (juce::StringArray& log, const char* name) : calls (log), id (name) { }
    void selectedTagsChanged() override
    {
        calls.add (id + " selected");
        if (onSelected)
            onSelected();
    }
    void modelChanged() override { calls.add (id + " model"); }
    juce::StringArray& calls;
    juce::String id;
    std::function<void()> onSelected;
};

/** A proxy that tells how many listeners it has. */
struct ListenedProxy : SortFilterTagsListModel
{
    using SortFilterTagsListModel::SortFilterTagsListModel;
    int numListeners() const { return m_listeners.size(); }
};

class TagsPanelModelsTest : public DrawingTest
{
protected:
    TagsPanelModelsTest()
    {
        addTags (*tags,
                 { makeTag (1, 4, "Pad 10"), makeTag (2, 4, "pad 2"), makeTag (3, 4, "Bass"), makeTag (4, 4, "Sub Bass"),
                   makeTag (5, 4, "Kick"), makeTag (6, 2, "Dark"), makeTag (7, 5, "Synth") });
        deliverPosted();
    }

    /** A proxy over the tags of type {4} accepting every key, and a list-box model on it with its first rows. */
    void makeList (std::set<TagType> kinds = { TagType::Type })
    {
        proxy = std::make_unique<SortFilterTagsListModel> (kinds, tags);
        proxy->setAcceptAllWithoutIds (true);
        proxy->filterChanged();
        model = std::make_unique<TagsListboxModel> (proxy.get());
        model->addListener (&first);
        model->addListener (&second);
        ASSERT_TRUE (runMessageLoopUntil ([this] { return model->getNumRows() > 0; }));
        deliverPosted();
        calls.clear();
    }

    juce::StringArray rowValues()
    {
        juce::StringArray values;
        for (int row = 0; row < model->getNumRows(); ++row)
            values.add (model->getTag (row)->value);
        return values;
    }

    std::shared_ptr<TagsListModel> tags = std::make_shared<TagsListModel>();
    std::unique_ptr<SortFilterTagsListModel> proxy;
    std::unique_ptr<TagsListboxModel> model;
    juce::StringArray calls;
    SelectionLog first { calls, "first" }, second { calls, "second" };
};
} // namespace tagmodels_test

using tagmodels_test::TagsPanelModelsTest;

TEST_F (TagsPanelModelsTest, AcceptsByKindTextAndKey)
{
    struct Case
    {
        std::set<TagType> kinds;
        const char* text;
        std::set<int> ids;
        bool acceptAll;
        int id;
        int kind;
        bool offline;
        const char* value;
        bool accepted;
    };
    const Case cases[] = {
        { { TagType::Type }, "", {}, true, 1, 4, false, "Bass", true },
        { { TagType::Type }, "", {}, true, 1, 2, false, "Bass", false }, // kind not taken
        { { TagType::Type, TagType::ExtraType }, "", {}, true, 1, 5, false, "Synth", true },
        { { TagType::Type }, "bas", {}, true, 1, 4, false, "Sub Bass", true }, // case ignored
        { { TagType::Type }, "bas", {}, true, 1, 4, false, "Kick", false },
        { { TagType::Type }, "", {}, false, 1, 4, false, "Bass", false }, // no ids, not accept-all: nothing
        { { TagType::Type }, "", { 12 }, false, 12, 4, false, "Bass", true },
        { { TagType::Type }, "", { 12 }, false, 12, 4, true, "Bass", false }, // offline key is -12
        { { TagType::Type }, "", { -12 }, false, 12, 4, true, "Bass", true },
        { { TagType::Type }, "", { -12 }, false, 12, 4, false, "Bass", false },
        { { TagType::Type }, "", { 3 }, true, 12, 4, false, "Bass", false }, // ids given: they count
        { { TagType::Type }, "ba", { 12 }, false, 12, 4, false, "Kick", false }, // both conditions
        { { TagType::Type }, "", {}, true, 1, 7, false, "Odd", false }, // unknown kinds
        { { TagType::Type }, "", {}, true, 1, -1, false, "Odd", false },
        { { static_cast<TagType> (7) }, "", {}, true, 1, 7, false, "Odd", true },
        { { TagType::Type }, "", {}, true, 1, 4, false, "", true }, // blank values stay
        { { TagType::Type }, "x", {}, true, 1, 4, false, "", false },
    };

    for (const auto& c : cases)
    {
        SortFilterTagsListModel proxyUnderTest (c.kinds, tags);
        proxyUnderTest.setAcceptAllWithoutIds (c.acceptAll);
        proxyUnderTest.filter (c.text, c.ids);
        auto tag = makeTag (c.id, c.kind, c.value, c.offline);
        EXPECT_EQ (proxyUnderTest.isAccept (tag), c.accepted) << c.value << " kind " << c.kind << " text '" << c.text << "'";
    }

    SortFilterTagsListModel proxyUnderTest (TagType::Type, tags);
    std::shared_ptr<VTMediaLibTag> none;
    EXPECT_FALSE (proxyUnderTest.isAccept (none));
}

TEST_F (TagsPanelModelsTest, SortsNaturallyIgnoringCaseAndFiltersByText)
{
    makeList();
    EXPECT_EQ (rowValues(), juce::StringArray ({ "Bass", "Kick", "pad 2", "Pad 10", "Sub Bass" }));

    proxy->filter ("bas", proxy->getTagIds());
    ASSERT_TRUE (runMessageLoopUntil ([this] { return model->getNumRows() == 2; }));
    EXPECT_EQ (rowValues(), juce::StringArray ({ "Bass", "Sub Bass" }));
    EXPECT_EQ (proxy->getSearchText(), "bas");
}

TEST_F (TagsPanelModelsTest, AnEqualFilterRebuildsNothingAndAnotherIdDoes)
{
    SortFilterTagsListModel idProxy (TagType::Type, tags);
    tagmodels_test::ChangeCounter counter;
    idProxy.addListener (&counter);
    EXPECT_EQ (idProxy.size(), 0); // no ids, not accept-all
    deliverPosted(); // the first rebuild's notification
    counter.changes = 0;

    // Accept-all takes effect only at the next rebuild: an equal filter is none.
    idProxy.setAcceptAllWithoutIds (true);
    idProxy.filter ({}, {});
    deliverPosted();
    EXPECT_EQ (idProxy.size(), 0);
    EXPECT_EQ (counter.changes, 0);
    idProxy.filterChanged();
    EXPECT_EQ (idProxy.size(), 5);

    idProxy.filter ({}, { 1, 2 });
    deliverPosted();
    EXPECT_EQ (idProxy.size(), 2);
    const auto before = counter.changes;
    idProxy.filter ({}, { 2, 1 });
    deliverPosted();
    EXPECT_EQ (counter.changes, before);
    idProxy.filter ({}, { 1, 3 });
    deliverPosted();
    EXPECT_EQ (counter.changes, before + 1);
    EXPECT_EQ (idProxy.getTagIds(), (std::set<int> { 1, 3 }));
    idProxy.removeListener (&counter);
}

TEST_F (TagsPanelModelsTest, SingleAndMultipleSelectionAndItsNotifications)
{
    makeList();
    model->setSelected (0, true);
    model->setSelected (4, true);
    EXPECT_EQ (valuesOf (model->getSelectedTags()), juce::StringArray ({ "Bass", "Sub Bass" }));
    EXPECT_EQ (calls, juce::StringArray ({ "second selected", "first selected", "second selected", "first selected" }));

    // Single selection: the others are cleared silently, one notification.
    calls.clear();
    model->setMultipleSelection (false);
    EXPECT_EQ (model->getSelectedTags().size(), 2); // kept until the next pick
    model->setSelected (2, true);
    EXPECT_EQ (valuesOf (model->getSelectedTags()), juce::StringArray ({ "pad 2" }));
    EXPECT_EQ (calls, juce::StringArray ({ "second selected", "first selected" }));

    // Already so, or out of range: nothing.
    calls.clear();
    model->setSelected (2, true);
    model->setSelected (-1, true);
    model->setSelected (99, true);
    EXPECT_TRUE (calls.isEmpty());

    // select is case-sensitive; deselect goes by object.
    model->setMultipleSelection (true);
    model->select ("bass");
    EXPECT_EQ (valuesOf (model->getSelectedTags()), juce::StringArray ({ "pad 2" }));
    model->select ("Bass");
    EXPECT_EQ (valuesOf (model->getSelectedTags()), juce::StringArray ({ "Bass", "pad 2" }));
    calls.clear();
    model->deselect (makeTag (3, 4, "Bass"));
    EXPECT_TRUE (calls.isEmpty());
    model->deselect (model->getTag (0));
    EXPECT_EQ (valuesOf (model->getSelectedTags()), juce::StringArray ({ "pad 2" }));
    EXPECT_EQ (calls.size(), 2);

    calls.clear();
    model->clearSelection (false);
    EXPECT_TRUE (calls.isEmpty());
    EXPECT_TRUE (model->getSelectedTags().isEmpty());
    model->clearSelection (true);
    EXPECT_EQ (calls, juce::StringArray ({ "second selected", "first selected" }));
}

TEST_F (TagsPanelModelsTest, ASelectionFollowsTheTagObjectAcrossFiltersAndRemovals)
{
    makeList();
    model->select ("Kick");
    model->select ("Sub Bass");
    calls.clear();

    proxy->filter ("b", proxy->getTagIds());
    ASSERT_TRUE (runMessageLoopUntil ([this] { return model->getNumRows() == 2; }));
    EXPECT_EQ (valuesOf (model->getSelectedTags()), juce::StringArray ({ "Sub Bass" }));
    EXPECT_FALSE (calls.contains ("first selected")); // dropped silently
    EXPECT_TRUE (calls.contains ("first model"));

    proxy->filter ("", proxy->getTagIds());
    ASSERT_TRUE (runMessageLoopUntil ([this] { return model->getNumRows() == 5; }));
    EXPECT_EQ (valuesOf (model->getSelectedTags()), juce::StringArray ({ "Sub Bass" })); // Kick back, unselected

    // A selected tag deleted from the library: no row and no selection points at it.
    auto subBass = model->getSelectedTags()[0];
    removeTag (*tags, subBass);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return model->getNumRows() == 4; }));
    EXPECT_TRUE (model->getSelectedTags().isEmpty());
    for (int row = 0; row < model->getNumRows(); ++row)
        EXPECT_NE (model->getTag (row), subBass);

    // A tag added later comes unselected at its sorted place; the others keep their flags.
    model->select ("Kick");
    addTags (*tags, { makeTag (9, 4, "Bell") });
    ASSERT_TRUE (runMessageLoopUntil ([this] { return model->getNumRows() == 5; }));
    EXPECT_EQ (rowValues(), juce::StringArray ({ "Bass", "Bell", "Kick", "pad 2", "Pad 10" }));
    EXPECT_EQ (valuesOf (model->getSelectedTags()), juce::StringArray ({ "Kick" }));
}

TEST_F (TagsPanelModelsTest, RowsThatComeBackTheSameAreNotMadeAgain)
{
    makeList();
    model->select ("Kick");
    calls.clear();

    // The proxy rebuilt with the rows the list shows, taken at once by the list as an editor does: the change the
    // proxy posts tells no listener (which would choose every chosen tag again) and keeps the selection.
    proxy->filterChanged();
    model->modelChanged();
    deliverPosted();
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (", ");
    EXPECT_EQ (valuesOf (model->getSelectedTags()), juce::StringArray ({ "Kick" }));

    // A tag given another name is a change, though the tags are the same objects in the same order.
    auto kick = model->getSelectedTags()[0];
    kick->value = "Kick Drum";
    proxy->filterChanged();
    deliverPosted();
    EXPECT_TRUE (calls.contains ("first model"));
    EXPECT_EQ (valuesOf (model->getSelectedTags()), juce::StringArray ({ "Kick Drum" }));
}

TEST_F (TagsPanelModelsTest, TagsAsTheServiceMaySendThem)
{
    // Blank values, duplicates by name and by id, a very long name, control characters, unknown kinds.
    const auto longName = juce::String::repeatedString ("Granular ", 112).substring (0, 1000);
    addTags (*tags,
             { makeTag (20, 4, ""), makeTag (21, 4, "   "), makeTag (22, 4, "Bass"), makeTag (3, 4, "Bass copy"),
               makeTag (23, 4, longName), makeTag (24, 4, juce::String ("Tab\tNew\nLine") + juce::String::charToString (1)),
               makeTag (25, 7, "Seven"), makeTag (26, -1, "Minus") });
    makeList();
    EXPECT_EQ (model->getNumRows(), 11);
    EXPECT_FALSE (rowValues().contains ("Seven"));
    EXPECT_FALSE (rowValues().contains ("Minus"));

    // Two tags called Bass are two rows; selecting by name takes the first, the other stays apart.
    model->select ("Bass");
    EXPECT_EQ (model->getSelectedTags().size(), 1);

    // Every row paints, the long one within its bounds.
    juce::ListBox list ("tags", model.get());
    list.setBounds (0, 0, 300, 30 * 12);
    list.setRowHeight (30);
    list.updateContent();
    const auto image = paintComponent (list);
    EXPECT_TRUE (image.isValid());
    for (int row = 0; row < model->getNumRows(); ++row)
        ASSERT_NE (list.getComponentForRowNumber (row), nullptr) << row;
    list.setModel (nullptr);
}

TEST_F (TagsPanelModelsTest, RowComponentsClickToToggleAndShowTheAddGlyphOnlyOnUnselectedRows)
{
    makeList();
    juce::ListBox list ("tags", model.get());
    list.setBounds (0, 0, 240, 150);
    list.setRowHeight (30);
    list.updateContent();
    DesktopHost host (list);

    auto* row1 = dynamic_cast<TagsListboxModel::Item*> (list.getComponentForRowNumber (1));
    ASSERT_NE (row1, nullptr);
    EXPECT_EQ (row1->getRow(), 1);

    // A click toggles the row, both ways.
    const auto centre = list.getLocalPoint (row1, row1->getLocalBounds().getCentre());
    host.press (centre);
    host.release (centre);
    EXPECT_TRUE (model->isSelected (1));
    host.press (centre);
    host.release (centre);
    EXPECT_FALSE (model->isSelected (1));

    // Hovered and unselected: the highlight and the white plus glyph at the right end; selected: no glyph.
    const auto& theme = *UIModel::VTUIModel::getInstance()->getAppColourTheme();
    host.hover (centre);
    ASSERT_TRUE (row1->isMouseOver());
    const auto glyphSquare = juce::Rectangle<int> (row1->getWidth() - 5 - 20, 5, 20, 20);
    auto image = paintComponent (*row1);
    EXPECT_TRUE (hasColourIn (image, { 6, 6, 10, 10 }, theme.getFilterPanelItemHighlightedBackgroundColour(), 3));
    EXPECT_TRUE (hasColourIn (image, glyphSquare, juce::Colour (0xFFF5F5F5), 12, 200));

    model->setSelected (1, true);
    image = paintComponent (*row1);
    EXPECT_FALSE (hasColourIn (image, glyphSquare, juce::Colour (0xFFF5F5F5), 12, 200));

    host.moveOutside();
    image = paintComponent (*row1);
    EXPECT_FALSE (hasColourIn (image, { 6, 6, 10, 10 }, theme.getFilterPanelItemHighlightedBackgroundColour(), 3));

    // Rows past the count are dropped.
    EXPECT_EQ (model->refreshComponentForRow (model->getNumRows(), false, nullptr), nullptr);
    list.setModel (nullptr);
}

TEST_F (TagsPanelModelsTest, ListenersMayLeaveOrDeleteTheModelDuringACall)
{
    makeList();
    // The second listener (called first) removes itself: the first is still called, once.
    second.onSelected = [this] { model->removeListener (&second); };
    model->setSelected (0, true);
    EXPECT_EQ (calls, juce::StringArray ({ "second selected", "first selected" }));

    // A listener that deletes the model stops the loop.
    calls.clear();
    tagmodels_test::SelectionLog third (calls, "third");
    third.onSelected = [this] { model.reset(); };
    model->addListener (&third);
    model->setSelected (1, true);
    EXPECT_EQ (calls, juce::StringArray ({ "third selected" }));
    EXPECT_EQ (model, nullptr);
}

TEST_F (TagsPanelModelsTest, TheListBoxModelLeavesItsProxyWhenItGoes)
{
    auto listened = std::make_unique<tagmodels_test::ListenedProxy> (std::set<TagType> { TagType::Type }, tags);
    auto& watched = *listened;
    listened->setAcceptAllWithoutIds (true);
    listened->filterChanged();
    proxy = std::move (listened);
    const auto before = watched.numListeners();
    model = std::make_unique<TagsListboxModel> (proxy.get());
    ASSERT_TRUE (runMessageLoopUntil ([this] { return model->getNumRows() > 0; }));
    EXPECT_EQ (watched.numListeners(), before + 1);

    // The model goes: it is no longer among the proxy's listeners, and a change of the proxy reaches nobody.
    model.reset();
    EXPECT_EQ (watched.numListeners(), before);
    proxy->filter ("k", proxy->getTagIds());
    deliverPosted();
    addTags (*tags, { makeTag (40, 4, "Kalimba") });
    deliverPosted();
    EXPECT_EQ (proxy->size(), 2);

    // The other order (proxy first): the model finds its proxy gone and goes without touching it.
    makeList();
    proxy.reset();
    model.reset();
}

namespace tagmodels_test
{
/** A library's tag list as a load leaves it: `count` tags of kinds 1, 2 and 4 with names that repeat, differ in case
    and carry numbers. */
juce::Array<std::shared_ptr<VTMediaLibTag>> libraryTags (int count, int firstId = 1)
{
    juce::Random random (9310);
    juce::Array<std::shared_ptr<VTMediaLibTag>> list;
    const int kinds[] = { 1, 2, 4 };
    for (int i = 0; i < count; ++i)
    {
        const auto n = random.nextInt (count);
        list.add (makeTag (firstId + i, kinds[random.nextInt (3)], (n % 3 == 0 ? "Tag " : "tag ") + juce::String (n)));
    }
    return list;
}

/** The tag now in the row's place, as a load puts it: a new object with the same key. */
std::shared_ptr<VTMediaLibTag> changed (const VTMediaLibTag& tag, const juce::String& value, bool otherAliases = false)
{
    auto fresh = std::make_shared<VTMediaLibTag> (tag.id, tag.type, value, tag.aliases, tag.user_id);
    fresh->offline = tag.offline;
    if (otherAliases)
        fresh->aliases.add ("other");
    return fresh;
}

/** Writes the list as its writers do: under its lock, the write counted, then the change posted. */
void write (TagsListModel& list, const std::function<void (juce::Array<std::shared_ptr<VTMediaLibTag>>&)>& change)
{
    {
        const juce::ScopedLock sl (list.getLock());
        change (list.m_items);
        list.markChanged();
    }
    list.notifyModelChanged (true);
}

std::vector<const VTMediaLibTag*> rowsOf (SortFilterTagsListModel& proxy)
{
    std::vector<const VTMediaLibTag*> rows;
    for (const auto& tag : proxy.getTags())
        rows.push_back (tag.get());
    return rows;
}

/** The rows a proxy made now over the list shows: a full sort. */
std::vector<const VTMediaLibTag*> freshRows (const std::set<TagType>& kinds, std::shared_ptr<TagsListModel> list)
{
    SortFilterTagsListModel fresh (kinds, std::move (list));
    fresh.setAcceptAllWithoutIds (true);
    fresh.filterChanged();
    const auto rows = rowsOf (fresh);
    deliverPosted();
    return rows;
}
} // namespace tagmodels_test

TEST_F (TagsPanelModelsTest, AReportedChangeOfTheListPlacesOnlyTheRowsItChanged)
{
    // A change the list reports (a tag load, a tag removed or added) is placed by comparing its rows only; the rows
    // end as those of a proxy made afresh. The comparison, the placing and the filter run on the proxy's own thread:
    // the thread that delivers the report reads no row, however large the list. A list box over the proxy takes
    // the rows it shows as a whole and reads one row per selected tag, not one per row.
    using namespace tagmodels_test;
    using Tags = juce::Array<std::shared_ptr<VTMediaLibTag>>;
    constexpr int count = 6000;
    struct Case
    {
        const char* what;
        std::function<void (Tags&)> change;
        int placed; // rows placed at most
    };
    const auto renameEvery = [] (int every)
    {
        return [every] (Tags& t)
        {
            for (int row = 0; row < t.size(); row += every)
                t.set (row, changed (*t[row], "Renamed " + juce::String (t.size() - row)));
        };
    };
    const std::vector<Case> cases {
        { "two tags far apart renamed",
          [] (Tags& t)
          {
              t.set (1, changed (*t[1], "aardvark"));
              t.set (t.size() - 2, changed (*t[t.size() - 2], "Zebra 9"));
          },
          2 },
        { "one tag in 50 renamed", renameEvery (50), count / 50 },
        { "every tenth tag renamed", renameEvery (10), count / 10 },
        { "every tenth tag given other aliases",
          [] (Tags& t)
          {
              for (int row = 0; row < t.size(); row += 10)
                  t.set (row, changed (*t[row], t[row]->value, true));
          },
          count / 10 },
        { "a tag removed in the middle", [] (Tags& t) { t.remove (t.size() / 2); }, 0 },
        { "tags appended", [] (Tags& t) { t.addArray (libraryTags (40, 900000)); }, 40 },
        { "nothing but the count", [] (Tags&) {}, 0 },
    };
    const std::set<TagType> kinds { TagType::Genre, TagType::Type };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto list = std::make_shared<TagsListModel>();
        list->m_items = libraryTags (count);
        SortFilterTagsListModel proxy (kinds, list);
        proxy.setAcceptAllWithoutIds (true);
        proxy.filterChanged();
        ChangeCounter changes;
        proxy.addListener (&changes);
        TagsListboxModel shown (&proxy);
        deliverPosted();
        changes.changes = 0;
        ASSERT_EQ (shown.getNumRows(), proxy.size());
        shown.selectTags ({ shown.getTag (0), shown.getTag (shown.getNumRows() / 2), shown.getTag (shown.getNumRows() - 1) },
                          false);
        const auto readByList = shown.getRowsRead();
        const auto made = proxy.getComparisonCount();
        const auto madeHere = proxy.getComparisonsOnCallers();
        const auto readHere = proxy.getRowsReadOnCallers();

        write (*list, c.change);
        const auto expected = freshRows (kinds, list);
        const auto listRows = [&shown]
        {
            std::vector<const VTMediaLibTag*> rows;
            for (int row = 0; row < shown.getNumRows(); ++row)
                rows.push_back (shown.getTag (row).get());
            return rows;
        };
        ASSERT_TRUE (runMessageLoopUntil ([&] { return rowsOf (proxy) == expected && listRows() == expected; }, 20000))
            << "the rows of a full sort";

        // Each placed row is found by a binary search among about 4,000 rows; a full sort compares some 40,000 times.
        const auto bound = (std::uint64_t)c.placed * 2 * 13 + 16;
        EXPECT_LE (proxy.getComparisonCount() - made, bound);
        EXPECT_EQ (proxy.getComparisonsOnCallers() - madeHere, 0u) << "placed on the proxy's thread";
        EXPECT_EQ (proxy.getRowsReadOnCallers() - readHere, 0u) << "compared and filtered on the proxy's thread";
        EXPECT_LE (shown.getRowsRead() - readByList, 3u) << "one row read per selected tag";
        EXPECT_LE (changes.changes, 1);
        proxy.removeListener (&changes);
    }
}

TEST_F (TagsPanelModelsTest, ChangesWhileALargeChangeIsPlacedEndInTheRowsOfAFullSort)
{
    // Writes follow each other while the proxy's thread places the last ones: every proxy ends with the rows of a
    // proxy made afresh over the list as it ends, and a filter asked for meanwhile is one of them.
    using namespace tagmodels_test;
    auto list = std::make_shared<TagsListModel>();
    list->m_items = libraryTags (8000);
    const std::set<TagType> kinds { TagType::Genre };
    SortFilterTagsListModel proxy (kinds, list);
    proxy.setAcceptAllWithoutIds (true);
    proxy.filterChanged();
    SortFilterTagsListModel searched (kinds, list);
    searched.setAcceptAllWithoutIds (true);
    searched.filter ("tag 1", {});

    juce::Random random (4417);
    for (int round = 0; round < 12; ++round)
    {
        write (*list,
               [&] (juce::Array<std::shared_ptr<VTMediaLibTag>>& t)
               {
                   for (int i = 0; i < 900; ++i)
                   {
                       const auto row = random.nextInt (t.size());
                       t.set (row, changed (*t[row], "tag " + juce::String (random.nextInt (20000))));
                   }
                   if (round % 3 == 1)
                       t.removeRange (round * 50, 30);
                   if (round % 3 == 2)
                       t.addArray (libraryTags (200, 100000 * (round + 1)));
               });
        runMessageLoopFor (random.nextInt (4));
        if (round == 6)
            searched.filter ("tag 2", {});
    }

    const auto expected = freshRows (kinds, list);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return rowsOf (proxy) == expected; }, 30000));
    SortFilterTagsListModel fresh (kinds, list);
    fresh.setAcceptAllWithoutIds (true);
    fresh.filter ("tag 2", {});
    const auto expectedSearched = rowsOf (fresh);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return rowsOf (searched) == expectedSearched; }, 30000));
    deliverPosted();
}

namespace tagmodels_test
{
/** Makes tags and counts where they are freed: on the message thread or on another. Held by its tags. */
struct FreedTags : std::enable_shared_from_this<FreedTags>
{
    std::shared_ptr<VTMediaLibTag> make (int id, const juce::String& value)
    {
        return { new VTMediaLibTag (id, TagType::Genre, value, {}, 0),
                 [counts = shared_from_this()] (VTMediaLibTag* tag)
                 {
                     const auto* messages = juce::MessageManager::getInstanceWithoutCreating();
                     ++(messages != nullptr && messages->isThisTheMessageThread() ? counts->onMessageThread : counts->elsewhere);
                     delete tag;
                 } };
    }

    std::atomic<int> onMessageThread { 0 }, elsewhere { 0 };
};

/** A listener of a list box that, told of new rows, keeps the message thread until the rows shown before have no
    holder left but one, as listeners that lay out a panel keep it while the rows are let go on another thread. */
struct ListenerWhileRowsGo : TagsListboxModel::Listener
{
    void modelChanged() override
    {
        ++changes;
        waitUntil ([this] { return before.use_count() <= 1; }, 10000);
    }

    std::weak_ptr<const SortFilterTagsListModel::ShownRows> before;
    int changes = 0;
};
} // namespace tagmodels_test

TEST_F (TagsPanelModelsTest, TheTagsALoadReplacesAreFreedOffTheMessageThread)
{
    // After a load that replaces many tags, the rows a list box showed until then hold the last references to the old
    // tags: their release costs as much as the change and happens on another thread, whichever of its holders lets go
    // last and however long the list box's listeners keep the message thread meanwhile.
    using namespace tagmodels_test;
    constexpr int count = 3000;
    auto freed = std::make_shared<FreedTags>();
    auto list = std::make_shared<TagsListModel>();
    for (int i = 0; i < count; ++i)
        list->m_items.add (freed->make (i + 1, "tag " + juce::String (i)));
    SortFilterTagsListModel proxy (TagType::Genre, list);
    proxy.setAcceptAllWithoutIds (true);
    proxy.filterChanged();
    TagsListboxModel shown (&proxy);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return shown.getNumRows() == count; }));

    ListenerWhileRowsGo listener;
    listener.before = proxy.getShownRows();
    shown.addListener (&listener);
    write (*list,
           [&] (juce::Array<std::shared_ptr<VTMediaLibTag>>& t)
           {
               for (int row = 0; row < t.size(); ++row)
                   t.set (row, changed (*t[row], "renamed " + juce::String (row)));
           });
    EXPECT_TRUE (
        runMessageLoopUntil ([&] { return listener.changes > 0 && shown.getTag (0)->value.startsWith ("renamed"); }, 20000));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return freed->onMessageThread + freed->elsewhere == count; }, 20000))
        << "every replaced tag freed";
    EXPECT_EQ (freed->onMessageThread.load(), 0);
    shown.removeListener (&listener);
}
