/*
 * Paints and measures the stock widgets and builds the alert windows. The paint methods keep
 * nothing between calls: each works out its shapes from the size and flags it is given. Two
 * helpers are shared: theme() hands out the current theme, and font() the text font that the menu,
 * table header and combo box fonts derive from. The two static hooks serve all instances and feed
 * createAlertWindow, so they have to be set before an alert without a parent can find one.
 */
#include "ui/lookandfeel/AppLookAndFeel.h"

#include "app/VTAppColours.h"
#include "app/VTUIModel.h"
#include "core/SystemFontList.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/widgets/VTAlertWindow.h"

std::function<juce::Component*()> AppLookAndFeel::findAlertParent;
std::function<void()> AppLookAndFeel::showAlertParent;

namespace
{
// Looks the theme up anew on each call, so the result is not for keeping. A theme must be set by
// the time anything here paints with it.
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}
} // namespace

AppLookAndFeel::AppLookAndFeel() = default;

AppLookAndFeel::~AppLookAndFeel() = default;

juce::Font AppLookAndFeel::font()
{
    return VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (16.5f);
}

juce::Typeface::Ptr AppLookAndFeel::getTypefaceForFont (const juce::Font& f)
{
    SystemFontList::waitUntilMade();
    return OneLineLabels::With<juce::LookAndFeel_V3>::getTypefaceForFont (f);
}

void AppLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                           bool isMouseOverButton, bool isButtonDown)
{
    // The colour passed in just chooses between two: the main colour stays, and any other gives
    // the standard one.
    auto base = backgroundColour == VTAppColours::ButtonMainBackgroundColour ? VTAppColours::ButtonMainBackgroundColour
                                                                             : VTAppColours::ButtonStdBackgroundColour;
    if (isButtonDown)
        base = base.darker (0.2f);
    else if (isMouseOverButton)
        base = base.brighter (0.4f);

    // One less than the size, to go with the 0.5 offset below: on a 100 wide button the one pixel
    // stroke is centred on 0.5 and 99.5 and fills whole pixels.
    const float w = (float) button.getWidth() - 1.0f;
    const float h = (float) button.getHeight() - 1.0f;

    // A button one pixel high gives h = 0, which would be the divisor of s further down.
    if (w <= 0.0f || h <= 0.0f)
        return;

    juce::Path outline;
    // A corner is round when neither of the sides it joins is connected: a button connected on its
    // right gets two square right corners and meets its neighbour flush.
    outline.addRoundedRectangle (0.5f, 0.5f, w, h, 4.0f, 4.0f,
                                 !(button.isConnectedOnLeft() || button.isConnectedOnTop()),
                                 !(button.isConnectedOnRight() || button.isConnectedOnTop()),
                                 !(button.isConnectedOnLeft() || button.isConnectedOnBottom()),
                                 !(button.isConnectedOnRight() || button.isConnectedOnBottom()));

    g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.1f), 0.0f, base.darker (0.1f), h));
    g.fillPath (outline);

    // The highlight fades with the square of the brightest channel: an opaque base at 1.0 gives
    // alpha 0.4, one at 0.5 gives 0.1.
    const float brightness = juce::jmax (base.getFloatRed(), base.getFloatGreen(), base.getFloatBlue());
    // Squeezes and lowers the outline so that the highlight shows inside the dark one drawn after
    // it. For h = 29, s is about 0.945: the top goes from 0.5 to about 1.4 and the bottom from
    // 29.5 to about 28.8.
    const float s = (h - 1.6f) / h;
    g.setColour (juce::Colours::white.withAlpha (base.getFloatAlpha() * 0.4f * brightness * brightness));
    g.strokePath (outline, juce::PathStrokeType (1.0f), juce::AffineTransform::scale (1.0f, s).translated (0.0f, s));

    g.setColour (base.darker (0.4f));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

void AppLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()).boldened());
    g.setColour (VTAppColours::ButtonTextColour);
    g.drawFittedText (button.getButtonText(), 4, 4, button.getWidth() - 8, button.getHeight() - 8, juce::Justification::centred, 1);
}

void AppLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isMouseOverButton, bool isButtonDown)
{
    // Height 16 gives a font height of 12 and a tick size of 13.2; from height 20 on, they stay at
    // 15 and 16.5.
    const float fontSize = juce::jmin (15.0f, (float) button.getHeight() * 0.75f);
    const float tickWidth = fontSize * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), isMouseOverButton, isButtonDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (fontSize);

    // This must follow setColour, since setting a colour replaces the opacity.
    if (!button.isEnabled())
        g.setOpacity (0.5f);

    const int textX = (int) tickWidth + 5;
    g.drawFittedText (button.getButtonText(), textX, 0, juce::jmax (0, button.getWidth() - textX - 2), button.getHeight(),
                      juce::Justification::centredLeft, 10);
}

void AppLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float, float, float, float h, bool ticked, bool, bool, bool)
{
    // The same circle goes first, one pixel lower; the box then covers all but its lower edge,
    // which is left as a shadow.
    g.setColour (VTAppColours::RadioTickBoxBorderDropColour);
    g.drawEllipse (1.0f, 2.0f, h, h, 1.0f);
    g.setColour (VTAppColours::RadioTickBoxBackgroundColour);
    g.fillEllipse (1.0f, 1.0f, h, h);
    g.setColour (VTAppColours::RadioTickBoxBorderColour);
    g.drawEllipse (1.0f, 1.0f, h, h, 1.0f);

    if (ticked)
    {
        const float d = h * 2.0f / 3.0f;
        const float o = (h - d) / 2.0f + 2.0f;
        g.setColour (VTAppColours::RadioTickBoxTickedBackgroundColour);
        g.fillEllipse (o, o, d, d);
    }
}

juce::AlertWindow* AppLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                      const juce::String& button1, const juce::String& button2,
                                                      const juce::String& button3, juce::MessageBoxIconType, int numButtons,
                                                      juce::Component* associatedComponent)
{
    auto* parent = associatedComponent;
    // Noted before the search below, so it stays false when a parent is found there, and the
    // window can tell the two cases apart.
    const bool callerGaveParent = parent != nullptr;

    if (parent == nullptr && findAlertParent != nullptr)
    {
        parent = findAlertParent();
        // Posted, so the hook runs from the message loop after this method has returned.
        if (parent != nullptr && showAlertParent != nullptr)
            juce::MessageManager::callAsync (showAlertParent);
    }

    // The window takes its host, its title, its colours and its look-and-feel itself.
    auto* alert = new VTAlertWindow (title, message, parent, callerGaveParent);

    const juce::String texts[] = { button1, button2, button3 };

    for (int i = 0; i < numButtons && i < 3; ++i)
    {
        auto text = texts[i];
        auto colour = juce::Colours::white;

        // A leading underscore is a marker: it is cut off and the button stays white, so "_OK"
        // shows as "OK" without the highlight colour. "Yes" and "OK" must match in case; "Ignore"
        // need not.
        if (text.startsWith ("_"))
            text = text.substring (1);
        else if (text == "Yes" || text == "OK")
            colour = VTAppColours::DefaultHighlightColour;
        else if (text.equalsIgnoreCase ("Ignore"))
            colour = VTAppColours::MediaFileContextMenuTextColour;

        // The last button returns 0 and the others their position counted from 1: one button gives
        // 0, two give 1 and 0, three give 1, 2 and 0.
        alert->addButton (text, i == numButtons - 1 ? 0 : i + 1);

        if (auto* button = alert->getLastButton())
        {
            const auto textColour = colour == juce::Colours::white ? juce::Colours::black : juce::Colours::white;
            button->setColour (juce::TextButton::buttonColourId, colour);
            button->setColour (juce::TextButton::textColourOffId, textColour);
            button->setColour (juce::TextButton::textColourOnId, textColour);
        }
    }

    // The window was made with new, and ownership passes to the caller.
    return alert;
}

void AppLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                                      const juce::String& textToShow)
{
    g.fillAll (bar.findColour (juce::ProgressBar::backgroundColourId));
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);
    g.setColour (foreground);
    g.setFont (14.0f);

    // For width 240 at progress 0.5, textX is 87 and the track 200 long, so a 30 wide figure ends
    // at 117 and the fill at 105.
    int textX = (int) ((width - 35) * progress - 15), textY = 12, trackLength = width - 40;
    // At this width the figure stands still, with its right edge at 71. The track, 36 long from x
    // = 5, stops at 41, where a 30 wide figure begins.
    if (width == 71)
    {
        textX = width - 30;
        textY = 0;
        trackLength = width - 35;
    }
    // The figure follows the fill; it stays whole and inside the bar at either end ("0%" and "100%").
    const int textWidth = juce::jmax (30, (int) std::ceil (g.getCurrentFont().getStringWidthFloat (textToShow)));
    // The inner jmax keeps the upper limit from falling below the lower one in a bar narrower than
    // its text. At progress 0, textX + 30 is 15 and is lifted to 30, so the text starts at 0.
    const int textRight = juce::jlimit (textWidth, juce::jmax (textWidth, width), textX + 30);
    g.drawText (textToShow, textRight - textWidth, textY, textWidth, height, juce::Justification::centredRight, true);

    const int y = (height - 5) / 2;
    juce::Path track;
    track.addRoundedRectangle (5.0f, (float) y, (float) trackLength, 5.0f, 2.0f);
    // The clip rounds the ends of the square fill below. It comes after the text, which it would
    // otherwise cut away.
    g.reduceClipRegion (track);
    g.setColour (theme().getSliderTrackBackgroundColour());
    g.fillPath (track);

    // A value outside 0 to 1, JUCE's sign for progress of unknown length, leaves the track empty.
    if (progress >= 0.0 && progress <= 1.0)
    {
        g.setColour (foreground);
        g.fillRect (5, y, (int) (trackLength * progress), 5);
    }
}

void AppLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.fillAll (VTAppColours::TabContentBackground);
    g.setColour (VTAppColours::TextEditorBackgroundColour);
    g.fillRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 4.0f);
}

void AppLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    auto colour = VTAppColours::TextEditorOutlineColour;
    // Disabled wins over focus, and a focused read-only editor keeps the plain outline.
    if (!editor.isEnabled())
        colour = colour.brighter (0.4f);
    else if (editor.hasKeyboardFocus (true) && !editor.isReadOnly())
        colour = colour.darker (0.4f);

    g.setColour (colour);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 4.0f, 1.0f);
}

void AppLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (VTAppColours::PopupMenuBackgroundColour);
    g.fillRoundedRectangle (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f, 7.0f);
    g.setColour (juce::Colour (0x5FFFFFFF));
    g.drawRoundedRectangle (0.0f, 0.0f, (float) width - 1.0f, (float) height - 1.0f, 7.0f, 1.0f);
}

void AppLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                        bool isHighlighted, bool isTicked, bool, const juce::String& text, const juce::String&,
                                        const juce::Drawable* icon, const juce::Colour*)
{
    if (isSeparator)
    {
        if (area.getRight() - 2 >= 2)
        {
            g.setColour (theme().getLineSeparatorColour());
            g.fillRect (1, 0, area.getRight() - 2 - 1, 1);
        }
        return;
    }

    auto colour = isHighlighted ? theme().getPopupMenuItemFontColourOn() : theme().getPopupMenuItemFontColourOff();
    if (!isActive)
        colour = colour.withAlpha ((juce::uint8) 0x80);

    int inset = 15;
    // An icon that is not a DrawablePath is left out, and the text keeps the narrow inset. The
    // icon is const, so a copy takes on the text's colour.
    if (auto* path = dynamic_cast<const juce::DrawablePath*> (icon))
    {
        std::unique_ptr<juce::Drawable> copy (path->createCopy());
        if (auto* coloured = dynamic_cast<juce::DrawablePath*> (copy.get()))
            coloured->setFill (colour);
        // drawAt places the drawable's origin, so the centre of its bounds is subtracted to put
        // its middle at x = 25: a centre of (8, 8) in a 28 high item draws at (17, 6).
        const auto bounds = copy->getDrawableBounds();
        copy->drawAt (g, 25.0f - bounds.getCentreX(), area.getHeight() / 2.0f - bounds.getCentreY(), 1.0f);
        inset = 47;
    }
    // With the jmax below, this keeps the text box inside a narrow item: width 100 leaves 70 for
    // the text, or 38 beside an icon, and width 20 leaves 0.
    inset = juce::jmin (inset, area.getWidth());

    g.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (16.5f));
    g.setColour (colour);
    g.drawText (text, area.getX() + inset, area.getY(), juce::jmax (0, area.getWidth() - inset - 15), area.getHeight(),
                juce::Justification::centredLeft, false);

    if (isTicked)
    {
        // The tick fits between x = 2 and 13, left of the text, which starts 15 or 47 in.
        const float ascent = font().getAscent();
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit ({ 2.0f, (area.getHeight() - ascent) / 2.0f, 11.0f, ascent }, true));
    }
}

