// The drop-down list, the tabs header and the landing pages.
#include "app/VTUIModel.h"
#include "core/UrlOpener.h"
#include "core/VTRLUpdaterDelegate.h"
#include "model/PictureReader.h"
#include "server/ApplicationUpdater.h"
#include "server/CurlShare.h"
#include "support/DevService.h"
#include "support/TestEnvironment.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/widgets/VTGenericDropdownList.h"
#include "ui/widgets/VTLandingPage.h"
#include "ui/widgets/VTTabsHeader.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <unistd.h>

using vt::test::DesktopHost;
using vt::test::runMessageLoopUntil;

namespace
{
/** Runs the message loop until the condition holds while this process works: the landing picture is decoded and
    scaled on one of its threads, which a loaded machine (or a sanitizer) slows down without stopping. */
bool whileDecoding (const std::function<bool()>& condition)
{
    return vt::test::runMessageLoopWhileProgressing (
        condition, [] { return juce::String (vt::test::processorTicksOf ((int)::getpid())); }, 10000, 120000);
}

struct DropdownTabsLandingTest : public vt::test::DrawingTest
{
    // The theme lives in a singleton that outlasts a test, so it is set anew here. The arrow test
    // reads its background colour from it.
    void SetUp() override { UIModel::VTUIModel::getInstance()->setAppColourTheme (UIModel::VTAppColourTheme::DefaultDay); }
    void TearDown() override
    {
        // A launcher set by a test captures that test's local variables by reference, so it must
        // not stay installed once the test body has returned.
        UrlOpener::setLauncher (nullptr);
        vt::test::DrawingTest::TearDown();
    }
};

/** Records the drop-down's events with the label's text at the time. */
struct DropdownLog : public VTGenericDropdownList::Listener
{
    explicit DropdownLog (VTGenericDropdownList& d) : dropdown (d) { }
    void valueChosen (const juce::String& value) override
    {
        // The label's text is read inside the callback, so each entry also shows whether the label
        // had already changed when the event was sent.
        events.add ("chosen " + value + " [" + dropdown.getLabel().getText() + "]");
    }
    void listBoxVisibilityChanged (bool visible) override
    {
        events.add (juce::String (visible ? "open" : "closed") + " [" + dropdown.getLabel().getText() + "]");
    }
    VTGenericDropdownList& dropdown;
    juce::StringArray events;
};

/** A click through the peer of a window on the desktop, at a point of the component. */
void clickThroughPeer (juce::Component& component, juce::Point<int> local)
{
    // The peer takes positions relative to its top-level window, so the point is converted first.
    // The desktop's pointer is moved to the same spot, so that code asking for the mouse position
    // agrees with the events. A failed assertion here leaves only this helper, not the test that
    // called it.
    auto* top = component.getTopLevelComponent();
    auto* peer = top->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto inTop = top->getLocalPoint (&component, local).toFloat();
    juce::Desktop::setMousePosition (top->localPointToGlobal (inTop.roundToInt()));
    const auto now = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inTop, juce::ModifierKeys::leftButtonModifier,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
    // Empty modifiers mean that no button is held any more, which makes this event the release. It
    // is stamped 1 ms after the press to keep the two in order.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inTop, {}, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, now + 1);
}

// Notes the mark's position during each callback, which lets a test tell whether listeners hear of
// a selection before or after the mark moves.
struct TabsLog : public VTTabsHeader::Listener
{
    explicit TabsLog (VTTabsHeader& h) : header (h) { }
    void tabSelected (const juce::String& name) override
    {
        names.add (name);
        markXs.push_back (header.getMark().getX());
    }
    VTTabsHeader& header;
    juce::StringArray names;
    std::vector<int> markXs;
};

// Several of these can write to one shared list, so the order of the names is the order in which
// the listeners were called.
struct LandingLog : public VTLandingPage::Listener
{
    LandingLog (juce::StringArray& l, juce::String n) : log (l), name (std::move (n)) { }
    void closeButtonClicked() override { log.add (name); }
    juce::StringArray& log;
    juce::String name;
};
} // namespace

