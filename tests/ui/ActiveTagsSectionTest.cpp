// The active-filter chips: which chips exist and in what order, their texts, both layouts' geometry, what a chip
// press and "Clear all" tell the listeners (and in what order), long names cut to the width, the section's
// scroll bar look, and listeners that leave or delete the section during a call.
#include "ui/tags/ActiveTagsSection.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/TagsSupport.h"

using namespace vt::test;
using VTTagsPanelComponents::ActiveTagsSection;
using VTTagsPanelComponents::SectionScrollbarLookAndFeel;

namespace activetags_test
{
struct SectionLog : ActiveTagsSection::Listener
{
    void mainTypeChanged (MediaMainType type) override { add ("mainType " + juce::String ((int)type)); }
    void tempoRangeChanged (int from, int to) override { add ("tempo " + juce::String (from) + "-" + juce::String (to)); }
    void keyChanged (juce::String key) override { add ("key '" + key + "'"); }
    void tagAdded() override { add ("tagAdded"); }
    void tagRemoved (std::shared_ptr<VTMediaLibTag> tag) override { add ("tagRemoved " + tag->value); }
    void allFiltersRemoved() override { add ("allFiltersRemoved"); }
    void add (const juce::String& call)
    {
        calls.add (call);
        if (onCall)
            onCall (call);
    }
    juce::StringArray calls;
    std::function<void (const juce::String&)> onCall;
};

class ActiveTagsSectionTest : public DrawingTest
{
protected:
    ActiveTagsSectionTest()
    {
        section->setSize (400, 200);
        section->addListener (&log);
        section->addListener (&log);
    }

    ActiveTagsSection::TagsView& view() { return *section->getTagsView(); }

    /** The bar's configuration: flowing chips of 21 px with 5 px margins, gaps 5 and 3, inset, tempo, "Clear all". */
    void configureAsBar()
    {
        view().setItemWidth (86);
        view().setItemHeight (21);
        section->setContentBorder (juce::BorderSize<int> (0));
        view().setColumnGap (5);
        view().setRowGap (3);
        view().setMargins (juce::BorderSize<int> (5));
        section->setTitleVisible (false);
        view().addClearAllButton();
        view().setTempoChipEnabled (true);
        view().setItemInset (true);
        view().setLayout (std::make_unique<ActiveTagsSection::DynamicWidthItemsLayout> (view()));
        section->resized();
    }

    juce::StringArray chipTexts()
    {
        juce::StringArray texts;
        for (auto* chip : view().getItemsToLayout())
            texts.add (chip->getText());
        return texts;
    }

    std::unique_ptr<ActiveTagsSection> section = std::make_unique<ActiveTagsSection>();
    SectionLog log;
};
} // namespace activetags_test

using activetags_test::ActiveTagsSectionTest;

TEST_F (ActiveTagsSectionTest, ChipsComeInTheirOrderWithTheirTexts)
{
    view().setTempoChipEnabled (true);
    const auto tag1 = makeTag (1, 4, "Bass");
    const auto tag2 = makeTag (2, 2, "Dark");
    view().setTempoRange (90, 120, false);
    section->addItem (tag1);
    view().setKey ("A minor");
    section->addItem (tag2);
    section->setMediaMainType (MediaMainType::OneShots);
    EXPECT_EQ (chipTexts(), juce::StringArray ({ "One Shots", "A minor", "Bass", "Dark", "90-120 Bpm" }));
    EXPECT_EQ (log.calls, juce::StringArray ({ "tempo 90-120", "tagAdded", "key 'A minor'", "tagAdded", "mainType 2" }));

    // Equal values change nothing; a fixed tempo shows one number; 40..300 has no chip.
    log.calls.clear();
    view().setKey ("A minor");
    view().setTempoRange (90, 120, true);
    section->setMediaMainType (MediaMainType::OneShots);
    EXPECT_TRUE (log.calls.isEmpty());
    view().setTempoRange (128, 128, true);
    EXPECT_EQ (view().getTempoChip()->getText(), "128 Bpm");
    view().setTempoRange (40, 300, false);
    EXPECT_EQ (view().getTempoChip(), nullptr);
    EXPECT_EQ (log.calls, juce::StringArray ({ "tempo 128-128", "tempo 40-300" }));

    // The same tag object twice: one chip, two reports; another object of the same name: a chip of its own.
    log.calls.clear();
    section->addItem (tag1);
    section->addItem (makeTag (1, 4, "Bass"));
    EXPECT_EQ (view().getNumTagChips(), 3);
    EXPECT_EQ (log.calls, juce::StringArray ({ "tagAdded", "tagAdded" }));

    // setTags replaces the tag chips only, and reports even when empty.
    log.calls.clear();
    section->setTags ({});
    EXPECT_EQ (chipTexts(), juce::StringArray ({ "One Shots", "A minor" }));
    EXPECT_EQ (log.calls, juce::StringArray ({ "tagAdded" }));
    EXPECT_TRUE (section->getTags().isEmpty());
}

