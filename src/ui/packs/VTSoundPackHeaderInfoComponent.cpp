/*
 * Lays out and paints the text block of a pack header: a sound count, a subtitle and either a
 * creator row or the first line of the description with a "See more" link. setSoundPack makes that
 * choice through the children's visibility, rebuilds the count and then calls resized, which
 * places the children, fills in their texts and decides on the link. The count is no child but
 * text drawn in paint, and its measured width lets the header place its preview button. A theme
 * change recolours the children and rebuilds the count.
 */
#include "ui/packs/VTSoundPackHeaderInfoComponent.h"

#include "app/MediaLibHelper.h"
#include "app/VTAppColours.h"
#include "core/UrlOpener.h"
#include "core/VTLogger.h"
#include "ui/dialogs/VTReadMoreDialog.h"
#include "ui/lookandfeel/OneLineLabels.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/mainwindow/MediaLibPanelInfo.h"

namespace
{
juce::Font blockFont (float height)
{
    return VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (height);
}

const UIModel::VTAppColourTheme* currentTheme()
{
    return UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

std::unique_ptr<juce::Label> createDescriptionLabel (const juce::String& name)
{
    auto label = std::make_unique<juce::Label> (name, juce::String());
    label->setBorderSize (juce::BorderSize<int> (0));
    label->setFont (blockFont (17.0f));
    label->setJustificationType (juce::Justification::centredLeft);
    // A scale of 1 keeps the text from being squeezed, so a line that is too long is cut instead;
    // the "See more" check in resized() relies on this.
    label->setMinimumHorizontalScale (1.0f);
    return label;
}

/** The outlined "Creator website" button: an outline only, in the highlight colour while the pointer is over
    it or it is held, else a quiet colour of the theme. */
class ActionButtonLookAndFeel : public juce::LookAndFeel_V3
{
public:
    static juce::Colour colourFor (juce::Button& button, bool highlighted)
    {
        if (highlighted)
            return button.findColour (juce::TextButton::buttonColourId);
        // White at half strength reads on the night header; on the day theme's white header it would vanish.
        const auto* theme = currentTheme();
        // The cast picks the overload of withAlpha that runs from 0 to 255, where 0x80 is about
        // half; the other one takes a float from 0 to 1.
        if (theme != nullptr && theme->getKind() == UIModel::VTAppColourTheme::DefaultDay)
            return theme->getSoundPackHeaderFontColour().withAlpha ((juce::uint8)0x80);
        return juce::Colours::white.withAlpha ((juce::uint8)0x80);
    }

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool isMouseOver,
                               bool isDown) override
    {
        const auto w = button.getWidth();
        const auto h = button.getHeight();
        g.setColour (colourFor (button, isMouseOver || isDown));
        // The outline is 22 pixels high and centred: in a row of 30 it starts at y = 4.
        g.drawRoundedRectangle (1.0f, (float)((h - 22) / 2), (float)(w - 2), 22.0f, 12.0f, 1.0f);
    }

    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isMouseOver, bool isDown) override
    {
        g.setColour (colourFor (button, isMouseOver || isDown));
        g.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withPointHeight (15.0f));
        g.drawText (button.getButtonText(), juce::Rectangle<int> (1, 0, button.getWidth() - 2, button.getHeight()),
                    juce::Justification::centred, true);
    }
};

ActionButtonLookAndFeel& actionButtonLookAndFeel()
{
    // One look serves all these buttons: it keeps no state and takes its colours from the button
    // passed in and the current theme.
    static ActionButtonLookAndFeel lookAndFeel;
    return lookAndFeel;
}

/** An address the creator row may offer: one the opener accepts, without characters that only a shell would
    give a meaning to (the opener uses none, but an address carrying them is not a web page anyone wrote). */
bool isOfferableCreatorUrl (const juce::String& url)
{
    if (!UrlOpener::isOpenableUrl (url) || url.containsAnyOf ("$`\"'\\<>|;{}^"))
        return false;
    // Control characters, such as a tab or a line break, and the delete character are refused as
    // well.
    for (auto c : url)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

bool isOwnCategory (MediaType category)
{
    return category == MediaType::Saved || category == MediaType::Shared;
}
} // namespace