//==============================================================================
TEST_F (DropdownTabsLandingTest, DropdownChoosesEqualBeforeContaining)
{
    struct Case
    {
        juce::StringArray items;
        const char* text;
        const char* chosen;
    };
    // An equal item wins even when an earlier one contains the text: "4800" skips "48000" and
    // takes the second item. With no equal item the first containing one is taken. An empty text
    // equals an empty item if there is one, and otherwise is contained in the first item, "a".
    // Case matters, so "INFO" does not find "info".
    const Case cases[] = {
        { { "48000", "4800" }, "4800", "4800" },
        { { "48000", "96000" }, "4800", "48000" },
        { { "a", "", "b" }, "", "" },
        { { "a", "b" }, "", "a" },
        { { "info", "debug" }, "INFO", "" },
        { {}, "x", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        VTGenericDropdownList dropdown ("initial");
        DropdownLog log (dropdown);
        dropdown.addListener (&log);
        for (const auto& item : c.items)
            dropdown.addItem (item);
        dropdown.updateListBoxHeight();
        dropdown.selectItemContains (c.text);
        EXPECT_EQ (dropdown.getSelectedItem(), c.chosen);
        // A choice made while closed sends only the value.
        if (juce::String (c.chosen).isNotEmpty())
        {
            EXPECT_EQ (log.events, juce::StringArray ("chosen " + juce::String (c.chosen) + " [" + c.chosen + "]"));
        }
    }

    VTGenericDropdownList dropdown ("x");
    dropdown.addItem ("4800");
    dropdown.addItem ("48000");
    // Unlike the search above, selectItem wants the whole text: "480" is part of both items, yet
    // nothing is selected.
    dropdown.selectItem ("480");
    EXPECT_EQ (dropdown.getSelectedItem(), "");
    EXPECT_EQ (dropdown.getListBox().getHeight(), 0) << "addItem alone leaves the height";
    dropdown.updateListBoxHeight();
    // Each row is 38 px high, so two rows give 76.
    EXPECT_EQ (dropdown.getListBox().getHeight(), 76);
    dropdown.clearItems();
    dropdown.updateListBoxHeight();
    EXPECT_EQ (dropdown.getListBox().getHeight(), 0);
}

TEST_F (DropdownTabsLandingTest, DropdownOpensUnderTheBoxAndARowClickClosesIt)
{
    juce::Component window;
    window.setSize (400, 300);
    VTGenericDropdownList dropdown ("Choose");
    window.addAndMakeVisible (dropdown);
    dropdown.setBounds (50, 40, 200, 40);
    DesktopHost host (window);
    // Away from the other tests' windows and pointer on the shared display.
    host.getWindow().setTopLeftPosition (1400, 600);
    host.getWindow().toFront (true);

    DropdownLog log (dropdown);
    dropdown.addListener (&log);
    // Added twice on purpose: the exact event lists below would hold doubled entries if a listener
    // could be registered more than once.
    dropdown.addListener (&log);
    // The formatter changes only what the label shows. Listeners and getSelectedItem still get the
    // bare value, "48000" and not "48000 Hz".
    dropdown.setTextFormatter ([] (const juce::String& s) { return s + " Hz"; });
    for (auto item : { "44100", "48000", "96000" })
        dropdown.addItem (item);
    dropdown.updateListBoxHeight();

    EXPECT_EQ (dropdown.getLabel().getBorderSize().getLeft(), 20);
    EXPECT_EQ (dropdown.getLabel().getJustificationType().getFlags(), juce::Justification::left);

    // A press on the label opens the list, right under the box.
    host.press (window.getLocalPoint (&dropdown, juce::Point<int> (40, 20)));
    host.release (window.getLocalPoint (&dropdown, juce::Point<int> (40, 20)));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return dropdown.isListBoxOpen() && dropdown.getListBox().isShowing(); }));
    const auto screen = dropdown.localPointToGlobal (juce::Point<int>());
    // Three rows of 38 px make 114. The box is 40 px high and the list starts at 39, so it
    // overlaps the box's last pixel row and leaves no gap.
    EXPECT_EQ (dropdown.getListBox().getBounds(), juce::Rectangle<int> (screen.x + 1, screen.y + 39, 200, 114));
    EXPECT_TRUE (dropdown.getListBox().isAlwaysOnTop());

    // The outline's bottom corners are square while open.
    auto image = vt::test::paintComponent (dropdown);
    // This pixel lies at the bottom left of the box. It is painted while the corner is square and
    // fully transparent once the corner is round again, as checked after the list has closed.
    const auto cornerOpen = image.getPixelAt (1, 39).getAlpha();
    EXPECT_GT (cornerOpen, 0);

    dropdown.getListBox().toFront (false);
    // The second row covers 38 to 75, so 38 + 19 is its middle and the click picks "48000".
    clickThroughPeer (dropdown.getListBox(), { 50, 38 + 19 });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return log.events.size() >= 3; }));
    // The order matters to listeners: the label is updated first, then the list reports that it
    // has closed, and the value comes last.
    const juce::StringArray expected { "open [Choose]", "closed [48000 Hz]", "chosen 48000 [48000 Hz]" };
    EXPECT_EQ (log.events, expected);
    EXPECT_EQ (dropdown.getSelectedItem(), "48000");
    EXPECT_FALSE (dropdown.getListBox().isVisible());
    image = vt::test::paintComponent (dropdown);
    EXPECT_EQ (image.getPixelAt (1, 39).getAlpha(), 0);

    // Two toggle clicks: open then closed; asking for the current state again sends nothing.
    log.events.clear();
    dropdown.clickToggle();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return log.events.size() == 1; }));
    // The list is already open, so this must add no event. A wrong extra "open" would show up in
    // the comparison of the whole list below.
    dropdown.setListBoxVisible (true);
    dropdown.hideListBox();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return log.events.size() == 2; }));
    EXPECT_EQ (log.events, juce::StringArray ({ "open [48000 Hz]", "closed [48000 Hz]" }));
}