TEST_F (ActiveTagsSectionTest, TempoChipsNeedToBeEnabled)
{
    view().setTempoRange (90, 120, false);
    EXPECT_EQ (view().getTempoChip(), nullptr);
    EXPECT_EQ (view().getTempoFrom(), 40);
    EXPECT_TRUE (log.calls.isEmpty());
}

TEST_F (ActiveTagsSectionTest, TheFixedLayoutSpreadsEqualChipsOverTheWidth)
{
    struct Case
    {
        int width, chipWidth, gap;
        std::vector<int> xs;
    };
    const Case cases[] = { { 400, 85, 30, { 10, 157, 304, 10 } }, { 210, 165, 30, { 10, 10 } }, { 50, 165, 30, { 10, 10 } } };

    for (const auto& c : cases)
    {
        ActiveTagsSection fixed;
        auto& v = *fixed.getTagsView();
        v.setItemWidth (c.chipWidth);
        v.setColumnGap (c.gap);
        v.setItemHeight (30);
        v.setRowGap (4);
        v.setSize (c.width, 10);
        for (size_t i = 0; i < c.xs.size(); ++i)
            v.addItem (makeTag ((int)i, 4, "T" + juce::String ((int)i)), false);
        v.resized();
        const auto chips = v.getItemsToLayout();
        ASSERT_EQ (chips.size(), c.xs.size());
        for (size_t i = 0; i < c.xs.size(); ++i)
            EXPECT_EQ (chips[i]->getX(), c.xs[i]) << c.width << " chip " << i;
        const auto columns = c.xs.size() == 4 ? 3 : 1;
        const auto rows = ((int)c.xs.size() + columns - 1) / columns;
        EXPECT_EQ (v.getLayout().getHeightForWidth (c.width), rows * 30 + (rows - 1) * 4);
        EXPECT_EQ (chips.back()->getY(), (rows - 1) * 34);
    }
}

TEST_F (ActiveTagsSectionTest, TheBarsFlowingLayoutWithClearAll)
{
    configureAsBar();
    section->setSize (300, 60);
    section->resized();

    // Only the button: at (5, 5); content 5 + 25 + 5.
    EXPECT_EQ (view().getClearAllButton()->getBounds(), juce::Rectangle<int> (5, 5, 73, 25));
    EXPECT_EQ (view().getContentHeight(), 35);
    EXPECT_EQ (section->getRequiredHeight(), 35);

    // One line of chips with the button beside them: 5 + 21 + 5, the button 3 px below the top.
    section->setTags ({ makeTag (1, 4, "Bass"), makeTag (2, 4, "Pad") });
    EXPECT_EQ (view().getContentHeight(), 31);
    EXPECT_EQ (view().getClearAllButton()->getY(), 3);
    auto* first = view().getTagChip (0);
    auto* second = view().getTagChip (1);
    EXPECT_EQ (first->getX(), 5 - 3);
    EXPECT_EQ (first->getY(), 5 - 3);
    EXPECT_EQ (first->getHeight(), 21 + 6);
    EXPECT_EQ (second->getX() + 3, first->getRight() - 3 + 5);
    EXPECT_EQ (view().getClearAllButton()->getX(), second->getRight() - 3 + 5);

    // A name longer than the free width is cut to it (no chip grows past the view), one per line.
    const auto longName = juce::String::repeatedString ("Granular ", 112).substring (0, 1000);
    section->setTags ({ makeTag (3, 4, longName), makeTag (4, 4, longName + "2") });
    for (auto* chip : view().getItemsToLayout())
    {
        EXPECT_LE (chip->getRight() - 3, view().getWidth() - 5);
        EXPECT_EQ (chip->getWidth() - 6, view().getWidth() - 10);
    }
    EXPECT_GT (view().getTagChip (1)->getY(), view().getTagChip (0)->getY());
    const auto image = paintComponent (*view().getTagChip (0));
    EXPECT_TRUE (image.isValid());
}

