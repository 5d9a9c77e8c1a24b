// The main-type filters panel: its size and rows for the offered types, the toggle of the header bar's type,
// a choice reaching the header bar and the anchor button, and its colours across a theme change.
#include "ui/packs/VTMainTypeFiltersPanel.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"

#include <gtest/gtest.h>

using namespace vt::test;

namespace
{
// Adds no members of its own: it exists to give these tests a suite name and the set-up and
// tear-down of DrawingTest. The tests share the theme held by the VTUIModel singleton, so a test
// that changes it has to put it back.
struct VTMainTypeFiltersPanelTest : DrawingTest
{
};

// Asks the model at the time of the call, so an expectation made after a theme switch compares
// with the theme then in force.
const UIModel::VTAppColourTheme& panelTheme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

// Keeps the order of getButtons(), so comparing the result checks the order of the rows as well as
// their texts.
juce::StringArray rowTexts (const VTMainTypeFiltersPanel& panel)
{
    juce::StringArray texts;
    for (auto* button : panel.getButtons())
        texts.add (button->getButtonText());
    return texts;
}
} // namespace

TEST_F (VTMainTypeFiltersPanelTest, SizeAndRowsFollowTheOfferedTypes)
{
    using T = MediaMainType;
    // The height is 35 for an offered type, with two special cases: None adds nothing (four types
    // with None give 3 * 35 = 105), and an empty list gives 210 with no rows. SoundSource takes
    // its 35 but makes no row. Rows keep a fixed order whatever order the types are offered in:
    // Instruments before Loops still lists "Loops" first.
    struct Case
    {
        juce::Array<MediaMainType> types;
        int height;
        juce::StringArray rows;
    } cases[] = {
        { { T::Loops, T::OneShots }, 70, { "Loops", "One Shots" } },
        { { T::Instruments }, 35, { "Instruments" } },
        { { T::None, T::Loops, T::OneShots, T::Instruments }, 105, { "Loops", "One Shots", "Instruments" } },
        { { T::Instruments, T::Loops }, 70, { "Loops", "Instruments" } },
        { {}, 210, {} },
        { { T::SoundSource }, 35, {} },
    };

    for (const auto& c : cases)
    {
        // Both pointers may be null: size and rows come from the offered types alone, without a
        // header bar or an anchor.
        VTMainTypeFiltersPanel panel (nullptr, nullptr, c.types);
        SCOPED_TRACE (c.rows.joinIntoString (","));
        EXPECT_EQ (panel.getWidth(), 200);
        EXPECT_EQ (panel.getHeight(), c.height);
        EXPECT_EQ (rowTexts (panel), c.rows);

        // Rows of 35 from the top, 5 pixels in, as wide as the rest of the panel.
        int y = 0;
        // The bounds are read straight after construction, so the constructor must already have
        // laid the rows out. With three rows y runs 0, 35, 70; with none the loop checks nothing.
        for (auto* button : panel.getButtons())
        {
            EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (5, y, 195, 35));
            EXPECT_TRUE (button->isVisible());
            y += 35;
        }
    }

    // The names, glyphs and text offset of the three toggles.
    VTMainTypeFiltersPanel all (nullptr, nullptr, { T::Loops, T::OneShots, T::Instruments });
    struct Row
    {
        MediaMainType type;
        const char* name;
        int glyph;
    } rows[] = { { T::Loops, "m_loopsButton", 0xE9CD },
                 { T::OneShots, "m_oneShotsButton", 0xE9BC },
                 { T::Instruments, "m_instrumentButton", 0xE9C8 } };
    for (const auto& r : rows)
    {
        auto* button = all.getButton (r.type);
        // Stops the test here, since the next lines dereference the button.
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getName(), r.name);
        EXPECT_EQ ((int)button->getIconWithTextLookAndFeel().m_icon, r.glyph);
        EXPECT_EQ (button->getIconWithTextLookAndFeel().m_textX, 35);
    }

    // A small panel gives each row what is left.
    all.setSize (200, 50);
    // Of the 50 pixels the first row takes its full 35, the second the remaining 15, and the third
    // ends at 0 instead of a negative height.
    EXPECT_EQ (all.getButton (T::Loops)->getHeight(), 35);
    EXPECT_EQ (all.getButton (T::OneShots)->getHeight(), 15);
    EXPECT_EQ (all.getButton (T::Instruments)->getHeight(), 0);
}

