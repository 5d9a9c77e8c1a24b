#include "ui/widgets/VTAlertWindow.h"

#include "ui/lookandfeel/VTFonts.h"

#include <cmath>

namespace
{
juce::Font semiBold (float height)
{
    return VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (height);
}
} // namespace

//==============================================================================
void VTAlertWindow::VTAlertWindowLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                    const juce::Colour& backgroundColour, bool, bool)
{
    const auto bounds = button.getLocalBounds().toFloat();
    g.setColour (backgroundColour);
    g.fillRoundedRectangle (bounds, bounds.getHeight() / 2.0f);
}

juce::Font VTAlertWindow::VTAlertWindowLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return semiBold (16.5f);
}

void VTAlertWindow::VTAlertWindowLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                                            const juce::Rectangle<int>&, juce::TextLayout&)
{
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));

    if (m_roundedBackground)
        g.fillRoundedRectangle (alert.getLocalBounds().toFloat(), 7.0f);
    else
        g.fillAll();
}

juce::Font VTAlertWindow::VTAlertWindowLookAndFeel::getAlertWindowTitleFont()
{
    return semiBold (27.0f);
}

juce::Font VTAlertWindow::VTAlertWindowLookAndFeel::getAlertWindowMessageFont()
{
    return semiBold (15.0f);
}

//==============================================================================
VTAlertWindow::CustomComponent::CustomComponent (std::unique_ptr<juce::Component> child) : m_content (std::move (child))
{
    addAndMakeVisible (*m_content);
}

void VTAlertWindow::CustomComponent::resized()
{
    m_content->setBounds (getBounds());
}

//==============================================================================
VTAlertWindow::VTAlertWindow (const juce::String& title, const juce::String& message, juce::Component* host,
                              bool roundedBackground)
    : juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, host), m_message (message)
{
    m_lookAndFeel = std::make_unique<VTAlertWindowLookAndFeel> (roundedBackground);
    setLookAndFeel (m_lookAndFeel.get());

    const auto titleFont = m_lookAndFeel->getAlertWindowTitleFont();
    m_titleLabel = std::make_unique<juce::Label> ("title", title);
    m_titleLabel->setFont (titleFont);
    m_titleLabel->setBorderSize ({ 0, 0, 0, 0 });
    m_titleLabel->setSize ((int) std::ceil (titleFont.getStringWidthFloat (title)), (int) titleFont.getHeight());
    addAndMakeVisible (*m_titleLabel);

    m_messageViewport = std::make_unique<juce::Viewport>();
    m_messageViewport->setScrollBarsShown (true, false, true, false);
    addAndMakeVisible (*m_messageViewport);

    if (host != nullptr)
    {
        setAlwaysOnTop (true);
        host->addAndMakeVisible (this);
        parentSizeChanged();
    }

    m_titleLabel->setColour (juce::Label::textColourId, juce::Colours::white);
    setOpaque (false);
    setDropShadowEnabled (false);
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xCC000000));
    setColour (juce::AlertWindow::outlineColourId, juce::Colour (0xCC000000));
    setColour (juce::AlertWindow::textColourId, juce::Colours::white);
}

VTAlertWindow::~VTAlertWindow()
{
    for (auto* button : m_buttons)
        button->setLookAndFeel (nullptr);

    setLookAndFeel (nullptr);
    m_messageViewport.reset();
    m_titleLabel.reset();
    m_lookAndFeel.reset();
}

void VTAlertWindow::addButton (const juce::String& text, int returnValue, const juce::KeyPress& key1,
                               const juce::KeyPress& key2)
{
    // The framework's button: a click (or a shortcut) ends the modal state with the value.
    juce::AlertWindow::addButton (text, returnValue, key1, key2);

    juce::TextButton* added = nullptr;
    for (auto* child : getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && ! m_buttons.contains (b))
            added = b;

    if (added == nullptr)
        return;

    added->setLookAndFeel (m_lookAndFeel.get());
    added->setWantsKeyboardFocus (true);
    added->setMouseClickGrabsKeyboardFocus (false);
    m_buttons.add (added);

    for (auto* b : m_buttons)
        b->setSize (buttonWidth, m_lookAndFeel->getAlertWindowButtonHeight());

    // The framework's own layout has just sized the window: the host's size (or our own) again.
    if (getParentComponent() != nullptr)
        parentSizeChanged();
    else
        placeOwnWindow (measure());

    layOutBlock();
    setWantsKeyboardFocus (getNumChildComponents() == 0);
}

juce::Label* VTAlertWindow::getMessageLabel() const
{
    if (auto* holder = dynamic_cast<CustomComponent*> (m_messageViewport->getViewedComponent()))
        return dynamic_cast<juce::Label*> (holder->getContent());

    return nullptr;
}

