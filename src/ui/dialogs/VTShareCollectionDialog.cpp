/*
 * Puts together the share dialog: a title, a card with the pack's thumbnail over blurred artwork,
 * two choices that exclude each other, and a button. The pack goes from the dialog's constructor
 * to the card's setSoundPack(), which prepares the name and pictures; resized() computes the card
 * and thumbnail areas and paint() draws the pictures into them, so a layout has to come first. The
 * choice boxes take their look from a look and feel that splits the button's text at its title.
 */
#include "ui/dialogs/VTShareCollectionDialog.h"

#include "app/VTAppColours.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/lookandfeel/VTModalWindowLookAndFeel.h"
#include "ui/widgets/BlurredBackgroundThumbnailUtil.h"

namespace
{
// These two titles start the button texts and are also what drawToggleButton() uses to split them,
// so both uses have to keep the same text, including the blank at the end.
const juce::String COLLABORATIVE_TITLE ("Collaborative: ");
const juce::String READ_ONLY_TITLE ("Read only: ");
const juce::String COLLECTION_STRING ("collection");
const juce::String checkboxText[] = { "Users can add files to your", "Users can only download your" };

const juce::String fixedSubtitle ("5 loops, 54 one-shots, 20 presets.");
constexpr auto editGlyph = (VTIcomoonIcons::ICON)0xE9B4;
constexpr int radioGroup = 1234;

const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

juce::Font optionFont()
{
    return VTFonts::getInstance()->getFont (VTFonts::SFProTextRegular).withHeight (15.0f);
}

/** The two sharing choices: a rounded tick box, then the title in the tick colour and the rest of the text
    in the text colour, with "collection" on a second line. */
class CheckboxLookAndFeel : public juce::LookAndFeel_V3
{
public:
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override
    {
        drawTickBox (g, button, 4.0f, 3.0f, 18.0f, 18.0f, button.getToggleState(), button.isEnabled(), highlighted, down);

        // Taken before setFont(), so this is the height of the font the context arrives with. Read
        // after it, the option font would give 15 and put the second line at 15 + 15 + 3 = 33.
        const auto h = g.getCurrentFont().getHeight();
        const auto text = button.getButtonText();
        // A text that does not begin with the collaborative title is treated as read only.
        const auto& title = text.startsWith (COLLABORATIVE_TITLE) ? COLLABORATIVE_TITLE : READ_ONLY_TITLE;
        const auto font = optionFont();
        g.setFont (font);

        g.setColour (button.findColour (juce::ToggleButton::tickColourId));
        g.drawSingleLineText (title, 38, 15);

        g.setColour (button.findColour (juce::ToggleButton::textColourId));
        // "Read only: Users can only download your" loses its first 11 characters here, which
        // leaves the part from "Users" on. The title's width is rounded up so that the two parts
        // do not overlap.
        g.drawSingleLineText (text.substring (title.length()), 38 + (int)std::ceil (font.getStringWidthFloat (title)), 15);
        g.drawSingleLineText (COLLECTION_STRING, 38, (int)(h + 15.0f + 3.0f));
    }

    void drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked, bool, bool,
                      bool) override
    {
        g.setColour (theme().getShareCollectionCheckboxOutlineColour());
        g.drawRoundedRectangle (x, y, w, h, 5.0f, 1.0f);

        if (!ticked)
            return;

        // In the 18 x 18 box at (4, 3) the tick runs from (3, 9) over (8, 14) to (16, 4), and the
        // shift puts it at (7, 12), (12, 17) and (20, 7).
        juce::Path tick;
        tick.startNewSubPath (3.0f, h / 2.0f);
        tick.lineTo (w / 2.0f - 1.0f, h - 4.0f);
        tick.lineTo (w - 2.0f, 4.0f);
        tick.applyTransform (juce::AffineTransform::translation (x, y));
        g.setColour (VTAppColours::DefaultHighlightColour);
        g.strokePath (tick, juce::PathStrokeType (2.5f));
    }
};
} // namespace

//==============================================================================
VTShareCollectionInfoComponent::VTShareCollectionInfoComponent()
    : m_editButton ("editButton", editGlyph, 24.0f, "Edit collection details", VTIconWithTextLookAndFeel::TEXT_RIGHT)
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    auto* fonts = VTFonts::getInstance();
    m_titleLabel.setFont (fonts->getFont (VTFonts::SFProTextRegular).boldened().withHeight (16.0f));
    m_subTitleInfoLabel.setFont (fonts->getFont (VTFonts::SFProTextRegular).italicised().withHeight (14.0f));
    for (auto* label : { &m_titleLabel, &m_subTitleInfoLabel })
    {
        label->setJustificationType (juce::Justification::centredLeft);
        label->setMinimumHorizontalScale (1.0f);
        addAndMakeVisible (label);
    }
    m_editButton.addListener (this);
    addAndMakeVisible (m_editButton);

    const auto& colours = theme();
    for (auto* label : { &m_titleLabel, &m_subTitleInfoLabel })
        label->setColour (juce::Label::textColourId, colours.getShareCollectionOptionFontColour());
    m_editButton.setColour (juce::TextButton::textColourOffId, colours.getShareCollectionOptionFontColour());
    m_editButton.setColour (juce::TextButton::textColourOnId, VTAppColours::DefaultHighlightColour);
}

