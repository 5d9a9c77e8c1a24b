/*
 * Draws the controls of the sound library and two kinds of pop-up menu. The menu classes share
 * drawMenuBackground and drawMenuItem and differ in what they pass in: the header bar's menu uses
 * fixed sizes and colours, the soft one multiplies its sizes by m_scale and takes most colours
 * from the current theme. Tick boxes go from drawToggleButton through drawTickBox to a check mark
 * that is drawn in code and shared through the image cache.
 */
#include "ui/lookandfeel/VTSoundLibLookAndFeel.h"

#include "app/VTAppColours.h"
#include "app/VTUIModel.h"
#include "ui/lookandfeel/VTFonts.h"

namespace
{
// Dereferences the theme without a test, so the model must have one before a soft menu is painted.
// Fetching it per paint lets a theme change take effect at the next one.
const UIModel::VTAppColourTheme& appTheme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

/** The rounded, shadowed body of a pop-up menu. */
void drawMenuBackground (juce::Graphics& g, int width, int height, float scale, juce::Colour fill)
{
    juce::Path shape;
    // The inset leaves room for the shadow inside the menu's own bounds: at scale 1, a menu of 100
    // by 80 gets a body of 96 by 76 at (2, 2).
    shape.addRoundedRectangle (2.0f * scale, 2.0f * scale, (float) width - 4.0f * scale, (float) height - 4.0f * scale,
                               10.0f * scale);
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x66), 2, {}).drawForPath (g, shape);
    g.setColour (fill);
    g.fillPath (shape);
}

/** A separator rule at the top of the item, or the item's text; no ticks, arrows, shortcuts or icons. */
void drawMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, float margin,
                   juce::Colour separatorColour, juce::Colour textColour, const juce::Font& font, int textX,
                   const juce::String& text)
{
    if (isSeparator)
    {
        const auto right = (float) area.getRight() - margin;
        // An item no wider than its two margins gets no rule. With a margin of 12, an item 200
        // wide from 0 has its rule from 12 to 188.
        if (right > margin)
        {
            g.setColour (separatorColour);
            g.fillRect (juce::Rectangle<float> (margin, (float) area.getY(), right - margin, 1.0f));
        }
        return;
    }

    g.setColour (textColour);
    g.setFont (font);
    g.drawText (text, juce::Rectangle<int> (textX, area.getY(), area.getWidth(), area.getHeight()),
                juce::Justification::centredLeft, true);
}
} // namespace

//==============================================================================
VTSoundLibLookAndFeel::~VTSoundLibLookAndFeel() = default;

// Returns the tick from the image cache and draws it on a miss. The cache may release an image
// that nothing else refers to, so the drawing can run again later.
juce::Image VTSoundLibLookAndFeel::getCheckMarkImage()
{
    constexpr juce::int64 hashCode = 0x56544368654B6D6BLL; // made once, then kept by the image cache
    auto image = juce::ImageCache::getFromHashCode (hashCode);
    if (image.isValid())
        return image;

    // The last argument clears the pixels to transparent, so the box shows through around the
    // tick.
    image = juce::Image (juce::Image::ARGB, 20, 16, true);
    {
        // The inner scope ends the drawing context before the image is cached and handed out.
        juce::Graphics g (image);
        juce::Path tick;
        tick.startNewSubPath (2.5f, 8.5f);
        tick.lineTo (7.5f, 13.5f);
        tick.lineTo (17.5f, 2.5f);
        g.setColour (juce::Colour (0xFF333333));
        g.strokePath (tick, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
    }
    juce::ImageCache::addImageToCache (image, hashCode);
    return image;
}

// Draws the tick box alone; the button's text isn't painted. The box is at most 15 high and
// shrinks with a lower button: 24 gives 15, 10 gives 10.
void VTSoundLibLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isMouseOverButton,
                                              bool isButtonDown)
{
    const auto side = juce::jmin (button.getHeight(), 15);
    drawTickBox (g, button, 0.0f, (float) ((button.getHeight() - side) / 2), (float) side, (float) side,
                 button.getToggleState(), button.isEnabled(), isMouseOverButton, isButtonDown);
}

// Of the button's states only ticked changes the picture; disabled and hovered boxes look like the
// others.
void VTSoundLibLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float, float, float w, float h, bool ticked,
                                         bool, bool, bool)
{
    // The order matters: this frame sits one pixel lower, and the fill that follows covers it
    // except for its bottom row, which remains as an edge below the box.
    g.setColour (VTAppColours::RadioTickBoxBorderDropColour);
    g.drawRect (juce::Rectangle<float> (0.0f, 1.0f, w, h), 1.0f);
    g.setColour (VTAppColours::RadioTickBoxBackgroundColour);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, h));
    g.setColour (VTAppColours::RadioTickBoxBorderColour);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), 1.0f);

    if (ticked)
    {
        // The 20 by 16 picture is squeezed into a square of 10, so the tick comes out narrower
        // than it was drawn.
        const auto mark = getCheckMarkImage().rescaled (10, 10, juce::Graphics::mediumResamplingQuality);
        // Images are drawn with the opacity of the current colour, so without this a translucent
        // border colour would fade the tick.
        g.setOpacity (1.0f);
        g.drawImageAt (mark, (int) ((w - 10.0f) / 2.0f), (int) ((h - 10.0f) / 2.0f));
    }
}

void VTSoundLibLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor&)
{
    g.fillAll (VTAppColours::TextEditorBackgroundColour);
}