// Only the subtitle starts out visible. The other children stay hidden until setSoundPack and
// resized know which of them the pack needs, so the placeholder texts do not show.
VTSoundPackHeaderInfoComponent::VTSoundPackHeaderInfoComponent (const juce::String& componentName,
                                                                const MediaLibPanelInfo* panelInfo)
    : juce::Component (componentName), m_panelInfo (panelInfo)
{
    m_byLabel = std::make_unique<juce::Label> ("m_byLabel", "By");
    m_byLabel->setFont (blockFont (17.0f));
    m_byLabel->setJustificationType (juce::Justification::left);
    m_byLabel->setMinimumHorizontalScale (1.0f);
    addChildComponent (*m_byLabel);

    m_usernameButton = std::make_unique<VTModalWindowsLinkButton> ("m_usernameButton", "Username", false);
    addChildComponent (*m_usernameButton);

    m_actionButton = std::make_unique<juce::TextButton> ("m_actionButton");
    m_actionButton->setButtonText ("Dummy text");
    m_actionButton->setLookAndFeel (&actionButtonLookAndFeel());
    addChildComponent (*m_actionButton);

    m_subtitleLabel = createDescriptionLabel ("m_subtitleLabel");
    addAndMakeVisible (*m_subtitleLabel);

    m_descriptionLabel = createDescriptionLabel ("m_descriptionLabel");
    addChildComponent (*m_descriptionLabel);

    m_seeMoreButton = std::make_unique<VTModalWindowsLinkButton> ("m_seeMoreButton", "See more", true);
    auto& seeMoreLook = m_seeMoreButton->getLinkLookAndFeel();
    seeMoreLook.m_font = blockFont (16.5f);
    seeMoreLook.m_useGraphicsFont = false;
    addChildComponent (*m_seeMoreButton);

    m_usernameButton->addListener (this);
    m_actionButton->addListener (this);
    m_seeMoreButton->addListener (this);

    UIModel::VTUIModel::getInstance()->addListener (this);
    applyColours();
}

VTSoundPackHeaderInfoComponent::~VTSoundPackHeaderInfoComponent()
{
    m_usernameButton->removeListener (this);
    m_actionButton->removeListener (this);
    m_seeMoreButton->removeListener (this);
    // The look is a shared static that outlives the button, so the button is detached from it
    // before it is destroyed.
    m_actionButton->setLookAndFeel (nullptr);

    m_seeMoreButton = nullptr;
    m_descriptionLabel = nullptr;
    m_subtitleLabel = nullptr;
    m_actionButton = nullptr;
    m_usernameButton = nullptr;
    m_byLabel = nullptr;
    m_pack = nullptr;
}

// An empty pointer changes nothing: the block goes on showing the last pack. For the same pack
// everything is rebuilt, which is how the header refreshes the block after a change to its pack.
void VTSoundPackHeaderInfoComponent::setSoundPack (const std::shared_ptr<VTSoundPack>& pack)
{
    if (pack == nullptr)
        return;

    m_pack = pack;

    const auto category = m_panelInfo != nullptr ? m_panelInfo->getCurrentMediaCategory() : MediaType::All;

    m_actionButton->setButtonText ("Creator website");
    m_usernameButton->setButtonText (pack->userName);

    // The creator's address comes from the service: it is offered only when the opener would accept it.
    bool creatorRow = !isOwnCategory (category) && pack->userUrl.isNotEmpty();
    if (creatorRow && !isOfferableCreatorUrl (pack->userUrl))
    {
        VTLogger::writeToLog ("Pack header: the creator's web address of pack " + juce::String (pack->id)
                                  + " cannot be opened; its button stays hidden",
                              LogLevel::Info);
        creatorRow = false;
    }

    m_byLabel->setVisible (creatorRow);
    m_usernameButton->setVisible (creatorRow);
    m_actionButton->setVisible (creatorRow);
    // The description takes the place of the creator row, so exactly one of them is visible.
    // isVisible() reads the button's own flag, so this also works while the block is not on
    // screen.
    m_descriptionLabel->setVisible (!m_actionButton->isVisible());

    updateNumSoundsDisplay();
    // Called directly, since the texts must be filled in even when the size stays the same, and
    // only after the visibility is set, since the layout branches on it.
    resized();
}

