/*
 * Implements three button kinds, each painted by a private look-and-feel object that the button
 * creates and owns. JUCE calls the drawing methods with the mouse state, and they read colours
 * from the button at paint time, so an owner restyles a button through setColour. The rounded
 * button also keeps its shadow, outline, corner and scale settings inside its look-and-feel, where
 * the setters write them and then repaint. Every constructor attaches the look-and-feel and every
 * destructor detaches it, because the button holds a plain pointer to an object that is destroyed
 * before its base class.
 */
#include "ui/widgets/VTRoundedButton.h"

#include "app/VTAppColours.h"
#include "app/VTUIModel.h"
#include "ui/lookandfeel/VTFonts.h"

namespace
{
const UIModel::VTAppColourTheme& appTheme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

// The shadow is drawn on its own, without the shape, so callers draw it first and then paint the
// shape over it.
void drawShadowFor (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset)
{
    juce::DropShadow (colour, radius, offset).drawForPath (g, path);
}
} // namespace

//==============================================================================
class VTRoundedButton::LookAndFeel : public juce::LookAndFeel_V3
{
public:
    // The colour JUCE passes in is ignored; the button's own colours are looked up by mouse state
    // instead.
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool isMouseOverButton,
                               bool isButtonDown) override
    {
        const auto colour = button.findColour (isMouseOverButton || isButtonDown ? juce::TextButton::buttonOnColourId
                                                                                 : juce::TextButton::buttonColourId);
        // The inset leaves room for the outline, whose stroke is centred on this edge and reaches
        // half a pixel beyond it. A 100 by 30 button gives a 98 by 28 rectangle at (1, 1), and
        // jmax keeps a button under 2 pixels from getting a negative size.
        const juce::Rectangle<float> r (1.0f, 1.0f, (float) juce::jmax (0, button.getWidth() - 2),
                                        (float) juce::jmax (0, button.getHeight() - 2));
        // With the initial values the radius is 14, so a rectangle 28 pixels high has fully round
        // ends. A corner size of 10 at scale 1.5 gives 15.
        const auto corner = m_cornerSize * m_scale;

        if (m_shadow)
        {
            juce::Path path;
            path.addRoundedRectangle (r, corner);
            drawShadowFor (g, path, juce::Colours::black.withAlpha ((juce::uint8) 0x1A), 2, { 1, 1 });
        }

        g.setColour (colour);
        g.fillRoundedRectangle (r, corner);

        if (m_outline)
        {
            g.setColour (appTheme().getRoundedButtonOutlineColour());
            g.drawRoundedRectangle (r, corner, 1.0f);
        }
    }

    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isMouseOverButton, bool isButtonDown) override
    {
        g.setColour (button.findColour (isMouseOverButton || isButtonDown ? juce::TextButton::textColourOnId
                                                                          : juce::TextButton::textColourOffId));
        g.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (15.5f * m_scale));
        // One line is allowed, so a text too wide for the button is squeezed or shortened rather
        // than wrapped.
        g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1);
    }

    // These fields are public so that the button's setters can reach them. Changing one does not
    // redraw anything by itself, which is why each setter ends with repaint.
    bool m_shadow = false;
    bool m_outline = true;
    float m_cornerSize = 14.0f;
    float m_scale = 1.0f;
};

// A TextButton shows its component name until it is given a text, so the text is set explicitly
// and the two can differ.
VTRoundedButton::VTRoundedButton (const juce::String& componentName, const juce::String& buttonText)
    : juce::TextButton (componentName), m_lookAndFeel (std::make_unique<LookAndFeel>())
{
    setButtonText (buttonText);
    setLookAndFeel (m_lookAndFeel.get());
}

// The look-and-feel member is destroyed before the TextButton base, so the base must let go of it
// first.
VTRoundedButton::~VTRoundedButton()
{
    setLookAndFeel (nullptr);
}

void VTRoundedButton::setShadowVisible (bool visible)
{
    m_lookAndFeel->m_shadow = visible;
    repaint();
}

void VTRoundedButton::setOutlineVisible (bool visible)
{
    m_lookAndFeel->m_outline = visible;
    repaint();
}

void VTRoundedButton::setCornerSize (float cornerSize)
{
    m_lookAndFeel->m_cornerSize = cornerSize;
    repaint();
}

// Scales the drawing and leaves the bounds alone; the owner has to resize the button to match.
void VTRoundedButton::setScale (float scale)
{
    m_lookAndFeel->m_scale = scale;
    repaint();
}

