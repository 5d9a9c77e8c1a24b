/*
 * Builds and shows a fixed-size card about one user. The constructor sizes the window, creates the
 * content from the user, which may be null, and installs it in the base class; the destructor has
 * the base release it before it is deleted. The content picks the name and the avatar once, while
 * it is constructed, so later changes to the user do not reach an open card. After that, resized
 * places the child components and paint draws the background and the avatar; both start from the
 * same margins, which keeps the round picture beside the name.
 */
#include "ui/dialogs/VTUserProfileDialog.h"

#include "app/MediaLibHelper.h"
#include "app/VTUIModel.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/lookandfeel/VTModalWindowLookAndFeel.h"
#include "ui/widgets/RobotoLabels.h"
#include "ui/widgets/VTIconWithTextButton.h"

namespace
{
// In the order top, left, bottom, right: a 220 x 326 card keeps an inner area of 176 x 304.
const juce::BorderSize<int> MARGINS { 22, 22, 0, 22 };

constexpr int avatarSize = 33;
constexpr float labelHeight = 15.2f;
const juce::Colour statisticsColour { 0xFF6E6F70 };
const juce::Colour linkOffColour { 0xFF818283 };

// Only the height of the label's own font is replaced, so its typeface stays. The zero border lets
// the text use the full bounds set in resized, and the minimum scale of 1.0 rules out squeezing a
// long text to fit.
std::unique_ptr<juce::Label> createRegularLabel (const juce::String& name, const juce::String& text, juce::Colour colour,
                                                 juce::Justification justification)
{
    auto label = std::make_unique<RobotoRegularLabel> (name, text);
    label->setFont (label->getFont().withHeight (labelHeight));
    label->setBorderSize ({ 0, 0, 0, 0 });
    label->setColour (juce::Label::textColourId, colour);
    label->setJustificationType (justification);
    label->setMinimumHorizontalScale (1.0f);
    return label;
}

std::unique_ptr<VTIconWithTextButton> createIconWithTextButton (const juce::String& name, int icon, float iconHeight,
                                                                const juce::String& text, juce::Colour on, juce::Colour off)
{
    auto button = std::make_unique<VTIconWithTextButton> (name, (VTIcomoonIcons::ICON)icon, iconHeight, text,
                                                          VTIconWithTextLookAndFeel::TEXT_RIGHT);
    button->setColour (juce::TextButton::textColourOffId, off);
    button->setColour (juce::TextButton::textColourOnId, on);
    // Bound by reference so that the new font height lands in the button's own look and feel; a
    // copy would leave the button unchanged.
    auto& look = button->getIconWithTextLookAndFeel();
    look.m_font = look.m_font.withHeight (14.5f);
    return button;
}

/** The pill of "Show all sounds": its background colour in every state, the text lit while pressed, hovered
    or toggled, faded when disabled. */
class ShowAllSoundsButtonLaF : public juce::LookAndFeel_V3
{
public:
    // A corner radius of half the height gives semicircular ends: 15 for a button 30 high.
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool, bool) override
    {
        const auto bounds = button.getLocalBounds().toFloat();
        g.setColour (background);
        g.fillRoundedRectangle (bounds, bounds.getHeight() / 2.0f);
    }

    // Ignores the button height it is given, so the text keeps the size of the card's labels.
    // drawButtonText takes its font from here too.
    juce::Font getTextButtonFont (juce::TextButton&, int) override
    {
        return VTFonts::getInstance()->getFont (VTFonts::RobotoRegular).withHeight (labelHeight);
    }

    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool over, bool down) override
    {
        g.setFont (getTextButtonFont (button, button.getHeight()));
        auto colour = button.findColour (button.getToggleState() || over || down ? juce::TextButton::textColourOnId
                                                                                 : juce::TextButton::textColourOffId);
        // Applied after the colour is chosen, so a disabled button fades whichever of the two
        // colours it has.
        if (!button.isEnabled())
            colour = colour.withMultipliedAlpha (0.5f);
        g.setColour (colour);
        g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 1.0f);
    }
};