// Draws just a top and a bottom line, with no sides and no different look for focus.
void VTSoundLibLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (width < 1)
        return;

    auto colour = editor.findColour (juce::TextEditor::outlineColourId);
    // A transparent outline colour selects the default, so it can't be used to hide the lines.
    if (colour.isTransparent())
        colour = VTAppColours::ChatButtonBorderColour;

    g.setColour (colour);
    g.fillRect (0, height - 1, width, 1);
    g.fillRect (0, 0, width, 1);
}

void VTSoundLibLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                          int buttonW, int buttonH, juce::ComboBox&)
{
    g.fillAll (VTAppColours::TabHeaderBackgroundColour);
    g.setColour (VTAppColours::TextEditorBackgroundColour);
    g.fillRect (0, 0, width, height);
    g.setColour (VTAppColours::TextEditorOutlineColour);
    g.drawRect (0, 0, width, height, 1);

    constexpr float arrowHeight = 6.6602535f;
    // The right end of the arrow's top edge; the tip points down, 5 to the left of it. A button
    // area at x 100 and 20 wide gives 114, so the arrow spans 104 to 114 with its tip at 109.
    const auto ax = (float) buttonX + 0.7f * (float) buttonW;
    const auto top = (float) buttonY + (float) buttonH / 2.0f - arrowHeight / 2.0f;
    juce::Path arrow;
    arrow.addTriangle (ax - 5.0f, top + arrowHeight, ax, top, ax - 10.0f, top);
    g.setColour (VTAppColours::ComboBoxTriangleColour);
    g.fillPath (arrow);
}

//==============================================================================
VTSoundLibHeaderBarLookAndFeel::~VTSoundLibHeaderBarLookAndFeel() = default;

void VTSoundLibHeaderBarLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    drawMenuBackground (g, width, height, 1.0f, juce::Colours::white);
}

void VTSoundLibHeaderBarLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                        bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                                        bool, const juce::String& text, const juce::String&,
                                                        const juce::Drawable*, const juce::Colour*)
{
    // Highlighted or ticked is tested first, so a ticked item keeps the highlight colour even when
    // inactive. This colour is the sole sign of a tick, as no mark is drawn.
    const auto textColour = isHighlighted || isTicked ? VTAppColours::DefaultHighlightColour
                            : isActive                ? VTAppColours::GlobalGrey
                                                      : VTAppColours::GlobalGrey.brighter (0.4f);
    drawMenuItem (g, area, isSeparator, 12.0f, VTAppColours::GlobalGrey.brighter (0.4f), textColour,
                  VTFonts::getInstance()->getLiberationSans().withHeight (14.0f), 12, text);
}

void VTSoundLibHeaderBarLookAndFeel::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY,
                                                      int imageW, int imageH, const juce::Colour& overlayColour,
                                                      float imageOpacity, juce::ImageButton& button)
{
    // Painted before the image is tested, so a button without a usable image still shows its on or
    // off state.
    g.fillAll (button.getToggleState() ? VTAppColours::ChatButtonSelectedBackgroundColour
                                       : VTAppColours::ChatButtonBackgroundColour);

    // The size tests also protect the divisions below from zero.
    if (image == nullptr || ! image->isValid() || image->getWidth() == 0 || image->getHeight() == 0)
        return;

    // Scaling comes before the move, so the offset isn't scaled: a 32-pixel image shown 16 wide at
    // x 4 is halved and then moved by 4, where the reverse order would move it by 2.
    const auto transform = juce::AffineTransform::scale ((float) imageW / (float) image->getWidth(),
                                                         (float) imageH / (float) image->getHeight())
                               .translated ((float) imageX, (float) imageY);
    // An opaque overlay would hide the image, so the image is skipped; a translucent one is laid
    // over it.
    if (! overlayColour.isOpaque())
    {
        g.setOpacity (imageOpacity);
        g.drawImageTransformed (*image, transform, false);
    }

    if (! overlayColour.isTransparent())
    {
        g.setColour (overlayColour);
        // With the last argument true, the image's alpha serves as a mask for the overlay colour,
        // so the tint keeps the image's shape.
        g.drawImageTransformed (*image, transform, true);
    }
}

//==============================================================================
VTSoftPopupMenuLookAndFeel::~VTSoftPopupMenuLookAndFeel() = default;

void VTSoftPopupMenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    drawMenuBackground (g, width, height, m_scale, appTheme().getPopupMenuBackgroundColour());
}

void VTSoftPopupMenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                    bool isActive, bool isHighlighted, bool isTicked, bool,
                                                    const juce::String& text, const juce::String&, const juce::Drawable*,
                                                    const juce::Colour*)
{
    const auto& theme = appTheme();
    const auto off = theme.getCallOutBoxFontColourOff();
    // Same precedence as in the header bar's menu: highlighted or ticked wins over inactive, and
    // an inactive item gets a darker form of the normal colour.
    const auto textColour = isHighlighted || isTicked ? m_textColourOn : isActive ? off : off.darker (0.4f);
    const auto margin = 12.0f * m_scale;
    // The rule keeps the fractional margin while the text starts at a whole pixel: a scale of 1.1
    // gives 13.2 and 13.
    drawMenuItem (g, area, isSeparator, margin, theme.getLineSeparatorColour(), textColour, getPopupMenuFont(), (int) margin,
                  text);
}

// The item's text is drawn in this font, so its height follows m_scale: 15.5 at scale 1, 31 at
// scale 2.
juce::Font VTSoftPopupMenuLookAndFeel::getPopupMenuFont()
{
    return VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (15.5f * m_scale);
}