VTAlertWindow::Measure VTAlertWindow::measure() const
{
    Measure m;
    const auto font = m_lookAndFeel->getAlertWindowMessageFont();
    const int textWidth = juce::jmax ((int) std::ceil (font.getStringWidthFloat (m_message)),
                                      (int) std::ceil (font.getStringWidthFloat (getName())));

    // Without a host the display's user area stands for the parent.
    const int parentWidth = getParentComponent() != nullptr
                                ? getParentWidth()
                                : juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getWidth();
    m.lineWidth = juce::jmin (300 + 2 * (int) std::sqrt ((float) textWidth * font.getHeight()), (int) ((float) parentWidth * 0.7f));

    juce::AttributedString text;
    if (m_message.isNotEmpty())
        text.append (m_message, font);
    text.setJustification (juce::Justification::centred);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (text, (float) m.lineWidth);

    m.layoutHeight = (int) layout.getHeight();
    m.messageBoxHeight = juce::jmin (m.layoutHeight + gap, maxMessageBoxHeight);
    m.messageWidth = (int) (layout.getWidth() * 1.1f);

    for (auto* b : m_buttons)
        m.buttonsWidth += b->getWidth();
    m.buttonsWidth += buttonGap * juce::jmax (0, m_buttons.size() - 1);
    m.buttonHeight = m_buttons.isEmpty() ? 0 : m_buttons.getFirst()->getHeight();

    m.blockWidth = juce::jmax (m.messageWidth, m.buttonsWidth, m_titleLabel->getWidth());
    m.blockHeight = m_titleLabel->getHeight() + gap + m.messageBoxHeight + gap + m.buttonHeight;
    return m;
}

void VTAlertWindow::placeOwnWindow (const Measure& m)
{
    const auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const juce::Rectangle<int> area (m.blockWidth + 2 * ownWindowMargin, m.blockHeight + 2 * ownWindowMargin);
    const juce::ScopedValueSetter<bool> quiet (m_layingOut, true);
    setBounds (area.withCentre (userArea.getCentre()).constrainedWithin (userArea));
}

void VTAlertWindow::layOutBlock()
{
    if (m_buttons.isEmpty())
        return;

    const juce::ScopedValueSetter<bool> quiet (m_layingOut, true);
    const auto m = measure();
    const int left = getWidth() / 2 - m.blockWidth / 2;
    const int top = getHeight() / 2 - m.blockHeight / 2;

    const int titleWidth = m_titleLabel->getWidth();
    const int titleHeight = m_titleLabel->getHeight();
    const int titleInset = (m.blockWidth - titleWidth) / 2;
    m_titleLabel->setBounds (left + titleInset, top, m.blockWidth - 2 * titleInset, titleHeight);

    const int narrow = m.buttonsWidth > m.messageWidth ? (m.buttonsWidth - m.messageWidth) / 2 : 0;
    const int viewportY = top + titleHeight + gap;
    m_messageViewport->setBounds (left + narrow, viewportY, m.blockWidth - 2 * narrow, m.messageBoxHeight);

    auto label = std::make_unique<juce::Label> ("label", m_message);
    label->setFont (m_lookAndFeel->getAlertWindowMessageFont());
    label->setMinimumHorizontalScale (1.0f);
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    auto* holder = new CustomComponent (std::move (label));
    holder->setSize (m_messageViewport->getWidth(), m.layoutHeight + gap);
    m_messageViewport->setViewedComponent (holder, true);

    int x = left + (m.blockWidth - m.buttonsWidth) / 2;
    const int buttonsY = viewportY + m.messageBoxHeight + gap;
    for (auto* b : m_buttons)
    {
        b->setTopLeftPosition (x, buttonsY);
        x += b->getWidth() + buttonGap;
    }
}

void VTAlertWindow::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (0, 0, parent->getWidth(), parent->getHeight());
}

void VTAlertWindow::resized()
{
    juce::AlertWindow::resized();

    // The block stays in the middle when the host changes size.
    if (! m_layingOut)
        layOutBlock();
}

void VTAlertWindow::mouseDown (const juce::MouseEvent& event)
{
    m_dragger.startDraggingComponent (getTopLevelComponent(), event);
}

void VTAlertWindow::mouseDrag (const juce::MouseEvent& event)
{
    if (event.eventComponent != nullptr)
        event.eventComponent->setInterceptsMouseClicks (false, false);

    m_dragger.dragComponent (getTopLevelComponent(), event, nullptr);
}

void VTAlertWindow::mouseUp (const juce::MouseEvent& event)
{
    if (event.eventComponent != nullptr)
        event.eventComponent->setInterceptsMouseClicks (true, true);
}