class UserProfileDialogContent : public juce::Component
{
public:
    explicit UserProfileDialogContent (std::shared_ptr<VTUser> user) : m_user (std::move (user))
    {
        juce::String displayName;
        if (m_user != nullptr)
        {
            // The trim removes the joining space when one part is missing: "Ann" and "" give
            // "Ann". Two empty parts leave an empty string, which selects the name field instead.
            displayName = (juce::String (m_user->firstName) + " " + juce::String (m_user->lastName)).trim();
            if (displayName.isEmpty())
                displayName = juce::String (m_user->name);
            m_avatar = m_user->getThumbnail()->getImageCustom (avatarSize, avatarSize);
        }
        // Still empty when there is no user or when its name fields hold no text.
        if (displayName.isEmpty())
            displayName = "User Name";
        // The avatar is invalid without a user, or when the thumbnail yields no valid image; the
        // default picture is then brought to the same 33 x 33.
        if (!m_avatar.isValid())
            m_avatar = MediaLibHelper::getDefaulfUserImage().rescaled (avatarSize, avatarSize,
                                                                       juce::Graphics::mediumResamplingQuality);

        m_userNameLabel
            = createRegularLabel ("userNameLabel", displayName, juce::Colours::white, juce::Justification::centredLeft);
        m_collectionsLabel
            = createRegularLabel ("collectionsLabel", "Collections", statisticsColour, juce::Justification::centredLeft);
        m_collectionsNumberLabel
            = createRegularLabel ("collectionsNumberLabel", "12", statisticsColour, juce::Justification::centredRight);
        m_soundsLabel = createRegularLabel ("soundsLabel", "Sounds", statisticsColour, juce::Justification::centredLeft);
        m_soundsNumberLabel
            = createRegularLabel ("soundsNumberLabel", "125", statisticsColour, juce::Justification::centredRight);

        m_showAllSoundsButton = std::make_unique<juce::TextButton> ("showAllSoundsButton");
        m_showAllSoundsButton->setButtonText ("Show all sounds");

        m_facebookButton
            = createIconWithTextButton ("facebookButton", 0xE9B6, 20.0f, "Facebook", juce::Colours::white, linkOffColour);
        m_soundcloudButton
            = createIconWithTextButton ("soundcloudButton", 0xE9FB, 28.0f, "Soundcloud", juce::Colours::white, linkOffColour);
        m_instagramButton
            = createIconWithTextButton ("instagramButton", 0xE9C6, 25.0f, "Instagram", juce::Colours::white, linkOffColour);
        m_websiteButton
            = createIconWithTextButton ("websiteButton", 0xE9E5, 26.0f, "Website", juce::Colours::white, linkOffColour);

        // Must follow the creation of the labels and buttons above, because children() returns the
        // pointers as they are at the time of the call.
        for (auto* child : children())
            addAndMakeVisible (child);

        // The button does not own this object, so the destructor has to detach it.
        m_showAllSoundsButton->setLookAndFeel (&m_showAllLaF);
        m_showAllSoundsButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF292D2D));
        m_showAllSoundsButton->setColour (juce::TextButton::textColourOffId, juce::Colour (0xFF7A7B7C));
        m_showAllSoundsButton->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    }

    // m_showAllLaF is declared after the button and is therefore destroyed before it; without this
    // reset the button would still refer to a look and feel that is going away.
    ~UserProfileDialogContent() override { m_showAllSoundsButton->setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override
    {
        g.setColour (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getModalWindowBackgroundColour());
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 7.0f);

        const auto inner = MARGINS.subtractedFrom (getLocalBounds());
        // Sits at the top left of the inner area, 33 x 33 unless the card is smaller than that.
        const auto square
            = inner.withSize (juce::jmin (avatarSize, inner.getWidth()), juce::jmin (avatarSize, inner.getHeight()));
        juce::Path circle;
        circle.addEllipse (square.toFloat());
        // The clip has to come after the background fill, otherwise the card itself would be cut
        // down to the circle.
        g.reduceClipRegion (circle);
        if (m_avatar.isValid())
            g.drawImage (m_avatar, square.toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    void resized() override
    {
        auto area = MARGINS.subtractedFrom (getLocalBounds());
        // Both helpers cut a strip off the rectangle and limit it to what is left, so on a card
        // that is too small the last rows shrink to nothing instead of overlapping others.
        const auto top = [&area] (int h) { return area.removeFromTop (juce::jmin (h, area.getHeight())); };
        const auto left = [] (juce::Rectangle<int>& r, int w) { return r.removeFromLeft (juce::jmin (w, r.getWidth())); };

        auto row = top (33);
        // Leaves room for the avatar that paint draws: 33 for the picture and 13 as a gap, so the
        // name gets 176 - 46 = 130.
        left (row, 46);
        m_userNameLabel->setBounds (row);
        top (10);
        row = top (30);
        m_collectionsLabel->setBounds (left (row, 90));
        m_collectionsNumberLabel->setBounds (row);
        row = top (30);
        m_soundsLabel->setBounds (left (row, 90));
        m_soundsNumberLabel->setBounds (row);
        top (10);
        row = top (30);
        m_showAllSoundsButton->setBounds (left (row, 120));

        // A link whose glyph and text need more than its nominal width gets that much.
        const std::pair<VTIconWithTextButton*, int> links[] = { { m_facebookButton.get(), 89 },
                                                                { m_soundcloudButton.get(), 101 },
                                                                { m_instagramButton.get(), 90 },
                                                                { m_websiteButton.get(), 80 } };
        bool first = true;
        for (const auto& [button, width] : links)
        {
            // The first link stands 20 below the button, the others 15 apart. All rows and gaps
            // add up to 288 of the inner 304, so 16 stay free at the bottom.
            top (first ? 20 : 15);
            first = false;
            row = top (20);
            // If "Website" measured 86, it would get 86 instead of its nominal 80; the row width
            // of 176 remains the upper limit.
            const auto holding = button->getIconWithTextLookAndFeel().getWidthHolding (button->getButtonText(), 4);
            button->setBounds (left (row, juce::jmax (width, holding)));
        }
    }

private:
    // Non-owning pointers, in the order in which the constructor adds them. A new child must be
    // listed here to become visible.
    std::vector<juce::Component*> children() const
    {
        return { m_userNameLabel.get(),     m_collectionsLabel.get(),    m_collectionsNumberLabel.get(), m_soundsLabel.get(),
                 m_soundsNumberLabel.get(), m_showAllSoundsButton.get(), m_facebookButton.get(),         m_soundcloudButton.get(),
                 m_instagramButton.get(),   m_websiteButton.get() };
    }

    juce::Image m_avatar;
    std::unique_ptr<juce::Label> m_userNameLabel, m_collectionsLabel, m_collectionsNumberLabel, m_soundsLabel,
        m_soundsNumberLabel;
    std::unique_ptr<juce::TextButton> m_showAllSoundsButton;
    std::unique_ptr<VTIconWithTextButton> m_facebookButton, m_soundcloudButton, m_instagramButton, m_websiteButton;
    ShowAllSoundsButtonLaF m_showAllLaF;
    // Read only in the constructor; holding it keeps the user alive as long as the card.
    std::shared_ptr<VTUser> m_user;
};
} // namespace

VTUserProfileDialog::VTUserProfileDialog (std::shared_ptr<VTUser> creator)
    : IVTDialog ("User Profile", std::make_unique<VTModalWindowLookAndFeel>())
{
    setSize (220, 326);
    m_content = std::make_unique<UserProfileDialogContent> (std::move (creator));
    // The card keeps the window's defaults: neither on top nor kept inside the main window.
    installContent (*m_content, false);
}

VTUserProfileDialog::~VTUserProfileDialog()
{
    // Takes the content by reference, so it has to run while the content still exists. The base
    // class outlives m_content and must not be left holding it.
    releaseContent (*m_content);
    m_content.reset();
}

void VTUserProfileDialog::show()
{
    applyAnimations (getWidth(), getHeight());
    setDarkTopMaskMainWindowVisible (true);
    setVisible (true);
    // Being set visible is not enough for isShowing: it stays false while the dialog has no window
    // on the desktop or that window is minimised.
    if (isShowing())
        toFront (true);
}
