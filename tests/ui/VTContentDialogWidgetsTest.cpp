// The tag field's dress in the content dialogs: its frame with square bottom corners while the list is open,
// its translucent outline, the drop-down arrow, and the presses that make the field tidy its chips.
#include "ui/dialogs/VTContentDialogWidgets.h"
#include "ui/support/ContentDialogsSupport.h"
#include "ui/support/DrawingTest.h"

using namespace vt::test;

namespace
{
struct VTContentDialogWidgetsTest : DrawingTest
{
};

// Renders the whole field, children included, at scale 1, so a pixel position in the image is the
// same position in the field. No window is needed.
juce::Image paintField (VTTagsTextEditor& editor)
{
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}
} // namespace

TEST_F (VTContentDialogWidgetsTest, TheFrameHasSquareBottomCornersOnlyWhileTheListIsOpen)
{
    for (const bool open : { false, true })
    {
        const auto path = MyTagsTextEditLookAndFeel::getFramePath (200, 38, open);
        // The path sits half a pixel inside the 200 x 38 field, which leaves 199 x 37 from (0.5,
        // 0.5).
        EXPECT_EQ (path.getBounds(), juce::Rectangle<float> (0.5f, 0.5f, 199.0f, 37.0f));
        // Each probe lies 0.3 px in from both edges of its corner, such as 37.5 - 0.3 = 37.2 at
        // the bottom. A square corner contains that point and a rounded one cuts it off.
        EXPECT_FALSE (path.contains (0.8f, 0.8f)) << "the top corners are always round";
        EXPECT_FALSE (path.contains (199.2f, 0.8f));
        EXPECT_EQ (path.contains (0.8f, 37.2f), open) << "bottom left, list open: " << open;
        EXPECT_EQ (path.contains (199.2f, 37.2f), open) << "bottom right, list open: " << open;
    }

    // Painted: the field's fill reaches the bottom corner pixel only while the list is shown.
    VTTagsTextEditor editor ("tagsDropdownList", "Add your tags", ",");
    VTContentDialogs::installTagsEditor (editor, nullptr);
    editor.setBounds (0, 0, 200, 38);
    for (const bool open : { false, true })
    {
        editor.setAutocompletionListVisible (open);
        const auto image = paintField (editor);
        // Row 36 is read twice: near the left edge, where rounding takes the fill away, and at
        // mid-width, where the fill is present in both states.
        const auto corner = image.getPixelAt (1, 36);
        const auto middle = image.getPixelAt (100, 36);
        // The alpha is forced to 255 so that only red, green and blue are compared with the
        // background colour.
        EXPECT_EQ (middle.withAlpha ((juce::uint8)255), VTContentDialogs::getTextEditorBackgroundColour());
        EXPECT_EQ (corner.getAlpha() > 200, open) << "list open: " << open;
    }
}

