/*
 * Lays out a centred placeholder: an icon and a message, followed by quoted filter text and a
 * hint, or by a button and a loading animation. The constructor builds the children and colours
 * them from the app theme, and updateColours() runs again when the theme changes. resized()
 * measures the texts in their fonts and picks one of three arrangements from the loading and
 * main-text-only flags. Clicks on the text button pass through buttonClicked() to the registered
 * listeners. That button is drawn by a look-and-feel object shared between instances of the
 * screen.
 */
#include "ui/collections/VTViewForEmptyScreenComponent.h"

#include "ui/lookandfeel/OneLineLabels.h"
#include "ui/lookandfeel/VTFonts.h"

const juce::String VTViewForEmptyScreenComponent::INFO_MESSAGE
    = "Make sure to spell the words correctly with less specific keywords";

#include <cmath>

namespace
{
constexpr int buttonWidth = 184;
constexpr int buttonHeight = 41;
/** The arrow at the end of the empty screen's text button. */
constexpr juce::juce_wchar buttonArrowGlyph = 0xE9D0;
/** The glyph of the centred glyph button. */
constexpr int centredButtonGlyph = 0xE948;

/** The empty screen's text button: an outlined pill with the text on the left and an arrow that moves right
    under the mouse; the text and outline take the button's on colour while over or pressed. */
class EmptyScreenLookAndFeel : public juce::LookAndFeel_V2, public juce::DeletedAtShutdown
{
public:
    ~EmptyScreenLookAndFeel() override
    {
        const juce::ScopedLock sl (lock());

        // Clearing the pointer lets a later get() build a new object instead of returning a
        // deleted one.
        if (instance() == this)
            instance() = nullptr;
    }

    // Creates the shared object on first use, under the lock so that two threads cannot both
    // create it. Callers do not own it: DeletedAtShutdown deletes it when JUCE shuts down.
    static EmptyScreenLookAndFeel& get()
    {
        const juce::ScopedLock sl (lock());

        if (instance() == nullptr)
            instance() = new EmptyScreenLookAndFeel();

        return *instance();
    }

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool over, bool down) override
    {
        g.setColour (colourFor (button, over, down));
        // The 1.5 inset keeps the whole stroke inside the button. At a height of 41 the outline is
        // 38 high, so the 20.5 radius exceeds half of it and the ends become full half circles.
        g.drawRoundedRectangle (1.5f, 1.5f, (float)button.getWidth() - 3.0f, (float)button.getHeight() - 3.0f, 20.5f, 1.5f);
    }

    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool over, bool down) override
    {
        const auto w = button.getWidth(), h = button.getHeight();
        g.setColour (colourFor (button, over, down));
        g.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (17.0f));
        // The text must end before the arrow begins. In a button 184 wide it spans x 23 to 128,
        // while the arrow's box starts at 142, or at 148 under the mouse.
        g.drawFittedText (button.getButtonText(), { 23, 5, w - 79, h - 10 }, juce::Justification::centredLeft, 1, 0.0f);
        g.setFont (VTIcomoonIcons::getFont().withHeight (20.0f));
        g.drawText (juce::String::charToString (buttonArrowGlyph), juce::Rectangle<int> (over ? w - 36 : w - 42, 5, 20, h - 10),
                    juce::Justification::centred, true);
    }

private:
    EmptyScreenLookAndFeel() = default;

    // Colours are looked up on the button at each draw, which is why one shared object can serve
    // buttons with different colours; updateColours() sets them.
    static juce::Colour colourFor (juce::Button& button, bool over, bool down)
    {
        return button.findColour (over || down ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    }

    static juce::CriticalSection& lock()
    {
        static juce::CriticalSection section;
        return section;
    }

    static EmptyScreenLookAndFeel*& instance()
    {
        static EmptyScreenLookAndFeel* current = nullptr;
        return current;
    }
};

std::unique_ptr<juce::Label> createTextLabel (const juce::String& name, float height, const juce::String& text)
{
    auto label = std::make_unique<juce::Label> (name, text);
    label->setJustificationType (juce::Justification::centred);
    label->setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (height));
    return label;
}

/** A label's text size in its font: width rounded up, height truncated. */
juce::Point<int> textSize (const juce::Label& label)
{
    const auto font = label.getFont();
    return { (int)std::ceil (font.getStringWidthFloat (label.getText())), (int)font.getHeight() };
}
} // namespace

