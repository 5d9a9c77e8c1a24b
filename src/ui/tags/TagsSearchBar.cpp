/*
 * Passes each text change of a small search field on to its listeners and shows either a magnifier
 * or a spinner at the left. Typing and the clear button take the same path: both change the
 * editor's text, and textEditorTextChanged() tells the listeners and then shows or hides the
 * button. The spinner is driven separately by showLoaderOnContentUpdate() and a timer that hides
 * it again. paint() reads the spinner's visibility, so whatever changes that must also repaint the
 * bar.
 */
#include "ui/tags/TagsSearchBar.h"

#include "app/VTUIModel.h"
#include "core/VTIcomoonIcons.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/widgets/VTIconWithTextButton.h"

namespace VTTagsPanelComponents
{
namespace
{
constexpr int clearGlyph = 0xEA0D;
constexpr juce::juce_wchar magnifierGlyph = 0xE956;
constexpr juce::uint32 magnifierColour = 0xffa0a0a0;
constexpr juce::uint32 underlineColour = 0xff5d5d5d;
constexpr int clearButtonSide = 18;
constexpr int spinnerSide = 20;
} // namespace

TagsSearchBar::TagsSearchBar (const juce::String& name)
    : juce::Component (name)
    , m_editorLookAndFeel (std::make_unique<juce::LookAndFeel_V3>())
    , m_field (std::make_unique<juce::TextEditor> ("searchField"))
    , m_clearButton (std::make_unique<VTIconWithTextButton> ("closeButton", static_cast<VTIcomoonIcons::ICON> (clearGlyph), 16.0f,
                                                             juce::String(), VTIconWithTextLookAndFeel::ICON_ONLY))
    , m_spinner (std::make_unique<LoadingAnimating> (spinnerSide, spinnerSide, juce::Image()))
{
    const auto textColour = juce::Colour (TEXT_FIELD_FONT_COLOUR);

    m_field->setPasswordCharacter (0);
    m_field->setLookAndFeel (m_editorLookAndFeel.get());
    m_field->setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProRegularItalic).withHeight (16.5f));
    m_field->setTextToShowWhenEmpty ("Search...", textColour);
    m_field->addListener (this);
    addAndMakeVisible (*m_field);

    auto& look = m_clearButton->getIconWithTextLookAndFeel();
    look.m_drawBackground = true;
    look.m_backgroundIsEllipse = true;
    m_clearButton->addListener (this);
    // Added without being made visible: the button stays hidden until the field holds text, as the
    // spinner below does until a content update.
    addChildComponent (*m_clearButton);

    m_spinner->m_drawBackground = false;
    m_spinner->setUseFixedColour (true);
    addChildComponent (*m_spinner);

    // Fixed colours: the field keeps them whatever the theme.
    const auto& theme = *UIModel::VTUIModel::getInstance()->getAppColourTheme();
    m_field->setColour (juce::TextEditor::textColourId, textColour);
    m_field->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentWhite);
    m_field->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentWhite);
    m_field->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentWhite);
    m_field->setColour (juce::TextEditor::highlightColourId, theme.getSearchBarHighlightColour());
    m_field->setColour (juce::CaretComponent::caretColourId, textColour);
    m_clearButton->setColour (juce::TextButton::textColourOnId, theme.getTagsSearchBarCloseButtonColour());
    m_clearButton->setColour (juce::TextButton::textColourOffId, theme.getTagsSearchBarCloseButtonColour());
    m_clearButton->setColour (juce::TextButton::buttonColourId, theme.getSearchBarButtonColour());
}

// The order matters: the callbacks and the timer are stopped before the children go, and the
// editor lets go of its look-and-feel before that object is destroyed, since a component keeps
// only a plain pointer to it.
TagsSearchBar::~TagsSearchBar()
{
    m_field->removeListener (this);
    m_clearButton->removeListener (this);
    stopTimer();
    m_spinner.reset();
    m_clearButton.reset();
    m_field->setLookAndFeel (nullptr);
    m_field.reset();
    m_editorLookAndFeel.reset();
}

juce::Button& TagsSearchBar::getClearButton()
{
    return *m_clearButton;
}

juce::Component& TagsSearchBar::getSpinner()
{
    return *m_spinner;
}

bool TagsSearchBar::isLoaderShowing() const
{
    return m_spinner->isVisible();
}

// Starting a running timer restarts its countdown, so a burst of updates keeps the spinner up:
// with updates at 0 and 200 ms it hides at about 500 ms.
void TagsSearchBar::showLoaderOnContentUpdate()
{
    m_spinner->setVisible (true);
    repaint();
    startTimer (loaderPeriodMs);
}

void TagsSearchBar::timerCallback()
{
    m_spinner->setVisible (false);
    stopTimer();
    repaint();
}

// A listener may delete this bar while it is being told. The checker then ends the round of calls,
// and the safe pointer keeps the code after it from touching a destroyed member. The text is
// copied first, so the reference given to the listeners stays valid throughout.
void TagsSearchBar::textEditorTextChanged (juce::TextEditor& field)
{
    const auto text = field.getText();
    const juce::Component::SafePointer<TagsSearchBar> self (this);
    juce::Component::BailOutChecker checker (this);
    m_listeners.callChecked (checker, [&text] (Listener& l) { l.searchTextChanged (text); });

    if (self == nullptr)
        return;

    m_clearButton->setVisible (text.isNotEmpty());
}

// Clearing with a notification lets the editor report the change as if it had been typed, so the
// listeners get the empty text and the button hides itself without further code here.
void TagsSearchBar::buttonClicked (juce::Button* button)
{
    if (button == m_clearButton.get())
        m_field->setText ({}, juce::sendNotification);
}

// Lays out a square for the icon at the left, a strip for the clear button at the right and the
// field between them. At 200 by 24 the icon takes 24 px, the field 152 px from x 24, and the 18 px
// button sits in the bottom right corner at (182, 6). At 20 by 24 the icon takes the whole width,
// and the limits to zero keep the field and the button from getting a negative width.
void TagsSearchBar::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto side = juce::jmin (width, height);
    m_spinner->setBounds (0, 0, side, height);

    const auto closeWidth = juce::jmax (0, juce::jmin (width - side, height));
    const auto closeX = width - closeWidth;
    const auto buttonWidth = juce::jmin (clearButtonSide, closeWidth);
    const auto buttonHeight = juce::jmin (clearButtonSide, height);
    m_clearButton->setBounds (width - buttonWidth, height - buttonHeight, buttonWidth, buttonHeight);
    m_field->setBounds (side, -1, juce::jmax (0, closeX - side), height);
}

void TagsSearchBar::paint (juce::Graphics& g)
{
    const auto side = juce::jmin (getWidth(), getHeight());

    if (!m_spinner->isVisible())
    {
        g.setFont (VTIcomoonIcons::getFont());
        g.setColour (juce::Colour (magnifierColour));
        g.drawText (juce::String::charToString (magnifierGlyph), juce::Rectangle<int> (0, 0, side, getHeight()),
                    juce::Justification::centred, false);
    }

    // The underline lies behind the field, which shows it through its transparent background. At a
    // height of 24 it is drawn at y 21; a field squeezed to no width gets none.
    if (m_field->getWidth() > 0)
    {
        g.setColour (juce::Colour (underlineColour));
        g.fillRect (m_field->getX(), (int)(0.9 * getHeight()), m_field->getWidth(), 1);
    }
}
} // namespace VTTagsPanelComponents