TEST_F (VTContentDialogWidgetsTest, TheOutlineIsTranslucentAndLighterWhenTheFieldOrAParentIsDisabled)
{
    const auto base = juce::Colour (0xFF383B48);
    // Alpha 0xCC is 204 of 255, so a fifth of what lies behind shows through. The disabled colour
    // below keeps this alpha and changes only the other channels.
    EXPECT_EQ (MyTagsTextEditLookAndFeel::getOutlineColour (true), base.withAlpha ((juce::uint8)0xCC));
    // 255 - (255 - c) / 1.4, truncated: 0x38 -> 0x70, 0x3B -> 0x73, 0x48 -> 0x7C.
    EXPECT_EQ (MyTagsTextEditLookAndFeel::getOutlineColour (false), juce::Colour (0xCC70737C));

    struct Case
    {
        const char* what;
        bool fieldEnabled, parentEnabled, lighter;
    };
    // In the last row the field's own flag stays true: a JUCE component counts as enabled only if
    // its parents are too, so the outline has to follow that combined state.
    const Case cases[] = {
        { "enabled", true, true, false },
        { "field disabled", false, true, true },
        { "parent disabled", true, false, true },
    };
    for (const auto& c : cases)
    {
        juce::Component parent;
        VTTagsTextEditor editor ("tagsDropdownList", {}, ",");
        VTContentDialogs::installTagsEditor (editor, nullptr);
        parent.addAndMakeVisible (editor);
        parent.setBounds (0, 0, 200, 38);
        editor.setBounds (0, 0, 200, 38);
        editor.setEnabled (c.fieldEnabled);
        parent.setEnabled (c.parentEnabled);
        const auto image = paintField (editor);
        // The outline's top edge, away from the corners, over the field's fill.
        const auto pixel = image.getPixelAt (100, 0);
        const auto brighter = MyTagsTextEditLookAndFeel::getOutlineColour (false);
        // The limit 0x50 lies between the red of the two outlines, 0x38 enabled and 0x70 disabled.
        // The painted pixel is a blend with what is behind it, so it is sorted by a limit and not
        // compared exactly.
        const bool looksLighter = pixel.getRed() > 0x50;
        EXPECT_EQ (looksLighter, c.lighter) << c.what << ": " << pixel.toDisplayString (true);
        if (c.lighter)
        {
            EXPECT_NEAR (pixel.getRed(), brighter.getRed(), 40) << c.what;
        }
    }
}

TEST_F (VTContentDialogWidgetsTest, TheArrowFollowsTheToggleAndBrightensUnderTheMouse)
{
    EXPECT_EQ (MyComboBoxButtonLookAndFeel::getArrowGlyph (false), 0xE98A);
    EXPECT_EQ (MyComboBoxButtonLookAndFeel::getArrowGlyph (true), 0xE98D);
    EXPECT_EQ (MyComboBoxButtonLookAndFeel::getArrowColour (true), juce::Colours::white);
    EXPECT_EQ (MyComboBoxButtonLookAndFeel::getArrowColour (false), juce::Colour (0xFFB6B6B6));

    // Painted: the up and the down glyph differ, and the hovered arrow is brighter.
    MyComboBoxButtonLookAndFeel look;
    juce::TextButton button ("tagsDropdownToggleButton");
    button.setBounds (0, 0, 30, 30);
    // Calls the look's two drawing methods directly, with the hover state passed as an argument,
    // so no real mouse or window is involved. The image starts fully transparent, and any pixel
    // with alpha was therefore drawn here.
    const auto paintArrow = [&] (bool on, bool over)
    {
        button.setToggleState (on, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, 30, 30, true);
        juce::Graphics g (image);
        look.drawButtonBackground (g, button, juce::Colours::red, over, false);
        look.drawButtonText (g, button, over, false);
        return image;
    };
    // Measures coverage, not colour: it returns the highest alpha and the number of pixels whose
    // alpha is above 0.
    const auto brightest = [] (const juce::Image& image)
    {
        int best = 0, count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                best = juce::jmax (best, (int)p.getAlpha());
                count += p.getAlpha() > 0 ? 1 : 0;
            }
        return std::make_pair (best, count);
    };
    const auto down = paintArrow (false, false), up = paintArrow (true, false), hovered = paintArrow (false, true);
    EXPECT_GT (brightest (down).second, 0) << "a glyph is drawn";
    bool differ = false;
    // Both loop conditions test the flag, so the search stops at the first difference. Without
    // that, a later equal pixel would set it back to false.
    for (int y = 0; y < 30 && !differ; ++y)
        for (int x = 0; x < 30 && !differ; ++x)
            differ = down.getPixelAt (x, y) != up.getPixelAt (x, y);
    EXPECT_TRUE (differ) << "the open list shows the other glyph";
    // The small margin lets equal brightness pass, as when the glyph leaves this pixel untouched
    // in both images. The search for white below is the stricter check.
    EXPECT_GT (hovered.getPixelAt (15, 15).getBrightness() + 0.001f, down.getPixelAt (15, 15).getBrightness());
    bool hoveredWhite = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            hoveredWhite = hoveredWhite || hovered.getPixelAt (x, y) == juce::Colours::white;
    EXPECT_TRUE (hoveredWhite);
}