VTViewForEmptyScreenComponent::VTViewForEmptyScreenComponent()
{
    m_mainLabel = createTextLabel ("EmptyScreenLabel", 27.0f, "Set text to display");
    m_subLabel = createTextLabel ("EmptyScreenSubLabel", 27.0f, "Set text to display");
    m_infoLabel = createTextLabel ("EmptyScreenInfoLabel", 20.0f, INFO_MESSAGE);

    m_iconLabel = std::make_unique<juce::Label> ("EmptyScreenIcon", juce::String());
    m_iconLabel->setFont (VTIcomoonIcons::getFont().withHeight ((float)iconSize));
    m_iconLabel->setJustificationType (juce::Justification::centred);
    m_iconLabel->setBorderSize (juce::BorderSize<int> (0));
    // With no border and no horizontal squeezing the glyph keeps its full size, so resized() has
    // to give the label enough width for it.
    m_iconLabel->setMinimumHorizontalScale (1.0f);

    m_centredIconButton = std::make_unique<VTIconWithTextButton> ("mCentredIconButton", VTIcomoonIcons::NONE, 48.0f,
                                                                  juce::String(), VTIconWithTextLookAndFeel::ICON_ONLY);

    m_button = std::make_unique<juce::TextButton> ("EmptyScreenButton");
    m_button->setLookAndFeel (&EmptyScreenLookAndFeel::get());
    m_button->addListener (this);

    m_loadingAnimation = std::make_unique<LoadingAnimating> (22, 22, juce::Image());

    addAndMakeVisible (*m_mainLabel);
    addChildComponent (*m_subLabel);
    addChildComponent (*m_infoLabel);
    addAndMakeVisible (*m_iconLabel);
    addChildComponent (*m_centredIconButton);
    addAndMakeVisible (*m_button);
    addChildComponent (*m_loadingAnimation);

    UIModel::VTUIModel::getInstance()->addListener (this);
    m_backgroundColour = UIModel::VTUIModel::getInstance()->getAppColourTheme()->getDefaultGridViewBackgroundColour();
    // Must come after the children are created, because it sets colours through their pointers.
    updateColours();
}

VTViewForEmptyScreenComponent::~VTViewForEmptyScreenComponent()
{
    m_button->removeListener (this);
    // The button has to let go of its listener and the shared look and feel while it still exists,
    // so both calls come before the resets.
    m_button->setLookAndFeel (nullptr);
    m_loadingAnimation.reset();
    m_button.reset();
    m_centredIconButton.reset();
    m_iconLabel.reset();
    m_infoLabel.reset();
    m_subLabel.reset();
    m_mainLabel.reset();
    m_listeners.clear();
}

void VTViewForEmptyScreenComponent::setFilterText (const juce::String& text)
{
    m_subLabel->setText ("\"" + text + "\"", juce::dontSendNotification);
}

// Shows either the glyph button or the icon label, never both. The icon passed in reaches only the
// label; the button shows its own fixed glyph.
void VTViewForEmptyScreenComponent::setCentredIcon (VTIcomoonIcons::ICON icon, bool useButton)
{
    m_centredIconButton->setVisible (useButton);
    m_iconLabel->setVisible (!useButton);
    m_iconLabel->setText (juce::String::charToString ((juce::juce_wchar)icon), juce::dontSendNotification);

    if (useButton)
    {
        m_centredIconButton->getIconWithTextLookAndFeel().m_icon = (VTIcomoonIcons::ICON)centredButtonGlyph;
        // The glyph was written straight into the button's look and feel, so the button has to be
        // told to redraw.
        m_centredIconButton->repaint();
    }

    // The label's width depends on its glyph, so a new icon needs a new layout.
    resized();
}

void VTViewForEmptyScreenComponent::updateColours()
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();

    // Without a theme the colours set earlier stay in place.
    if (theme == nullptr)
        return;

    const auto iconText = theme->getEmptyScreenIconTextColour();

    for (auto* label : { m_iconLabel.get(), m_mainLabel.get(), m_infoLabel.get() })
        label->setColour (juce::Label::textColourId, iconText);

    m_subLabel->setColour (juce::Label::textColourId, theme->getEmptyScreenFilterFontColour());
    m_button->setColour (juce::TextButton::textColourOnId, theme->getEmptyScreenButtonColourOn());
    m_button->setColour (juce::TextButton::textColourOffId, theme->getEmptyScreenButtonColourOff());
    m_centredIconButton->setColour (juce::TextButton::textColourOffId, iconText);
    m_centredIconButton->setColour (juce::TextButton::textColourOnId, iconText);
    m_backgroundColour = theme->getDefaultGridViewBackgroundColour();
}

void VTViewForEmptyScreenComponent::appColourThemeChanged()
{
    updateColours();
    // The background is a plain member that paint() reads, so changing it redraws nothing by
    // itself.
    repaint();
}

void VTViewForEmptyScreenComponent::paint (juce::Graphics& g)
{
    g.fillAll (m_backgroundColour);
}