// Builds the count from both kinds of items: 12 items and 3 offline ones read "15 sounds
// included", the last word at half strength. The colours are stored in the text itself, so a new
// theme needs a new text. Without a pack the text stays empty and measures 0.
void VTSoundPackHeaderInfoComponent::updateNumSoundsDisplay()
{
    m_numSoundsText = juce::AttributedString();
    if (m_pack == nullptr)
        return;

    m_numSoundsText.setJustification (juce::Justification::left);
    const auto* theme = currentTheme();
    const auto colour = theme != nullptr ? theme->getSoundPackHeaderFontColour() : juce::Colours::grey;
    const auto font = blockFont (17.0f);
    m_numSoundsText.append (juce::String (m_pack->items + m_pack->offlineItems) + " sounds", font, colour);
    m_numSoundsText.append (" included", font, colour.withAlpha ((juce::uint8)0x80));
    repaint();
}

void VTSoundPackHeaderInfoComponent::buttonClicked (juce::Button* button)
{
    if (m_pack == nullptr)
        return;

    if (button == m_actionButton.get())
    {
        // Opened with an argument list, never through a shell; an address the policy refuses opens nothing.
        if (isOfferableCreatorUrl (m_pack->userUrl))
            UrlOpener::openUrl (m_pack->userUrl);
    }
    else if (button == m_seeMoreButton.get())
    {
        MediaLibHelper::showDialog (new VTReadMoreDialog (m_pack), this);
    }
}

void VTSoundPackHeaderInfoComponent::appColourThemeChanged()
{
    applyColours();
    updateNumSoundsDisplay();
}

void VTSoundPackHeaderInfoComponent::applyColours()
{
    const auto* theme = currentTheme();
    if (theme == nullptr)
        return;

    const auto text = theme->getSoundPackHeaderFontColour();
    m_byLabel->setColour (juce::Label::textColourId, text);
    m_subtitleLabel->setColour (juce::Label::textColourId, text);
    m_descriptionLabel->setColour (juce::Label::textColourId, text);
    // The button is never filled: colourFor reads this colour for the outline and text while the
    // button is highlighted.
    m_actionButton->setColour (juce::TextButton::buttonColourId, VTAppColours::DefaultHighlightColour);

    // The links' white would vanish on the day theme's white header: they take the block's text colour.
    for (auto* link : { m_usernameButton.get(), m_seeMoreButton.get() })
    {
        link->setColour (juce::TextButton::textColourOffId, text);
        link->setColour (juce::TextButton::textColourOnId, theme->getSoundPackHeaderTitleFontColour());
    }
    repaint();
}

// Lays the text out at a width far beyond any count, so it stays on one line, and rounds the
// line's right end up: 120.3 gives 121. The header adds 16 pixels and keeps at least 132, so 121
// puts the button's reach at 137 where there is room.
int VTSoundPackHeaderInfoComponent::getNumSoundsTextWidth() const
{
    if (m_numSoundsText.getText().isEmpty())
        return 0;
    juce::TextLayout layout;
    layout.createLayout (m_numSoundsText, 10000.0f);
    return layout.getNumLines() > 0 ? (int)std::ceil (layout.getLine (0).getLineBoundsX().getEnd()) : 0;
}

// Must agree with resized(), which keeps 32 pixels free for the count above the subtitle. At a
// height of 82 the count is at y = 34 below a creator row and at y = 4 without one, 18 high both
// times. In a low block the gap and the height shrink to 0 rather than going negative.
juce::Rectangle<int> VTSoundPackHeaderInfoComponent::getNumSoundsArea() const
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto c = m_usernameButton->isVisible() ? juce::jmin (h, 30) : 0;
    const auto gap = juce::jmin (h - c, 4);
    const auto remaining = h - c - gap;
    return { 0, c + gap, juce::jmax (0, w - 12), juce::jmin (remaining, 18) };
}

void VTSoundPackHeaderInfoComponent::paint (juce::Graphics& g)
{
    m_numSoundsText.draw (g, getNumSoundsArea().toFloat());
}