TEST_F (ActiveTagsSectionTest, PressingChipsTellsWhichFilterWent)
{
    // Without "Clear all": the last chip reports itself.
    const auto bass = makeTag (1, 4, "Bass");
    section->setTags ({ bass });
    log.calls.clear();
    view().getTagChip (0)->mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(),
                                        {},
                                        {},
                                        0.0f,
                                        0.0f,
                                        0.0f,
                                        0.0f,
                                        0.0f,
                                        view().getTagChip (0),
                                        view().getTagChip (0),
                                        juce::Time(),
                                        {},
                                        juce::Time(),
                                        1,
                                        false });
    EXPECT_EQ (log.calls, juce::StringArray ({ "tagRemoved Bass" }));
    EXPECT_EQ (view().getNumTagChips(), 0);

    // With it: a tag among others reports tagRemoved, the last chip reports allFiltersRemoved alone; the last
    // main-type chip its own event first.
    view().addClearAllButton();
    section->setTags ({ makeTag (2, 4, "Pad"), bass });
    log.calls.clear();
    view().removeItem (view().getTagChip (0));
    EXPECT_EQ (log.calls, juce::StringArray ({ "tagRemoved Pad" }));
    log.calls.clear();
    view().removeItem (view().getTagChip (0));
    EXPECT_EQ (log.calls, juce::StringArray ({ "allFiltersRemoved" }));

    section->setMediaMainType (MediaMainType::Loops);
    view().setKey ("C");
    log.calls.clear();
    view().removeItem (view().getMainTypeChip());
    view().removeItem (view().getKeyChip());
    EXPECT_EQ (log.calls, juce::StringArray ({ "mainType 0", "key ''", "allFiltersRemoved" }));

    // Something that is no chip of the view: nothing.
    log.calls.clear();
    ActiveTagsSection other;
    other.addItem (bass);
    view().removeItem (other.getTagsView()->getTagChip (0));
    view().removeItem (nullptr);
    EXPECT_TRUE (log.calls.isEmpty());
}

TEST_F (ActiveTagsSectionTest, ClearAllRemovesEveryFilterInOrder)
{
    configureAsBar();
    section->setTags ({ makeTag (1, 4, "Bass"), makeTag (2, 4, "Pad"), makeTag (3, 2, "Dark") });
    section->setMediaMainType (MediaMainType::Loops);
    view().setKey ("F# minor");
    view().setTempoRange (90, 120, false);
    log.calls.clear();
    view().getClearAllButton()->triggerClick();
    runMessageLoopUntil ([this] { return !log.calls.isEmpty(); }, 1000);
    EXPECT_EQ (log.calls, juce::StringArray ({ "mainType 0", "tempo 40-300", "key ''", "allFiltersRemoved" }));
    EXPECT_TRUE (view().getItemsToLayout().empty());

    // Only tag chips: allFiltersRemoved alone.
    section->setTags ({ makeTag (1, 4, "Bass") });
    log.calls.clear();
    view().buttonClicked (view().getClearAllButton());
    EXPECT_EQ (log.calls, juce::StringArray ({ "allFiltersRemoved" }));
}

TEST_F (ActiveTagsSectionTest, ListenersMayLeaveOrDeleteTheSectionDuringACall)
{
    configureAsBar();
    activetags_test::SectionLog leaver;
    section->addListener (&leaver);
    leaver.onCall = [this, &leaver] (const juce::String&) { section->removeListener (&leaver); };
    section->addItem (makeTag (1, 4, "Bass"));
    EXPECT_EQ (leaver.calls.size(), 1);
    EXPECT_EQ (log.calls.size(), 1);

    // Deleted at the first event of "Clear all": nothing further runs.
    section->setMediaMainType (MediaMainType::Loops);
    view().setKey ("C");
    activetags_test::SectionLog deleter;
    deleter.onCall = [this] (const juce::String&) { section.reset(); };
    section->addListener (&deleter);
    log.calls.clear();
    section->getTagsView()->buttonClicked (section->getTagsView()->getClearAllButton());
    EXPECT_EQ (section, nullptr);
    EXPECT_EQ (deleter.calls, juce::StringArray ({ "mainType 0" }));
    EXPECT_TRUE (log.calls.isEmpty());

    // Deleted by a chip press of its own chip.
    section = std::make_unique<ActiveTagsSection>();
    section->addItem (makeTag (2, 4, "Pad"));
    section->addListener (&deleter);
    section->getTagsView()->removeItem (section->getTagsView()->getTagChip (0));
    EXPECT_EQ (section, nullptr);
}