TEST_F (VTContentDialogWidgetsTest, PressesOutsideTheFieldsOwnPartsMakeItRebuildItsChips)
{
    struct Case
    {
        const char* name;
        bool updates;
    };
    // The first four names are the field's parts. The others include an empty name and one that
    // merely resembles a part's, and both count as outside.
    const Case cases[] = {
        { "tagsComponent", false },
        { "tagsTextEditor", false },
        { "tagsDropdownToggleButton", false },
        { "deleteTagButton", false },
        { "headerLabel", true },
        { "createButton", true },
        { "", true },
        { "containerViewport", true },
        { "TagsLike", true },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (HideListBoxMouseListener::isEditorPart (c.name), !c.updates) << c.name;

        VTTagsTextEditor editor ("tagsDropdownList", {}, ",");
        editor.setBounds (0, 0, 264, 38);
        // Text set without a change message stays plain text, which the assertion below confirms.
        // Its two names, each closed by the separator, become two chips once a press makes the
        // field tidy up.
        editor.getTextEditor().setText ("Drums,Bass,", false);
        ASSERT_EQ (editor.getTagsComponent().getNumTags(), 0);
        HideListBoxMouseListener listener (editor);
        // A bare component that belongs to no field: its name alone decides the outcome.
        juce::Component origin (c.name);
        pressOn (listener, origin);
        EXPECT_EQ (editor.getTagsComponent().getNumTags(), c.updates ? 2 : 0) << c.name;
    }

    // The field's own named parts, pressed for real names.
    VTTagsTextEditor editor ("tagsDropdownList", {}, ",");
    editor.setBounds (0, 0, 264, 38);
    HideListBoxMouseListener listener (editor);
    // The table above uses literal names; this loop uses the real widgets, so renaming one of them
    // without updating the listener fails here. The list's type is spelled out because the three
    // pointers differ in type.
    for (auto* part : std::initializer_list<juce::Component*> { &editor.getTextEditor(), &editor.getDropdownButton(),
                                                                &editor.getTagsComponent() })
    {
        editor.getTextEditor().setText ("Keys,", false);
        pressOn (listener, *part);
        EXPECT_EQ (editor.getTagsComponent().getNumTags(), 0) << part->getName();
    }
    // Relies on the loop's last round: its text "Keys," is still waiting, and this press turns it
    // into one chip.
    pressOn (listener, editor.getContainerViewport());
    EXPECT_EQ (editor.getTagsComponent().getNumTags(), 1) << "the viewport is not one of the parts";
}

TEST (VTContentDialogBackground, IsDecodedOnceAndKeptWhenTheImageCacheLetsGoOfUnusedPictures)
{
    // Told when the background's pixels are freed.
    struct Freed : juce::ImagePixelData::Listener
    {
        bool freed = false;
        void imageDataChanged (juce::ImagePixelData*) override { }
        void imageDataBeingDeleted (juce::ImagePixelData*) override { freed = true; }
    } freed;

    // A plain pointer on purpose: a juce::Image kept here would hold a reference, and the pixels
    // would then survive whatever the dialogs' code did.
    juce::ImagePixelData* pixels = nullptr;
    {
        const auto background = VTContentDialogs::getBackgroundImage();
        ASSERT_TRUE (background.isValid());
        pixels = background.getPixelData();
        pixels->listeners.add (&freed);
    }

    // No dialog holds it now: the cache lets go of every picture no one else holds, as it does after a few seconds.
    juce::ImageCache::releaseUnusedImages();

    // Must stop the test on failure, since the pointer would dangle in the lines below. Because
    // the pixels were never freed, an equal address next means the same picture, not a new one at
    // a reused address.
    ASSERT_FALSE (freed.freed);
    EXPECT_EQ (VTContentDialogs::getBackgroundImage().getPixelData(), pixels);
    // The pixels outlive this test while the listener is a local, so it has to be taken off before
    // it goes out of scope.
    pixels->listeners.remove (&freed);
}