TEST_F (VTMainTypeFiltersPanelTest, ChoosingATypeAndTheSameAgain)
{
    VTSoundLibraryHeaderBar bar;
    // Set before the listener is attached, so that the first notice is pending when the reader
    // arrives. The wait below uses it up, and later notices can then be put down to the clicks.
    bar.setMainType (MediaMainType::OneShots);
    // The bar passes each change on 50 ms later to its filters listener, which reads the type then.
    struct TypeReader : VTTagsFiltersManager::Listener
    {
        explicit TypeReader (VTSoundLibraryHeaderBar& b) : bar (b) { }
        void tagsAndOptionsChanged() override { told.add (bar.getMainType()); }
        VTSoundLibraryHeaderBar& bar;
        juce::Array<MediaMainType> told;
    } reader (bar);
    bar.setFiltersListener (&reader);
    auto& told = reader.told;
    runMessageLoopUntil ([&] { return !told.isEmpty(); }, 2000);

    // Starts with the same text and glyph as the panel's defaults below, so switching a type off
    // must bring the anchor back to this state.
    VTIconWithTextButton anchor ("anchor", (VTIcomoonIcons::ICON)0xE995, 24.0f, "All sounds",
                                 VTIconWithTextLookAndFeel::TEXT_AFTER_ICON);

    // A plain parent in the role of the call-out window. A choice in the panel hides it, which is
    // what the loop below waits for.
    juce::Component callOut;
    // Made with new and not owned by callOut, as a juce::Component does not delete its children;
    // the test deletes it at the end.
    auto* panel = new VTMainTypeFiltersPanel (&bar, &anchor, { MediaMainType::Loops, MediaMainType::OneShots });
    callOut.addAndMakeVisible (panel);
    panel->m_defaultText = "All sounds";
    panel->m_defaultIcon = 0xE995;
    // A juce::Component starts hidden, so this is a real change to visible.
    callOut.setVisible (true);

    // Opened while the bar's type is 2: "One Shots" is on.
    EXPECT_TRUE (panel->getButton (MediaMainType::OneShots)->getToggleState());
    EXPECT_FALSE (panel->getButton (MediaMainType::Loops)->getToggleState());

    // The steps build on each other and can't be reordered. The bar starts at OneShots; the first
    // click moves it to Loops, the second click on the same toggle clears it to None and restores
    // the defaults, and the third sets a type again from None.
    struct Step
    {
        MediaMainType click;
        MediaMainType barType;
        const char* text;
        int glyph;
        bool filterOn;
    } steps[] = {
        { MediaMainType::Loops, MediaMainType::Loops, "Loops", 0xE9CD, true },
        { MediaMainType::Loops, MediaMainType::None, "All sounds", 0xE995, false },
        { MediaMainType::OneShots, MediaMainType::OneShots, "One Shots", 0xE9BC, true },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.text);
        // The previous choice hid the parent, so it is shown again; otherwise the wait for it to
        // hide would end at once.
        callOut.setVisible (true);
        panel->getButton (step.click)->triggerClick();
        // triggerClick() only posts the click, so the count read here still precedes its effect.
        const auto before = told.size();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return !callOut.isVisible(); }, 2000));
        EXPECT_EQ (bar.getMainType(), step.barType);
        // A second wait is needed because the listener hears of the change later than the bar's
        // own type changes.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return told.size() > before; }, 2000));
        EXPECT_EQ (told.getLast(), step.barType);
        EXPECT_EQ (anchor.getButtonText(), step.text);
        EXPECT_EQ ((int)anchor.getIconWithTextLookAndFeel().m_icon, step.glyph);
        EXPECT_EQ (anchor.findColour (juce::TextButton::textColourOffId),
                   step.filterOn ? panelTheme().getFilterFontColourOn() : panelTheme().getFilterFontColourOff());

        // Only the clicked toggle may be on.
        for (auto type : { MediaMainType::Loops, MediaMainType::OneShots })
        {
            if (type != step.click)
            {
                EXPECT_FALSE (panel->getButton (type)->getToggleState());
            }
        }
    }
    // Deleted while the bar and the anchor it was given still exist; its destructor also takes it
    // out of callOut.
    delete panel;
    // The reader is destroyed before the bar, being declared after it, so the bar must let go of
    // the pointer first.
    bar.setFiltersListener (nullptr);
}

TEST_F (VTMainTypeFiltersPanelTest, AThemeChangeKeepsTheColoursSetByTheCreator)
{
    auto* model = UIModel::VTUIModel::getInstance();
    // Fixes the starting theme, so that the switch to Night below is a real change whatever ran
    // before.
    model->setAppColourTheme (UIModel::VTAppColourTheme::DefaultDay);
    VTMainTypeFiltersPanel panel (nullptr, nullptr, { MediaMainType::Loops, MediaMainType::Instruments });

    // Made with the theme's main-type colours.
    auto* loops = panel.getButton (MediaMainType::Loops);
    EXPECT_EQ (loops->findColour (juce::TextButton::textColourOnId), panelTheme().getMainTypeFilterFontColourOn());
    EXPECT_EQ (loops->findColour (juce::TextButton::textColourOffId), panelTheme().getMainTypeFilterFontColourOff());

    panel.m_colourOn = juce::Colours::red;
    panel.m_colourOff = juce::Colours::blue;
    // Applies the two fields to the toggles; the theme change must then leave red and blue in
    // place instead of bringing back the main-type colours checked above.
    panel.updateColours();
    model->setAppColourTheme (UIModel::VTAppColourTheme::Night);
    // Lets the message loop deliver whatever the theme change posts before the colours are read.
    runMessageLoopFor (50);

    for (auto type : { MediaMainType::Loops, MediaMainType::Instruments })
    {
        EXPECT_EQ (panel.getButton (type)->findColour (juce::TextButton::textColourOnId), juce::Colours::red);
        EXPECT_EQ (panel.getButton (type)->findColour (juce::TextButton::textColourOffId), juce::Colours::blue);
    }
    // The model is a singleton, so the theme would otherwise carry over into later tests.
    model->setAppColourTheme (UIModel::VTAppColourTheme::DefaultDay);
}