//==============================================================================
class VTCircleIconButton::LookAndFeel : public juce::LookAndFeel_V3
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool isMouseOverButton,
                               bool isButtonDown) override
    {
        const auto w = (float) button.getWidth();
        const auto h = (float) button.getHeight();
        juce::Path path;
        // The shadow's shape lies 1 pixel right of and below the filled shape, and the offset adds
        // 1 more downwards. On a 28 by 28 button both are 26 by 26, and JUCE limits the radius of
        // 14 to half the side, 13, which gives a circle.
        path.addRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 14.0f);
        drawShadowFor (g, path, juce::Colours::black.withAlpha ((juce::uint8) 0x1A), 2, { 0, 1 });

        g.setColour (isMouseOverButton || isButtonDown ? VTAppColours::DefaultHighlightColour
                                                       : button.findColour (juce::TextButton::buttonColourId));
        g.fillRoundedRectangle (0.0f, 0.0f, w - 2.0f, h - 2.0f, 14.0f);
    }

    // Neither drawing method reads the toggle state, so a toggled button looks the same unless its
    // owner changes the colours.
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isMouseOverButton, bool isButtonDown) override
    {
        g.setColour (isMouseOverButton || isButtonDown ? juce::Colours::white
                                                       : button.findColour (juce::TextButton::textColourOffId));
        g.setFont (VTIcomoonIcons::getFont().withHeight (14.0f));
        // Moving the text box by -1 in both directions puts its centre on that of the filled
        // shape: (13, 13) for a 28 by 28 button.
        g.drawFittedText (button.getButtonText(), -1, -1, button.getWidth(), button.getHeight(), juce::Justification::centred, 1);
    }
};

VTCircleIconButton::VTCircleIconButton (const juce::String& componentName, VTIcomoonIcons::ICON icon,
                                        bool clickingTogglesState)
    : juce::TextButton (componentName), m_lookAndFeel (std::make_unique<LookAndFeel>())
{
    setLookAndFeel (m_lookAndFeel.get());
    setClickingTogglesState (clickingTogglesState);
    setToggleState (false, juce::dontSendNotification);
    // The glyph is stored as the button's text and drawn in the icon font, so replacing the text
    // replaces the icon.
    setButtonText (juce::String::charToString ((juce::juce_wchar) icon));
}

VTCircleIconButton::~VTCircleIconButton()
{
    setLookAndFeel (nullptr);
}

//==============================================================================
class VTSwitchButton::LookAndFeel : public juce::LookAndFeel_V3
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isMouseOverButton, bool isButtonDown) override
    {
        const auto on = button.getToggleState();
        // Hovering or pressing gives the thumb its "on" colour even while the switch is off; the
        // text colour follows the state alone.
        const auto thumbColourId = isMouseOverButton || isButtonDown || on ? juce::TextButton::buttonOnColourId
                                                                            : juce::TextButton::buttonColourId;
        const auto w = button.getWidth();
        const auto h = button.getHeight();
        // The track is 26 wide and ends 1 pixel before the right edge. In a 60 by 20 switch it
        // spans x 33 to 59 and starts at y 6.5.
        const auto tx = (float) (w - 27);
        const auto ty = (float) (h - 7) / 2.0f;

        g.setColour (appTheme().getSwitchButtonSlotColour());
        g.fillRoundedRectangle (tx, ty, 26.0f, 7.0f, 3.0f);

        g.setColour (button.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
        g.setFont (VTFonts::getInstance()->getLiberationSans().withHeight (14.0f));
        g.drawFittedText (button.getButtonText(), 0, 0, w, h, juce::Justification::left, 1);

        juce::Path thumb;
        // The thumb overhangs the track by 1 pixel at either end and by 3 above and below. In the
        // same 60 by 20 switch it spans x 32 to 45 when off and 47 to 60 when on. It is painted
        // last, so it covers the track and any text beneath it.
        thumb.addEllipse (on ? tx + 14.0f : tx - 1.0f, ty - 3.0f, 13.0f, 13.0f);
        drawShadowFor (g, thumb, juce::Colours::black.withAlpha ((juce::uint8) 0x66), 1, { 0, 1 });
        g.setColour (button.findColour (thumbColourId));
        g.fillPath (thumb);
    }
};

VTSwitchButton::VTSwitchButton (const juce::String& componentName)
    : juce::ToggleButton (componentName), m_lookAndFeel (std::make_unique<LookAndFeel>())
{
    setLookAndFeel (m_lookAndFeel.get());
    // ToggleButton takes the name it is built with as its text too, so without this the component
    // name would be painted beside the switch.
    setButtonText ({});
}

VTSwitchButton::~VTSwitchButton()
{
    setLookAndFeel (nullptr);
}