TEST_F (DropdownTabsLandingTest, DropdownArrowsFollowTheScrollPosition)
{
    VTGenericDropdownList dropdown ("x");
    // The list opens off the screen, where no pointer of another test can hover (and scroll) it.
    dropdown.setBounds (5000, 5000, 200, 40);
    for (int i = 0; i < 8; ++i)
        dropdown.addItem (juce::String (i));
    dropdown.updateListBoxHeight();
    auto& list = dropdown.getListBox();
    // Eight rows would need 8 * 38 = 304 px, but the list stops at five rows, 5 * 38 = 190. The
    // strips keep 1 px clear of the list's edges: 200 - 2 = 198 wide, and the lower one starts at
    // 190 - 13 - 1 = 176.
    EXPECT_EQ (list.getHeight(), 190);
    EXPECT_EQ (dropdown.getUpButton().getBounds(), juce::Rectangle<int> (1, 1, 198, 13));
    EXPECT_EQ (dropdown.getDownButton().getBounds(), juce::Rectangle<int> (1, 176, 198, 13));

    dropdown.setListBoxVisible (true);
    struct Case
    {
        int y;
        bool up, down;
    };
    // The rows are 304 px high in a 190 px list, so 114 is the furthest scroll position. At 0
    // nothing is hidden above, at 114 nothing is hidden below, and at 60 there are rows both ways.
    for (const auto& c : { Case { 0, false, true }, Case { 60, true, true }, Case { 114, true, false } })
    {
        SCOPED_TRACE (c.y);
        list.getViewport()->setViewPosition (0, c.y);
        EXPECT_TRUE (runMessageLoopUntil (
            [&] { return dropdown.getUpButton().isVisible() == c.up && dropdown.getDownButton().isVisible() == c.down; }))
            << "list height " << list.getHeight() << ", view y " << list.getViewport()->getViewPositionY() << ", view height "
            << list.getViewport()->getViewHeight();
    }

    // Five rows fit: no arrows.
    dropdown.setListBoxVisible (false);
    dropdown.clearItems();
    for (int i = 0; i < 5; ++i)
        dropdown.addItem (juce::String (i));
    // Five rows are exactly 190 px, the largest height the list takes, so this is the limit at
    // which nothing has to scroll.
    dropdown.updateListBoxHeight();
    dropdown.setListBoxVisible (true);
    EXPECT_TRUE (
        runMessageLoopUntil ([&] { return !dropdown.getUpButton().isVisible() && !dropdown.getDownButton().isVisible(); }));
    dropdown.setListBoxVisible (false);
}