VTShareCollectionInfoComponent::~VTShareCollectionInfoComponent()
{
    m_editButton.removeListener (this);
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void VTShareCollectionInfoComponent::setSoundPack (std::shared_ptr<VTSoundPack> pack)
{
    m_pack = std::move (pack);
    m_titleLabel.setText (m_pack != nullptr ? m_pack->name : juce::String(), juce::dontSendNotification);
    m_subTitleInfoLabel.setText (fixedSubtitle, juce::dontSendNotification);

    // Cleared first, so that a null pack does not keep the picture of the one before. The
    // background is made from this image and so has to follow it.
    m_thumbnail = {};
    if (m_pack != nullptr)
    {
        auto thumbnail = m_pack->getThumbnail();
        thumbnail->load (false);
        m_thumbnail = thumbnail->getImage();
    }
    m_background = BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail (m_thumbnail, 0, true);
}

void VTShareCollectionInfoComponent::buttonClicked (juce::Button*)
{
}

void VTShareCollectionInfoComponent::appColourThemeChanged()
{
    const auto& colours = theme();
    for (auto* label : { &m_titleLabel, &m_subTitleInfoLabel })
        label->setColour (juce::Label::textColourId, colours.getShareCollectionOptionFontColour());
    m_editButton.setColour (juce::TextButton::textColourOffId, colours.getShareCollectionOptionFontColour());
    m_editButton.setColour (juce::TextButton::textColourOnId, VTAppColours::DefaultHighlightColour);
    repaint();
}

void VTShareCollectionInfoComponent::paint (juce::Graphics& g)
{
    // One shadow image for every card, made at the first card's size and stretched to the others.
    static const juce::Image shadow = [w = getWidth(), h = getHeight()]
    {
        // An image needs at least one pixel each way. The card drawn into it leaves 2 free at the
        // left and top and 4 at the right and bottom, where part of the blur shows.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
        juce::Graphics sg (image);
        juce::Path card;
        card.addRoundedRectangle (2.0f, 2.0f, (float)(w - 6), (float)(h - 6), 6.0f);
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8)0x1A), 20, {}).drawForPath (sg, card);
        return image;
    }();
    g.drawImage (shadow, 1, 3, getWidth(), getHeight(), 0, 0, shadow.getWidth(), shadow.getHeight());

    if (m_cardArea.isEmpty())
        return;

    juce::Graphics::ScopedSaveState state (g);
    juce::Path card;
    card.addRoundedRectangle (m_cardArea.toFloat(), 6.0f);
    // Clips add up, so the order matters: the background is drawn with the card clip alone, and
    // the circle added below narrows it for the thumbnail. The saved state undoes both at the end
    // of paint().
    g.reduceClipRegion (card);
    if (m_background.isValid())
        g.drawImage (m_background, m_cardArea.toFloat(), juce::RectanglePlacement::stretchToFit);

    juce::Path circle;
    circle.addEllipse (m_thumbnailArea.toFloat());
    g.reduceClipRegion (circle);
    if (m_thumbnail.isValid())
        g.drawImage (m_thumbnail, m_thumbnailArea.toFloat(), juce::RectanglePlacement::stretchToFit);
}

void VTShareCollectionInfoComponent::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // Leaves 3 at each side and 5 below for the shadow: a component 109 high gets a card of 104.
    m_cardArea = { 3, 0, getWidth() - 6, getHeight() - 5 };
    auto inner = m_inset.subtractedFrom (m_cardArea);
    // The column is 80 wide and as high as the inset card, so paint() draws a true circle only
    // when that height is 80 too.
    m_thumbnailArea = inner.removeFromLeft (80);
    inner.removeFromLeft (m_inset.getLeft());
    m_titleLabel.setBounds (inner.removeFromTop (22));
    m_subTitleInfoLabel.setBounds (inner.removeFromTop (22));
    inner.removeFromTop (m_inset.getTop() / 2);
    // 150 wide, or as wide as its glyph and text need when that is more.
    const auto editWidth = juce::jmax (150, m_editButton.getIconWithTextLookAndFeel().getWidthHolding (m_editButton.getButtonText(), 4));
    m_editButton.setBounds (inner.withWidth (juce::jmin (editWidth, inner.getWidth())));
}