void VTViewForEmptyScreenComponent::resized()
{
    const auto main = textSize (*m_mainLabel);
    const auto sub = textSize (*m_subLabel);
    auto info = textSize (*m_infoLabel);
    // The hint is wider than the empty screen of a narrow grid: there it wraps onto the lines it needs within the
    // screen, 20 pixels in from each side, instead of running off both sides.
    const auto room = getWidth() - 2 * 20;
    // A screen not yet sized has a room of -40, and the hint then stays on one line.
    if (info.x > room && room > 0)
    {
        const auto border = m_infoLabel->getBorderSize().getTopAndBottom();
        for (int lines = 2; lines <= 3; ++lines)
        {
            // Tries two lines, then three, and keeps the first height that shows the whole text;
            // if three still cut it, three stay. With the 20 high font that is 40, then 60, plus
            // the border.
            m_infoLabel->setSize (room, lines * info.y + border);
            if (!OneLineLabels::cutsText (m_infoLabel->getLookAndFeel(), *m_infoLabel))
                break;
        }
        info = { room, m_infoLabel->getHeight() };
    }
    const auto spinW = m_loadingAnimation->getWidth();
    const auto spinH = m_loadingAnimation->getHeight();

    int contentW = 0, contentH = 0;

    // Loading takes precedence over main text only. With a one-line hint, the heights beyond the
    // icon are 118 for loading (if the animation is no taller than the button), 47 for main text
    // only and 124 otherwise.
    if (m_isLoading)
    {
        contentW = juce::jmax (buttonWidth, spinW, main.x);
        contentH = iconSize + 20 + main.y + 30 + juce::jmax (buttonHeight, spinH);
    }
    else if (m_mainTextOnly)
    {
        contentW = juce::jmax (iconSize, main.x);
        contentH = iconSize + 20 + main.y;
    }
    else
    {
        contentW = juce::jmax (juce::jmax (iconSize, main.x), juce::jmax (sub.x, info.x));
        contentH = iconSize + 20 + main.y + 10 + sub.y + 20 + info.y;
    }

    // The block is centred as a whole. Content larger than the screen gives a negative offset and
    // overflows both sides equally: 400 in a width of 300 starts at -50.
    const auto left = (getWidth() - contentW) / 2;
    const auto top = (getHeight() - contentH) / 2;

    const juce::Rectangle<int> icon (left + (contentW - iconSize) / 2, top, iconSize, iconSize);
    // A glyph wider than the square would not be drawn at all: the label widens about the square's centre.
    const auto glyphWidth = (int)std::ceil (m_iconLabel->getFont().getStringWidthFloat (m_iconLabel->getText()));
    m_iconLabel->setBounds (icon.withSizeKeepingCentre (juce::jmax (iconSize, glyphWidth + 2), iconSize));
    m_centredIconButton->setBounds (icon);
    m_mainLabel->setBounds (left + (contentW - main.x) / 2, icon.getBottom() + 20, main.x, main.y);

    if (m_isLoading)
    {
        // Button and animation share one top edge and one centre line, so the height counts only
        // the taller of them.
        const auto y = m_mainLabel->getBottom() + 30;
        m_button->setBounds (left + (contentW - buttonWidth) / 2, y, buttonWidth, buttonHeight);
        m_loadingAnimation->setBounds (left + (contentW - spinW) / 2, y, spinW, spinH);
    }
    else
    {
        // Also runs for main text only, although the height above leaves these labels out;
        // visibility is not changed here.
        m_subLabel->setBounds (left + (contentW - sub.x) / 2, m_mainLabel->getBottom() + 10, sub.x, sub.y);
        m_infoLabel->setBounds (left + (contentW - info.x) / 2, m_subLabel->getBottom() + 20, info.x, info.y);
    }
}

void VTViewForEmptyScreenComponent::buttonClicked (juce::Button* button)
{
    // Last registered first; a listener may remove itself or others meanwhile.
    for (int i = m_listeners.size() - 1; i >= 0; --i)
    {
        // A callback may shrink the list by several entries. If three listeners drop to one during
        // the first call, the next index of 1 is pulled back to 0; an empty list gives -1 and ends
        // the loop.
        i = juce::jmin (i, m_listeners.size() - 1);

        if (i < 0)
            break;

        m_listeners.getUnchecked (i)->emptyScreenButtonClicked (button);
    }
}

// Null and repeated listeners are ignored, so registering twice does not add a second entry.
// Listeners are not owned and must remove themselves before they are destroyed.
void VTViewForEmptyScreenComponent::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

void VTViewForEmptyScreenComponent::removeListener (Listener* listener)
{
    // A listener that was never added is ignored.
    m_listeners.removeFirstMatchingValue (listener);
}