TEST_F (DropdownTabsLandingTest, TheArrowsStandInTheMiddleOfTheirStrips)
{
    // Each arrow is centred in its strip, clear of the strip's edges (the down arrow's bottom is the list's edge).
    VTGenericDropdownList dropdown ("x");
    dropdown.setBounds (0, 0, 200, 40);
    for (int i = 0; i < 8; ++i)
        dropdown.addItem (juce::String (i));
    dropdown.updateListBoxHeight();
    const auto background = UIModel::VTUIModel::getInstance()->getAppColourTheme()->getPreferencesWindowBackgroundColour();
    for (auto* button : { &dropdown.getUpButton(), &dropdown.getDownButton() })
    {
        const auto image = vt::test::paintComponent (*button);
        int first = -1, last = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // The differences of the three channels are added up, and only a sum above 60
                // counts as part of the arrow. Fainter pixels, such as a soft edge, are taken as
                // background.
                if (std::abs (p.getRed() - background.getRed()) + std::abs (p.getGreen() - background.getGreen())
                        + std::abs (p.getBlue() - background.getBlue())
                    > 60)
                {
                    // The first row that holds an arrow pixel is kept, while the last one is
                    // overwritten by each later row. One hit settles a row, hence the break.
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
            }
        ASSERT_GE (first, 0) << button->getName();
        // Both are counts of empty rows. In a strip 13 px high with the arrow in rows 4 to 8,
        // there are 4 above and 13 - 1 - 8 = 4 below. A difference of 1 is allowed because an odd
        // number of spare rows cannot be split evenly.
        const auto above = first, below = image.getHeight() - 1 - last;
        EXPECT_GE (above, 2) << button->getName();
        EXPECT_GE (below, 2) << button->getName();
        EXPECT_LE (std::abs (above - below), 1) << button->getName() << ": " << above << " above, " << below << " below";
    }
}

//==============================================================================
TEST_F (DropdownTabsLandingTest, TabsAreSizedCentredAndReportClicks)
{
    VTTabsHeader header ("m_tabsHeader", { "General", "Sound library", "Audio settings", "Network settings" });
    TabsLog log (header);
    header.addListener (&log);
    EXPECT_TRUE (header.getTab ("General")->getToggleState());
    EXPECT_TRUE (log.names.isEmpty()) << "construction tells nobody";

    const auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (17.5f);
    auto* general = header.getTab ("General");
    // A tab is as wide as its text, rounded up to whole pixels, plus 40 px of padding.
    EXPECT_EQ (general->getWidth(), (int)std::ceil (font.getStringWidthFloat ("General")) + 40);
    EXPECT_EQ (general->getHeight(), 36);

    const int widths[] = { 100, 130, 140, 150 };
    const char* names[] = { "General", "Sound library", "Audio settings", "Network settings" };
    // Fixed widths replace those measured from the font, so the positions below can be worked out
    // by hand: 100 + 130 + 140 + 150 = 520.
    for (int i = 0; i < 4; ++i)
        header.getTab (names[i])->setSize (widths[i], 36);
    header.setSize (474, 50);
    // 520 px of tabs in 474: they share the width in proportion from the left edge, none runs off it.
    EXPECT_EQ (general->getX(), 0);
    // Whole-number division gives 47400 / 520 = 91. The mark is 34 px wide and centred under the
    // tab, so it starts at 91 / 2 - 17 = 28, and its 4 px end at the header's bottom edge, 50.
    EXPECT_EQ (general->getWidth(), 100 * 474 / 520);
    EXPECT_LE (header.getTab ("Network settings")->getRight(), 474);
    EXPECT_EQ (header.getMark().getBounds(), juce::Rectangle<int> (100 * 474 / 520 / 2 - 17, 46, 34, 4));

    // Hiding a tab closes the gap at once.
    header.setTabState ("Sound library", false, true);
    // The other three tabs need 100 + 140 + 150 = 390 px and fit again, so they are centred,
    // starting at (474 - 390) / 2 = 42. The next tab at 142 shows that the first is back to its
    // full 100 px and not left at the shrunken 91.
    EXPECT_EQ (general->getX(), (474 - 390) / 2);
    EXPECT_EQ (header.getTab ("Audio settings")->getX(), (474 - 390) / 2 + 100);
    header.setTabState ("Sound library", true, true);

    // A click notifies before the mark moves; the selected tab again notifies again.
    const auto markBefore = header.getMark().getX();
    // triggerClick only posts the click, so the message loop has to run before the listener hears
    // of it.
    header.getTab ("Audio settings")->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return log.names.size() == 1; }));
    EXPECT_EQ (log.markXs[0], markBefore);
    EXPECT_FALSE (general->getToggleState());
    header.getTab ("Audio settings")->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return log.names.size() == 2; }));
    EXPECT_EQ (log.names, juce::StringArray ({ "Audio settings", "Audio settings" }));

    // A disabled tab cannot be clicked.
    header.setTabState ("Network settings", true, false);
    EXPECT_FALSE (header.getTab ("Network settings")->isEnabled());
}

