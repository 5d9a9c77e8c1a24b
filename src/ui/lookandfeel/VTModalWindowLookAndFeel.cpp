/*
 * Supplies a dialog window's close button and a separate look for vertical scroll bars. The window
 * asks createDocumentWindowButton for its buttons, then passes the one it received back to
 * positionDocumentWindowButtons at layout. Both steps read m_scale, but the glyph's height is
 * fixed at creation while the square is measured anew at layout, so set the scale before the
 * window makes its buttons.
 */
#include "ui/lookandfeel/VTModalWindowLookAndFeel.h"

#include "ui/widgets/VTIconWithTextButton.h"

namespace
{
constexpr auto closeGlyph = (VTIcomoonIcons::ICON) 0xE90F;
}

VTModalWindowLookAndFeel::VTModalWindowLookAndFeel() = default;
VTModalWindowLookAndFeel::~VTModalWindowLookAndFeel() = default;

juce::Button* VTModalWindowLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // Null tells the window to do without that button.
    if (buttonType != juce::DocumentWindow::closeButton)
        return nullptr;

    // The caller takes ownership of the new button.
    auto* button = new VTIconWithTextButton ("closeButton", closeGlyph, 19.0f * m_scale, {}, VTIconWithTextLookAndFeel::ICON_ONLY);
    button->setColour (juce::TextButton::textColourOffId, m_closeButtonColourOff);
    button->setColour (juce::TextButton::textColourOnId, m_closeButtonColourOn);
    return button;
}

void VTModalWindowLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                                              int titleBarW, int titleBarH, juce::Button*, juce::Button*,
                                                              juce::Button* closeButton, bool)
{
    if (closeButton == nullptr)
        return;

    const auto size = (int) (20.0f * m_scale);
    // Leaves a gap one button wide at the right: at scale 1 a bar 400 wide from 0 puts the button
    // at 360 to 380.
    const auto x = titleBarX + titleBarW - 2 * size;
    // Centred in the bar, but not higher than one button size: a bar 80 high from 0 gives 30, one
    // 40 high gives 20 instead of 10.
    const auto y = juce::jmax (size, titleBarY + (titleBarH - size) / 2);
    closeButton->setBounds (x, y, size, size);
}

VTWhiteModalScrollbarLookAndFeel::~VTWhiteModalScrollbarLookAndFeel() = default;

void VTWhiteModalScrollbarLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width,
                                                      int height, bool isScrollbarVertical, int thumbStartPosition,
                                                      int thumbSize, bool isMouseOver, bool isMouseDown)
{
    if (! isScrollbarVertical || thumbSize == 0)
        return;

    auto thumb = scrollbar.findColour (juce::ScrollBar::thumbColourId, true);
    const auto track = scrollbar.findColour (juce::ScrollBar::trackColourId, true);
    const auto background = scrollbar.findColour (juce::ScrollBar::backgroundColourId, true);

    // Doubles the thumb's opacity, capped so that the cast to eight bits can't wrap: alpha 100
    // becomes 200, alpha 200 becomes 255.
    if (isMouseOver || isMouseDown)
        thumb = thumb.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (thumb.getAlpha() * 2.0f)));

    const auto h = (float) height;
    juce::Path trackShape;
    trackShape.addRoundedRectangle ((float) x, (float) y + 0.05f * h, (float) width, h - 0.1f * h, 5.0f);
    g.setColour (track);
    g.fillPath (trackShape);
    g.setColour (background);
    g.strokePath (trackShape, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (thumb);
    // Shifted and shortened by the track's own end gaps, so a full-length thumb covers the track
    // exactly: with a height of 200, a thumb from 0 to 100 is drawn from 10 to 90.
    g.fillRoundedRectangle ((float) x, (float) thumbStartPosition + 0.05f * h, (float) width, (float) thumbSize - 0.1f * h, 5.0f);
}