juce::Font AppLookAndFeel::getPopupMenuFont()
{
    return font().withHeight (12.0f);
}

void AppLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const auto background = findColour (juce::PopupMenu::backgroundColourId);
    // Solid on the outer half and clear at the edge next to the items, so that they fade out under
    // the arrow.
    g.setGradientFill (juce::ColourGradient::vertical (background, (float) height * 0.5f, background.withAlpha (0.0f),
                                                       isScrollUpArrow ? (float) height : 0.0f));
    g.fillRect (1, 1, width - 2, height - 2);

    const float hw = (float) height * 0.3f, x = (float) width / 2.0f;
    // At height 20, an up arrow has its base at 12 and its tip at 6, a down arrow the reverse.
    const float base = (isScrollUpArrow ? 0.6f : 0.3f) * (float) height;
    const float tip = (isScrollUpArrow ? 0.3f : 0.6f) * (float) height;
    juce::Path arrow;
    arrow.addTriangle (x - hw, base, x + hw, base, x, tip);
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x80));
    g.fillPath (arrow);
}

void AppLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 1;
        return;
    }

    auto font = getPopupMenuFont();
    // A standard height can shrink the font but not enlarge it: 13 brings the 12 high font down to
    // 10, and 0 or less leaves it alone.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);

    // The 12 high font gives the minimum of 28, and a text 60 wide then gives 60 + 56 + 22 = 138.
    idealHeight = font.getHeight() >= 28.0f ? (int) (font.getHeight() * 1.5f) : 28;
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + idealHeight * 2 + 22;
}

int AppLookAndFeel::getMenuWindowFlags()
{
    return juce::ComponentPeer::windowHasDropShadow | juce::ComponentPeer::windowIsTemporary;
}

void AppLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                                   int buttonW, int buttonH, juce::ComboBox& box)
{
    g.fillAll (VTAppColours::TabContentBackground);

    juce::Path outline;
    // The last two flags are the bottom corners, which go square while the button is down.
    outline.addRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 4.0f, 4.0f, true, true,
                                 !isButtonDown, !isButtonDown);
    g.setColour (VTAppColours::TextEditorBackgroundColour);
    g.fillPath (outline);

    auto colour = VTAppColours::TextEditorOutlineColour;
    if (!box.isEnabled())
        colour = colour.brighter (0.4f);
    else if (box.hasKeyboardFocus (true))
        colour = colour.darker (0.4f);
    g.setColour (colour);
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    const float x0 = (float) buttonX - 3.0f;
    juce::Path arrow;
    // Points down: for a 20 by 20 button at (80, 0), x0 is 77 and the corners are (87, 12), (91,
    // 8) and (83, 8).
    arrow.addTriangle (x0 + buttonW * 0.5f, buttonY + buttonH * 0.6f, x0 + buttonW * 0.7f, buttonY + buttonH * 0.4f,
                       x0 + buttonW * 0.3f, buttonY + buttonH * 0.4f);
    g.setColour (VTAppColours::ComboBoxTriangleColour);
    g.fillPath (arrow);
}

void AppLookAndFeel::drawStretchableLayoutResizerBar (juce::Graphics& g, int, int, bool, bool, bool)
{
    g.fillAll (juce::Colour (0xFF5F5F5F));
}

void AppLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent&)
{
    g.fillAll (VTAppColours::NewProjectTabContentColour);
}

void AppLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&, const juce::String& columnName, int,
                                            int width, int height, bool, bool, int)
{
    g.setFont (font().boldened());
    g.drawFittedText (columnName, 0, 0, width, height, juce::Justification::centredLeft, 1);
}

void AppLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                               juce::Image& cachedImage)
{
    // The image belongs to the caller and comes back with each paint, so the blurred shadow is
    // made once. It stays until the caller clears the image, which a new size or path requires.
    if (cachedImage.isNull())
    {
        cachedImage = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics shadowGraphics (cachedImage);
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0xB2), 8, { 0, 2 }).drawForPath (shadowGraphics, path);
    }

    g.drawImageAt (cachedImage, 0, 0);
    g.setColour (juce::Colours::white);
    g.fillPath (path);
    g.setColour (juce::Colour (0xFFAFAFAF));
    g.strokePath (path, juce::PathStrokeType (1.0f));
}