//==============================================================================
TEST_F (DropdownTabsLandingTest, LandingCropTable)
{
    const int iw = 2263, ih = 1550;
    const auto ai = (float)iw / (float)ih;

    // a = ai: the whole picture over the whole page.
    auto crop = VTLandingPage::computeCrop (ai * 1000.0f, 1000.0f, iw, ih, 1.2f);
    EXPECT_EQ (crop.margin, 0);
    EXPECT_NEAR (crop.source.getWidth(), iw, 1);
    EXPECT_EQ (crop.destination.getX(), 0.0f);

    // a = 1.0: the left edge of the right-hand window of aspect 1.2.
    crop = VTLandingPage::computeCrop (800.0f, 800.0f, iw, ih, 1.2f);
    // With a height of 1550 the window is about 1.2 * 1550 = 1860 px wide and ends at the
    // picture's right edge, so it starts near 2263 - 1860 = 403. The square page then shows about
    // 1550 px from there. The expected values are cut to whole pixels, not rounded.
    const auto c = (int)(1.2f / ai * (float)iw);
    EXPECT_EQ (crop.source, juce::Rectangle<int> (iw - c, 0, (int)(1.0f / ai * (float)iw), ih));
    EXPECT_EQ (crop.destination, juce::Rectangle<float> (0.0f, 0.0f, 800.0f, 800.0f));
    crop = VTLandingPage::computeCrop (800.0f, 800.0f, 2262, ih, 1.22f);
    EXPECT_EQ (crop.source.getX(), 2262 - (int)(1.22f / (2262.0f / (float)ih) * 2262.0f));

    // a = 2.0: the whole picture flush right at full height; the children move by half the strip.
    crop = VTLandingPage::computeCrop (2000.0f, 1000.0f, iw, ih, 1.2f);
    // At full height the picture is about 1.46 * 1000 = 1460 px wide, which leaves a strip of
    // about 540 px on the left and a margin of about 270.
    EXPECT_EQ (crop.source, juce::Rectangle<int> (0, 0, iw, ih));
    EXPECT_NEAR (crop.destination.getX(), 2000.0f - ai * 1000.0f, 0.01f);
    EXPECT_EQ (crop.margin, (int)((2000.0f - ai * 1000.0f) / 2.0f));

    VTSoundLibraryLandingPage page (nullptr);
    page.setSize (2000, 1000);
    // The button keeps its own 48 px inset and is moved by the margin on top of it, while the top
    // bar ignores the margin and spans the page.
    EXPECT_EQ (page.getStartBrowsingButton().getX(), crop.margin + 48);
    EXPECT_EQ (page.getTopBar()->getBounds(), juce::Rectangle<int> (0, 0, 2000, 50));
    // The dark strip keeps the page colour; the picture starts to its right.
    const auto image = vt::test::paintComponent (page);
    EXPECT_EQ (image.getPixelAt (5, 500).getARGB(), 0xFF232426u);
}