// Takes rows off the top, each clipped to what is left. With a creator row the subtitle runs from
// y = 62 to 78; without one it runs from 32 to 48 and the description from 54 to 70, so both forms
// fit the 82 pixels the header gives at most.
void VTSoundPackHeaderInfoComponent::resized()
{
    const auto w = getWidth();
    auto area = getLocalBounds();

    if (m_usernameButton->isVisible())
    {
        auto row = area.removeFromTop (juce::jmin (area.getHeight(), 30));
        // The extra 10 pixels cover the label's default side borders of 5 each.
        const auto byWidth
            = juce::jmin (row.getWidth(), (int)std::ceil (m_byLabel->getFont().getStringWidthFloat (m_byLabel->getText())) + 10);
        m_byLabel->setBounds (row.removeFromLeft (byWidth));
        m_usernameButton->setBounds (row.removeFromLeft (juce::jmin (row.getWidth(), 76)));
        m_actionButton->setBounds (row.removeFromLeft (juce::jmin (row.getWidth(), 115)));
    }

    area.removeFromTop (6);
    area.removeFromTop (26);
    const auto subtitleRow = area.removeFromTop (16);

    // At a width of 400 the link is 75 wide and starts at 308. At 50 it shrinks to 33 and starts
    // at 0, which leaves the text beside it no width.
    const auto innerWidth = juce::jmax (0, w - 12);
    const auto seeMoreRight = juce::jmax (0, innerWidth - 5);
    const auto seeMoreWidth = juce::jmin (seeMoreRight, 75);
    const auto seeMoreX = seeMoreRight - seeMoreWidth;

    if (!m_actionButton->isVisible())
    {
        m_subtitleLabel->setBounds (0, subtitleRow.getY(), innerWidth, subtitleRow.getHeight());
        area.removeFromTop (6);
        const auto line = area.removeFromTop (16);
        m_descriptionLabel->setBounds (0, line.getY(), seeMoreX, line.getHeight());
        m_seeMoreButton->setBounds (seeMoreX, line.getY(), seeMoreWidth, line.getHeight());
    }
    else
    {
        m_subtitleLabel->setBounds (0, subtitleRow.getY(), seeMoreX, subtitleRow.getHeight());
        m_seeMoreButton->setBounds (seeMoreX, subtitleRow.getY(), seeMoreWidth, subtitleRow.getHeight());
    }

    if (m_pack == nullptr || w <= 0)
        return;

    m_subtitleLabel->setText (m_pack->subtitle, juce::dontSendNotification);

    if (!m_descriptionLabel->isVisible())
    {
        m_seeMoreButton->setVisible (false);
        return;
    }

    const auto lineWidth = juce::jmax (m_subtitleLabel->getWidth(), m_descriptionLabel->getWidth());
    // Measuring a long description is costly and layouts are frequent while the page scrolls, so
    // the line is worked out again only for a new width or text.
    if (lineWidth != m_lineWidth || m_pack->description != m_lineDescription)
    {
        m_lineWidth = lineWidth;
        m_lineDescription = m_pack->description;
        m_line = firstDescriptionLine (m_lineDescription, m_subtitleLabel->getFont(), lineWidth);
    }

    m_descriptionLabel->setText (m_line, juce::dontSendNotification);
    // The line is measured against the subtitle's wider line: the narrower label beside "See more" may still have
    // to cut it. Whatever the label cannot show whole is offered in full (the line is short: laying it out again
    // at each layout costs little).
    m_seeMoreButton->setVisible (m_line.endsWith ("...")
                                 || OneLineLabels::cutsText (m_descriptionLabel->getLookAndFeel(), *m_descriptionLabel));
}

// Estimates how many characters fit from the average width over the whole description. For 200
// characters measuring 1500 pixels the average is 7; the added 1 makes up for the rounding and
// keeps the divisor above 0, so a width of 388 holds 388 / 8 = 48 characters. An empty description
// gives an empty line.
juce::String VTSoundPackHeaderInfoComponent::firstDescriptionLine (const juce::String& description, const juce::Font& font,
                                                                   int width)
{
    const auto length = description.length();
    const auto n = juce::jmax (1, length);
    const auto averageWidth = (int)std::ceil (font.getStringWidthFloat (description)) / n;
    // A width narrower than one average character holds nothing of the line.
    const auto perLine = juce::jmax (0, width / (averageWidth + 1));

    juce::String first;
    for (const auto& line : juce::StringArray::fromLines (description))
    {
        // Leading blank lines are passed over; the loop ends at the first line with text.
        if (line.trim().isEmpty())
            continue;

        if (line.length() < perLine)
        {
            first = line;
        }
        else
        {
            first = line.substring (0, perLine);
            const auto lastSpace = first.lastIndexOfChar (' ');
            // Cuts back to the last space so that no word is split; a line without a space keeps
            // its hard cut.
            if (lastSpace >= 0)
                first = first.substring (0, lastSpace);
        }
        break;
    }

    // Compares with the whole description, so the dots also appear when a short first line fits
    // but more lines follow. resized() looks for them to show "See more".
    if (first.length() < length)
        first += " ...";
    return first;
}