TEST_F (ActiveTagsSectionTest, ChipsPaintTheirColoursAndHitOnlyInsideTheirRoundedShape)
{
    configureAsBar();
    section->setSize (300, 40);
    section->resized();
    section->setTags ({ makeTag (1, 4, "Bass") });
    view().setItemBackgroundColours (juce::Colour (0xff4d4d4d), juce::Colour (0xff203040));
    auto* chip = view().getTagChip (0);
    const auto image = paintComponent (*chip);
    // The inset chip: 3 px of nothing around a rounded fill.
    EXPECT_EQ (image.getPixelAt (1, chip->getHeight() / 2).getAlpha(), 0);
    EXPECT_TRUE (hasColourIn (image, { 8, 5, 3, 3 }, juce::Colour (0xff203040), 2));
    // The close glyph itself (not a stand-in of a font without it) at the right end, in the icon colour.
    view().setItemIconColours (juce::Colour (0xffff00ff), juce::Colour (0xff00ff00));
    const auto withGlyph = paintComponent (*chip);
    EXPECT_TRUE (hasColourIn (withGlyph, { chip->getWidth() - 3 - 5 - 16, 3, 16, 21 }, juce::Colour (0xff00ff00), 30, 200));
    EXPECT_FALSE (
        hasColourIn (withGlyph, { 0, 0, chip->getWidth() - 3 - 5 - 16, chip->getHeight() }, juce::Colour (0xff00ff00), 30, 200));
    EXPECT_FALSE (chip->hitTest (1, 1));
    EXPECT_FALSE (chip->hitTest (3, 3)); // the rounded corner
    EXPECT_TRUE (chip->hitTest (10, chip->getHeight() / 2));
}

TEST_F (ActiveTagsSectionTest, TheSectionScrollbarLook)
{
    SectionScrollbarLookAndFeel look;
    juce::ScrollBar bar (true);
    bar.setBounds (0, 0, 8, 100);
    bar.setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff102030));

    struct Case
    {
        juce::uint8 alpha;
        bool hovered;
        juce::uint8 drawn;
    };
    for (const auto& c :
         { Case { 0x60, false, 0x60 }, Case { 0x60, true, 0xC0 }, Case { 0x90, true, 0xFF }, Case { 0x90, false, 0x90 } })
    {
        bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x00ff0000).withAlpha (c.alpha));
        EXPECT_EQ (
            SectionScrollbarLookAndFeel::thumbColourFor (bar.findColour (juce::ScrollBar::thumbColourId), c.hovered).getAlpha(),
            c.drawn);
        const auto image = paintInto (
            8, 100, [&] (juce::Graphics& g) { look.drawScrollbar (g, bar, 0, 0, 8, 100, true, 20, 40, c.hovered, false); });
        // Track: rounded with radius 4 (the corner pixel stays clear), the middle of its edge filled.
        EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 0x80);
        EXPECT_EQ (image.getPixelAt (0, 10).getAlpha(), 0xff);
        EXPECT_EQ (image.getPixelAt (1, 10).getRed(), 0x10);
        // Thumb: inset by 2 on every side (4 px wide from x 2), its middle in the thumb colour over the track.
        const auto middle = image.getPixelAt (4, 40);
        const auto expected = juce::Colour (0xff102030).overlaidWith (juce::Colour (0x00ff0000).withAlpha (c.drawn));
        EXPECT_NEAR (middle.getRed(), expected.getRed(), 3) << (int)c.alpha << " " << c.hovered;
        EXPECT_NEAR (middle.getGreen(), expected.getGreen(), 3);
        EXPECT_EQ (image.getPixelAt (0, 40).getRed(), 0x10); // left of the thumb's outline
    }

    // Without a thumb only the track.
    const auto image
        = paintInto (8, 100, [&] (juce::Graphics& g) { look.drawScrollbar (g, bar, 0, 0, 8, 100, true, 0, 0, false, false); });
    EXPECT_EQ (image.getPixelAt (4, 40).getRed(), 0x10);
}

TEST_F (ActiveTagsSectionTest, TheSectionLaysOutTitleAndViewportAndFollowsTheTheme)
{
    section->setSize (300, 120);
    section->resized();
    const auto titleHeight = (int)section->getTitleFont().getHeight();
    EXPECT_EQ (titleHeight, 17);
    EXPECT_EQ (section->getTitle().getBounds(), juce::Rectangle<int> (15 + 15, 0, 300 - 25 - 15, 17));
    EXPECT_EQ (section->getViewport().getBounds(), juce::Rectangle<int> (15, 27, 300 - 25, 120 - 27));
    EXPECT_EQ (section->getRequiredHeight(), 17); // no content, no gap
    section->addItem (makeTag (1, 4, "Bass"));
    EXPECT_EQ (section->getRequiredHeight(), 17 + 10 + view().getContentHeight());

    auto* model = UIModel::VTUIModel::getInstance();
    for (int kind : { 0, 1 })
    {
        model->setAppColourTheme (kind);
        const auto& theme = *model->getAppColourTheme();
        EXPECT_EQ (section->getTitle().findColour (juce::Label::textColourId), theme.getFilterPanelFontColourOff());
        EXPECT_EQ (section->getViewport().getVerticalScrollBar().findColour (juce::ScrollBar::thumbColourId),
                   theme.getScrollbarThumbColour());
    }
}