TEST_F (DropdownTabsLandingTest, LandingPictureIsDecodedOffTheMessageThreadKeptAtTheDrawnSizeAndLetGoWhenHidden)
{
    int iw = 0, ih = 0;
    // The size is read without decoding the picture. The full decode after it proves that the
    // declared size is true, because the layout relies on it alone.
    ASSERT_TRUE (PictureReader::readDeclaredSize (BinaryData::LandingSoundLibrary_png,
                                                  (size_t)BinaryData::LandingSoundLibrary_pngSize, iw, ih));
    const auto full
        = juce::ImageFileFormat::loadFrom (BinaryData::LandingSoundLibrary_png, (size_t)BinaryData::LandingSoundLibrary_pngSize);
    ASSERT_EQ (full.getBounds(), juce::Rectangle<int> (iw, ih));

    struct Case
    {
        int width, height;
        float scale;
    };
    for (const auto& c :
         { Case { 1000, 800, 1.0f }, Case { 2000, 1000, 1.0f }, Case { 700, 900, 1.0f }, Case { 900, 600, 2.0f } })
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " @" + juce::String (c.scale));
        VTSoundLibraryLandingPage page (nullptr);
        page.setVisible (true);
        page.setSize (c.width, c.height);
        // Made and laid out from the declared size alone: nothing is decoded before the page is painted.
        EXPECT_EQ (page.getPictureBounds(), full.getBounds());
        EXPECT_FALSE (page.getDrawnPicture().isValid());

        const auto crop = VTLandingPage::computeCrop ((float)c.width, (float)c.height, iw, ih, 1.22f);
        const auto d = crop.destination;
        // The crop's destination has fractions, so it is rounded to the whole pixels that the kept
        // copy and the reference drawing are measured by.
        const juce::Rectangle<int> target (juce::roundToInt (d.getX()), juce::roundToInt (d.getY()),
                                           juce::roundToInt (d.getWidth()), juce::roundToInt (d.getHeight()));
        // The canvas is in physical pixels: 900 x 600 at scale 2 needs 1800 x 1200. The transform
        // below lets the page go on painting in its own units.
        juce::Image painted (juce::Image::ARGB, juce::roundToInt ((float)c.width * c.scale),
                             juce::roundToInt ((float)c.height * c.scale), true);
        const auto paintScaled = [&]
        {
            juce::Graphics g (painted);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            page.paint (g); // the page alone: its labels would cover parts of the picture
        };
        // The paint does not decode: it returns with the page's colour where the picture goes, and the copy
        // arrives through the message loop.
        paintScaled();
        EXPECT_FALSE (page.getDrawnPicture().isValid());
        EXPECT_TRUE (page.isDecoding());
        // Samples a point 5 px inside the picture's left edge and halfway down, where the picture
        // will later appear.
        EXPECT_EQ (painted
                       .getPixelAt (juce::roundToInt ((float)(target.getX() + 5) * c.scale),
                                    juce::roundToInt ((float)(target.getCentreY()) * c.scale))
                       .getARGB(),
                   0xFF232426u);
        ASSERT_TRUE (whileDecoding ([&] { return page.getDrawnPicture().isValid(); }));
        EXPECT_FALSE (page.isDecoding());
        // The canvas still holds the plain page colour from the first paint, so it is painted
        // again before its pixels are compared.
        paintScaled();
        // Kept: only the part drawn, at the size drawn in physical pixels.
        ASSERT_TRUE (page.getDrawnPicture().isValid());
        EXPECT_EQ (page.getDrawnPicture().getWidth(), juce::roundToInt ((float)target.getWidth() * c.scale));
        EXPECT_EQ (page.getDrawnPicture().getHeight(), juce::roundToInt ((float)target.getHeight() * c.scale));

        // What is on the page matches the whole picture drawn straight into the same place.
        if (c.scale == 1.0f)
        {
            // The reference is drawn without a transform, so it can only be compared at scale 1.
            juce::Image reference (juce::Image::ARGB, c.width, c.height, true);
            {
                juce::Graphics g (reference);
                g.drawImage (full, target.getX(), target.getY(), target.getWidth(), target.getHeight(), crop.source.getX(),
                             crop.source.getY(), crop.source.getWidth(), crop.source.getHeight());
            }
            int worst = 0;
            // Samples a coarse grid instead of each pixel and starts 200 px below the picture's
            // top. The largest difference in any one channel counts, and 1 is allowed for
            // rounding.
            for (int y = target.getY() + 200; y < target.getBottom(); y += 37)
                for (int x = target.getX() + 3; x < target.getRight(); x += 41)
                {
                    const auto a = painted.getPixelAt (x, y), b = reference.getPixelAt (x, y);
                    worst = juce::jmax (worst, std::abs ((int)a.getRed() - (int)b.getRed()),
                                        std::abs ((int)a.getGreen() - (int)b.getGreen()),
                                        std::abs ((int)a.getBlue() - (int)b.getBlue()));
                }
            EXPECT_LE (worst, 1);
        }

        // A second paint keeps the same copy; a new size stretches it while the size keeps changing, and makes a
        // new one once the size has stood still; hiding lets it go.
        const auto first = page.getDrawnPicture();
        vt::test::paintComponent (page);
        // Comparing two juce::Image objects asks whether they share the same pixel data, so this
        // proves that no new copy was made. It is left out at scale 2, as paintComponent draws at
        // scale 1 and so wants another size than the copy has.
        if (c.scale == 1.0f)
        {
            EXPECT_EQ (page.getDrawnPicture(), first);
        }
        page.setSize (c.width / 2, c.height / 2);
        vt::test::paintComponent (page);
        EXPECT_EQ (page.getDrawnPicture(), first);
        const auto half = VTLandingPage::computeCrop ((float)(c.width / 2), (float)(c.height / 2), iw, ih, 1.22f);
        // The page is painted again on each pass, because painting is what asks for the copy: a
        // single paint right after the resize would only stretch the old one. The new width shows
        // that the fresh copy has arrived.
        EXPECT_TRUE (whileDecoding (
            [&]
            {
                vt::test::paintComponent (page);
                return page.getDrawnPicture().getWidth() == juce::roundToInt (half.destination.getWidth());
            }));
        page.setVisible (false);
        EXPECT_FALSE (page.getDrawnPicture().isValid());
        // Showing the page does not bring the picture back by itself. The next paint starts the
        // decoding.
        page.setVisible (true);
        EXPECT_FALSE (page.getDrawnPicture().isValid());
        vt::test::paintComponent (page);
        EXPECT_TRUE (whileDecoding ([&] { return page.getDrawnPicture().isValid(); }));

        // Hidden while its copy is being made: the late copy is not kept, and the page shown again gets one.
        page.setVisible (false);
        page.setVisible (true);
        vt::test::paintComponent (page);
        ASSERT_TRUE (page.isDecoding());
        page.setVisible (false);
        // Waits until the work has ended, since only then could a late copy have been stored by
        // mistake.
        ASSERT_TRUE (whileDecoding ([&] { return !page.isDecoding(); }));
        EXPECT_FALSE (page.getDrawnPicture().isValid());
    }
}