//==============================================================================
VTShareCollectionDialogContent::VTShareCollectionDialogContent()
{
    static CheckboxLookAndFeel laf;

    UIModel::VTUIModel::getInstance()->addListener (this);

    m_titleLabel.setFont (m_titleLabel.getFont().boldened().withHeight (32.0f));
    m_titleLabel.setJustificationType (juce::Justification::centredTop);
    m_titleLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (m_titleLabel);

    for (const auto& text : { COLLABORATIVE_TITLE + checkboxText[0], READ_ONLY_TITLE + checkboxText[1] })
    {
        // The boxes become children only in resized(). The shared group number unticks one when
        // the other is ticked, which JUCE does among children of the same parent; neither is
        // ticked at the start.
        auto* box = m_checkBoxes.add (new juce::ToggleButton (text));
        box->setRadioGroupId (radioGroup);
        box->setLookAndFeel (&laf);
    }

    m_shareButton.addListener (this);
    addAndMakeVisible (m_shareButton);
    addAndMakeVisible (m_info);
    updateColours();
}

VTShareCollectionDialogContent::~VTShareCollectionDialogContent()
{
    m_shareButton.removeListener (this);
    for (auto* box : m_checkBoxes)
        box->setLookAndFeel (nullptr);
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void VTShareCollectionDialogContent::buttonClicked (juce::Button*)
{
}

void VTShareCollectionDialogContent::appColourThemeChanged()
{
    updateColours();
    repaint();
}

void VTShareCollectionDialogContent::updateColours()
{
    const auto& colours = theme();
    m_titleLabel.setColour (juce::Label::textColourId, colours.getModalWindowTitleFontColour());
    for (auto* box : m_checkBoxes)
    {
        // drawToggleButton() paints the title words in this colour; the tick itself is drawn in
        // the highlight colour instead.
        box->setColour (juce::ToggleButton::tickColourId, colours.getModalWindowTitleFontColour());
        box->setColour (juce::ToggleButton::textColourId, colours.getShareCollectionFontColour());
    }
}

void VTShareCollectionDialogContent::paint (juce::Graphics& g)
{
    g.setColour (theme().getModalWindowBackgroundColour());
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
}

void VTShareCollectionDialogContent::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    auto inner = m_margins.subtractedFrom (getLocalBounds());
    // Rows are cut from the top and limited to what is left, so a low component gives empty rows.
    // Full rows add up to 28 + 24 + 109 + 24 + 2 * (36 + 14) = 285 and the button takes 42 from
    // the bottom; at a height of 398, top and bottom margins of up to 71 together keep them apart.
    const auto take = [&inner] (int height) { return inner.removeFromTop (juce::jmin (height, inner.getHeight())); };

    // The extra 10 leaves room for the label's border; with the horizontal scale held at 1, a
    // tighter label would cut the text.
    const auto titleWidth = (int)std::ceil (m_titleLabel.getFont().getStringWidthFloat (m_titleLabel.getText())) + 10;
    const auto titleRow = take (28);
    m_titleLabel.setBounds (titleRow.withSizeKeepingCentre (titleWidth, titleRow.getHeight()));
    take (24);
    m_info.setBounds (take (109));
    take (24);
    for (auto* box : m_checkBoxes)
    {
        box->setBounds (take (36));
        // Added at the first layout that has a size; later ones only move the boxes.
        if (box->getParentComponent() != this)
            addAndMakeVisible (box);
        take (14);
    }
    m_shareButton.setBounds (inner.removeFromBottom (juce::jmin (42, inner.getHeight())).withSizeKeepingCentre (136, 42));
}

//==============================================================================
VTShareCollectionDialog::VTShareCollectionDialog (std::shared_ptr<VTSoundPack> pack)
    : IVTDialog ("Share Collection", std::make_unique<VTModalWindowLookAndFeel>())
{
    setSize (354, 398);
    m_content = std::make_unique<VTShareCollectionDialogContent>();
    m_content->getInfo().setSoundPack (std::move (pack));
    installContent (*m_content);
}

VTShareCollectionDialog::~VTShareCollectionDialog()
{
    // The dialog has to let go of the content while it still exists, so this comes before reset().
    releaseContent (*m_content);
    m_content.reset();
}

void VTShareCollectionDialog::show()
{
    applyAnimations (getWidth(), getHeight());
    setDarkTopMaskMainWindowVisible (true);
    setVisible (true);
    // setVisible() does not put the dialog on screen while a parent is hidden, and toFront (true)
    // also asks for the keyboard focus, which needs a component that is showing.
    if (isShowing())
        toFront (true);
}