TEST_F (DropdownTabsLandingTest, StartBrowsingTellsListenersLastFirstAndTheOtherButtonsTellNobody)
{
    juce::StringArray log;
    LandingLog first (log, "first"), second (log, "second");

    VTSoundLibraryLandingPage library (nullptr);
    library.addListener (&first);
    library.addListener (&second);
    // The second registration of the same listener must not count, or "second" would be logged
    // twice. Calling buttonClicked directly needs no message loop, so the log can be read at once.
    library.addListener (&second);
    library.buttonClicked (&library.getStartBrowsingButton());
    EXPECT_EQ (log, juce::StringArray ({ "second", "first" }));
    library.removeListener (&second);

    log.clear();
    VTPluginsLandingPage plugins;
    plugins.addListener (&first);
    juce::StringArray opened;
    UrlOpener::setLauncher (
        [&] (const juce::StringArray& arguments)
        {
            // The launcher gets a list of arguments, and the address is the second of them.
            // Returning true reports the launch as done.
            opened.add (arguments[1]);
            return true;
        });
    plugins.buttonClicked (&plugins.getChangeLogButton());
    EXPECT_EQ (opened, juce::StringArray (VTPluginsLandingPage::changelogUrl));
    EXPECT_TRUE (log.isEmpty());
}

TEST_F (DropdownTabsLandingTest, CheckForUpdatesReachesTheUpdater)
{
    vt::test::DevService service;
    auto* updater = ApplicationUpdater::getInstance();
    updater->setDelegate (&VTRLUpdaterDelegate::sharedUpdaterDelegate());
    // The updater is a singleton, so its feed is pointed at the local service before the page can
    // start a check.
    updater->setFeedURL (ApplicationUpdater::feedURLForHost (service.baseUrl()));
    juce::StringArray told;
    // This callback holds a reference to a local list, so the updater has to be deleted before the
    // test returns, as it is at the end.
    updater->tellUser = [&] (const juce::String& title, const juce::String&) { told.add (title); };

    {
        VTPluginsLandingPage page;
        juce::StringArray log;
        LandingLog listener (log, "listener");
        page.addListener (&listener);
        page.buttonClicked (&page.getInstallButton());
        // Waits for both the message and the end of the check, so that no check is still running
        // when the page goes out of scope and the updater is deleted.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return told.size() == 1 && !updater->isChecking(); }, 10000));
        EXPECT_TRUE (log.isEmpty());
    }

    // A message alone could also come from a check that never got through. Finding the feed's path
    // among the service's requests proves that the button led to a real fetch.
    bool feedRead = false;
    for (const auto& request : service.recentRequests())
        feedRead = feedRead || request["path"].toString() == "/" + ApplicationUpdater::FEED_PATH;
    EXPECT_TRUE (feedRead);
    ApplicationUpdater::deleteInstance();
    // The feed's request made the shared connection state.
    CurlShare::deleteInstance();
}
