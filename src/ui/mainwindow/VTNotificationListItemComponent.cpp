/*
 * Builds and paints a notification row: a picture on the left and, beside it, a title, a date and
 * time, a content text and a line of text buttons. The picture comes from a shared cache, normally
 * filled by a background job before the first row asks for it, and constructing a row may wait for
 * that job. Text colours are pushed into the child components when the theme changes, while the
 * look-and-feel and the row's paint add a fade worked out from the place in the enclosing tree.
 * Subclasses own their buttons and lend them to the row, so they must take them back before
 * destroying them.
 */
#include "ui/mainwindow/VTNotificationListItemComponent.h"

#include "core/BackgroundJob.h"
#include "core/VTStringUtils.h"
#include "ui/collections/VTTreeView.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/mainwindow/VTMainWindowConstants.h"
#include "ui/mainwindow/VTNotificationsListComponent.h"
#include "ui/widgets/RobotoLabels.h"

#include <BinaryData.h>

#include <cmath>
#include <mutex>

const juce::String VTDummyNotificationListItemComponent::dummyTitle { "Dummy title" };
const juce::String VTDummyNotificationListItemComponent::dummyContent {
    "Content of the dummy notification with 'download' and 'view' buttons. This item is only for demonstration purpose."
};

namespace
{
// The note's artwork is far larger than the icon drawn: only the icon is kept, once for every row, in the
// framework's image cache; the whole artwork lives only while the icon is made.
constexpr juce::int64 iconCacheKey = 0x5654'4e4f'5445'4943;
BackgroundJob iconMaker;
std::mutex madeOnLock; // guards iconMadeOnId, written by the thread that makes the icon
// Holds the id that stands for no thread until an icon has been made.
std::thread::id iconMadeOnId;

// Decodes the embedded picture and caches a square copy of iconSize. If decoding fails, an invalid
// image is returned, nothing is cached and the recorded thread stays as it was. The cache is
// filled before the lock is taken, so the mutex covers just the thread id.
juce::Image makeIcon()
{
    const auto note = juce::ImageFileFormat::loadFrom (BinaryData::NotificationNote_png, (size_t)BinaryData::NotificationNote_pngSize);
    if (!note.isValid())
        return {};
    auto icon = note.rescaled (VTNotificationListItemComponent::iconSize, VTNotificationListItemComponent::iconSize,
                               juce::Graphics::mediumResamplingQuality);
    juce::ImageCache::addImageToCache (icon, iconCacheKey);
    const std::lock_guard<std::mutex> guard (madeOnLock);
    iconMadeOnId = std::this_thread::get_id();
    return icon;
}

// Tries the cache first, so later rows don't wait. On a miss it blocks until the background job is
// done and looks again, which avoids decoding the picture twice at the same time.
juce::Image noteIcon()
{
    if (auto icon = juce::ImageCache::getFromHashCode (iconCacheKey); icon.isValid())
        return icon;
    VTNotificationListItemComponent::waitForIcon();
    if (auto icon = juce::ImageCache::getFromHashCode (iconCacheKey); icon.isValid())
        return icon;
    // Reached when the job left nothing in the cache, for example after a failed decode. The work
    // then runs on the calling thread, and iconMadeOn() reports that thread if it succeeds.
    return makeIcon();
}

/** Sets the fill to the colour, or to its fade when the component reaches into the list's bottom fade. */
void setFadedColour (juce::Graphics& g, const juce::Component& component, juce::Colour colour)
{
    if (auto gradient = VTNotificationListItemComponent::getColourGradient (component, colour))
        g.setGradientFill (*gradient);
    else
        g.setColour (colour);
}

/** The row's look: transparent buttons with plain text, and three label forms told apart by name. */
class ItemLookAndFeel : public juce::LookAndFeel_V3
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool, bool) override
    {
        g.setColour (background);
        g.fillRect (button.getLocalBounds());
    }

    // Ignores the button height, so measuring and drawing use the same 14.3 font whatever the
    // row's size.
    juce::Font getTextButtonFont (juce::TextButton&, int) override
    {
        return VTFonts::getInstance()->getFont (VTFonts::RobotoRegular).withHeight (14.3f);
    }

    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override
    {
        // The "on" colour serves here for hovering and pressing, not for a toggle state.
        const auto colour
            = button.findColour (highlighted || down ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
        g.setFont (getTextButtonFont (button, button.getHeight()));
        setFadedColour (g, button, colour);
        g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centredLeft, true);
    }

    int getTextButtonWidthToFitText (juce::TextButton& button, int height) override
    {
        // Rounded up so that the text isn't cut off with an ellipsis for lack of a fraction of a
        // pixel: 41.2 gives 42. No padding is added; positionButtons() supplies the gaps.
        return (int)std::ceil (getTextButtonFont (button, height).getStringWidthFloat (button.getButtonText()));
    }

    // The label's name picks the form, so a label must carry one of the three shared names to get
    // the row's look; others fall back to the stock drawing. The fill set here, faded or plain, is
    // what the text below is drawn with.
    void drawLabel (juce::Graphics& g, juce::Label& label) override
    {
        g.fillAll (label.findColour (juce::Label::backgroundColourId));
        const auto colour = label.findColour (juce::Label::textColourId);
        const auto font = getLabelFont (label);
        g.setFont (font);
        setFadedColour (g, label, colour);

        const auto& name = label.getName();
        if (name == TITLE_LABEL_NAME)
        {
            const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
            g.drawText (VTStringUtils::oneLine (label.getText()), area, juce::Justification::centredLeft, true);

            const auto dotColour
                = UIModel::VTUIModel::getInstance()->getAppColourTheme()->getNotificationPanelActionButtonColourOff();
            setFadedColour (g, label, dotColour);
            // The dot sits in the last 7 pixels of the text area. With an area 100 wide from x 0,
            // the strip starts at 93 and the 5 pixel circle covers 94 to 99.
            const auto last = area.withTrimmedLeft (juce::jmax (0, area.getWidth() - 7));
            g.fillEllipse (last.withSizeKeepingCentre (5, 5).toFloat());
        }
        else if (name == DATETIME_LABEL_NAME)
        {
            // One line at a minimum scale of 1.0: text that is too long is shortened with an
            // ellipsis instead of being squeezed.
            g.drawFittedText (label.getText(), label.getLocalBounds(), juce::Justification::centredLeft, 1, 1.0f);
        }
        else if (name == CONTENT_LABEL_NAME)
        {
            if (label.getText().isNotEmpty())
            {
                juce::GlyphArrangement glyphs;
                // Wraps the text at the label's width. The 10.0f is the baseline of the first
                // line, not its top. There is no line limit, so lines that don't fit are clipped
                // by the label's bounds.
                glyphs.addJustifiedText (font, label.getText(), 0.0f, 10.0f, (float)label.getWidth(), juce::Justification::left);
                glyphs.draw (g);
            }
        }
        else
        {
            juce::LookAndFeel_V2::drawLabel (g, label);
        }
    }
};

// With no border, the text starts exactly at the label's bounds, which resized() lines up with the
// buttons and the separator lines.
std::unique_ptr<juce::Label> createLabel (const juce::String& name, float height)
{
    auto label = std::make_unique<RobotoRegularLabel> (name, "");
    label->setFont (label->getFont().withHeight (height));
    label->setBorderSize (juce::BorderSize<int> (0));
    label->setMinimumHorizontalScale (1.0f);
    return label;
}
} // namespace

//==============================================================================
void VTNotificationListItemComponent::makeIconInBackground()
{
    iconMaker.start (
        []
        {
            // Checked inside the job, so starting it again while the icon is still cached doesn't
            // decode the picture a second time.
            if (!juce::ImageCache::getFromHashCode (iconCacheKey).isValid())
                makeIcon();
        });
}

void VTNotificationListItemComponent::waitForIcon()
{
    iconMaker.wait();
}

std::thread::id VTNotificationListItemComponent::iconMadeOn()
{
    const std::lock_guard<std::mutex> guard (madeOnLock);
    return iconMadeOnId;
}

// The item is kept as a plain pointer and may be null; clicks are then ignored. The look-and-feel
// must exist before the labels are handed it.
VTNotificationListItemComponent::VTNotificationListItemComponent (VTNotificationsListItem* item) : m_item (item)
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    // The image shares its pixels with the cached one, so rows don't hold separate copies.
    m_icon = noteIcon();

    m_lookAndFeel = std::make_unique<ItemLookAndFeel>();

    m_titleLabel = createLabel (TITLE_LABEL_NAME, 16.0f);
    m_titleLabel->setJustificationType (juce::Justification::left);
    m_dateTimeLabel = createLabel (DATETIME_LABEL_NAME, 12.8f);
    m_dateTimeLabel->setFont (m_dateTimeLabel->getFont().italicised());
    m_contentLabel = createLabel (CONTENT_LABEL_NAME, 14.0f);
    m_contentLabel->setJustificationType (juce::Justification::centredLeft);
    for (auto* label : { m_titleLabel.get(), m_dateTimeLabel.get(), m_contentLabel.get() })
    {
        label->setLookAndFeel (m_lookAndFeel.get());
        addAndMakeVisible (label);
    }

    // Listening to nested children as well makes clicks on the labels and buttons arrive in
    // mouseUp(), not just those on the bare row.
    addMouseListener (this, true);
    updateColours();
}

// Order matters: labels and buttons refer to the look-and-feel, so buttons are detached and labels
// destroyed before it goes. The loop touches the pointers in m_buttons, so they must still be
// alive here or have been removed by the subclass.
VTNotificationListItemComponent::~VTNotificationListItemComponent()
{
    removeMouseListener (this);
    for (auto* button : m_buttons)
    {
        button->removeListener (this);
        button->setLookAndFeel (nullptr);
    }
    m_contentLabel.reset();
    m_dateTimeLabel.reset();
    m_titleLabel.reset();
    m_lookAndFeel.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

// An empty title is replaced by "Title", while empty content is kept and draws nothing.
void VTNotificationListItemComponent::update (const juce::String& title, const juce::String& content)
{
    m_titleLabel->setText (title.isEmpty() ? juce::String ("Title") : title, juce::sendNotification);
    m_contentLabel->setText (content, juce::sendNotification);
    repaint();
}

// The row doesn't take ownership, and a null button is ignored. The order of calls is the order
// from left to right. Neither colours nor bounds are set here: updateColours() must run
// afterwards, and the button gets its place at the next resized().
void VTNotificationListItemComponent::addButton (juce::TextButton* button)
{
    if (button == nullptr)
        return;
    m_buttons.push_back (button);
    button->setLookAndFeel (m_lookAndFeel.get());
    button->addListener (this);
    addAndMakeVisible (button);
}

void VTNotificationListItemComponent::setDateTime (const juce::Time& time)
{
    // Gives, for example, "05 Mar at 14:07".
    m_dateTimeLabel->setText (time.formatted ("%d %b at %H:%M"), juce::sendNotification);
}

void VTNotificationListItemComponent::updateColours()
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    m_titleLabel->setColour (juce::Label::textColourId, theme->getMainTitleFontColour());
    m_dateTimeLabel->setColour (juce::Label::textColourId, theme->getNotificationDateTimeFontColour());
    m_contentLabel->setColour (juce::Label::textColourId, theme->getNotificationContentTextFontColour());
    for (auto* button : m_buttons)
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentWhite);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentWhite);
        button->setColour (juce::TextButton::textColourOffId, theme->getNotificationPanelActionButtonColourOff());
        button->setColour (juce::TextButton::textColourOnId, theme->getNotificationPanelActionButtonColourOn());
    }
}

void VTNotificationListItemComponent::appColourThemeChanged()
{
    updateColours();
    // The title's dot and the icon's veil read their theme colours while painting, so they need a
    // repaint to change.
    repaint();
}

// Hands out the width from left to right, with gaps of up to 10. In an area 100 wide, buttons
// needing 33 and 62 get 33 and 57: after the first button and its gap 57 pixels remain, so the
// second text is shortened. Once the space is used up, further buttons get zero width instead of
// running past the edge.
void VTNotificationListItemComponent::positionButtons (juce::Rectangle<int> area)
{
    int x = area.getX(), remaining = area.getWidth();
    for (auto* button : m_buttons)
    {
        const int w = juce::jmin (remaining, button->getLookAndFeel().getTextButtonWidthToFitText (*button, area.getHeight()));
        button->setBounds (x, area.getY(), juce::jmax (0, w), area.getHeight());
        x += w;
        remaining -= w;
        const int gap = juce::jmin (10, remaining);
        x += gap;
        remaining -= gap;
    }
}

void VTNotificationListItemComponent::mouseUp (const juce::MouseEvent& event)
{
    if (m_item != nullptr)
        m_item->itemClicked (event);
}

// Stacks fixed heights from the top and leaves the rest to the buttons. A row 140 high has 120
// inside its margins: title 10 to 38, date 38 to 63, content 63 to 90, buttons 106 to 130. At a
// height of 116 or less nothing remains for the buttons.
void VTNotificationListItemComponent::resized()
{
    auto inner = ITEM_INNER_MARGINS.subtractedFrom (getLocalBounds());
    m_iconBounds = inner.withSize (juce::jmin (iconSize, inner.getWidth()), juce::jmin (iconSize, inner.getHeight()));

    // Limited to the available width; in a very narrow row the labels get zero width, and paint()
    // then leaves out their lines.
    auto text = inner.withTrimmedLeft (juce::jmin (inner.getWidth(), iconSize + 10));
    m_titleLabel->setBounds (text.removeFromTop (28));
    auto block = text.removeFromTop (60);
    m_dateTimeLabel->setBounds (block.removeFromTop (25));
    m_contentLabel->setBounds (block.removeFromTop (juce::jmin (35, 27)));
    text.removeFromTop (8);
    positionButtons (text);
}

void VTNotificationListItemComponent::paint (juce::Graphics& g)
{
    if (m_icon.isValid())
    {
        // Confines the rounded clip to the icon; without it the separator lines below would be
        // clipped away too.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path rounded;
        rounded.addRoundedRectangle (m_iconBounds.toFloat(), 6.0f);
        g.reduceClipRegion (rounded);
        // Anchored at the icon's corner and drawn unscaled, so smaller bounds crop the picture
        // instead of shrinking it.
        g.setTiledImageFill (m_icon, m_iconBounds.getX(), m_iconBounds.getY(), 1.0f);
        g.fillPath (rounded);

        const auto background = UIModel::VTUIModel::getInstance()->getSideBarColourTheme()->getBackgroundColour();
        // Just the gradient's end points are used here; its colours are replaced.
        if (auto gradient = getColourGradient (*this, background))
        {
            // The picture fades from a veil of the background into the background itself.
            gradient->clearColours();
            gradient->addColour (0.0, background.withMultipliedAlpha (0.1f));
            gradient->addColour (1.0, background);
            g.setGradientFill (*gradient);
            g.fillPath (rounded);
        }
    }

    g.setColour (juce::Colour (lineColour));
    if (m_titleLabel->getWidth() > 0)
        g.fillRect (m_titleLabel->getX(), m_titleLabel->getBottom(), m_titleLabel->getWidth(), 1);
    // The 6 pixels put the line in the unused strip that resized() leaves between the content and
    // the buttons.
    if (m_contentLabel->getWidth() > 0)
        g.fillRect (m_contentLabel->getX(), m_contentLabel->getBottom() + 6, m_contentLabel->getWidth(), 1);
}

// Returns a vertical gradient in the component's own coordinates, running over the last fadeHeight
// pixels of the nearest enclosing tree, or nothing when there is no such tree or the component
// ends above that band. If the component's top lies at 380 in a tree 400 high, the fade ends at
// its local y 20. The result depends on the current position, so it has to be worked out anew at
// painting time.
std::optional<juce::ColourGradient> VTNotificationListItemComponent::getColourGradient (const juce::Component& component,
                                                                                        juce::Colour colour)
{
    const auto* tree = component.findParentComponentOfClass<VTTreeView>();
    if (tree == nullptr)
        return std::nullopt;

    const int t = tree->getHeight();
    const auto start = component.getLocalPoint (tree, juce::Point<int> (0, t - fadeHeight)).toFloat();
    const auto end = component.getLocalPoint (tree, juce::Point<int> (0, t)).toFloat();
    // The component's bottom edge, in its own coordinates, below the fade's start.
    if ((float)component.getHeight() <= start.y)
        return std::nullopt;

    // Leaves 3 percent of the colour's own alpha at the tree's bottom edge: 255 becomes 8.
    const auto faded = colour.withAlpha ((juce::uint8)juce::jmin (255, juce::roundToInt (colour.getAlpha() * 0.03f)));
    return juce::ColourGradient (colour, start, faded, end, false);
}

//==============================================================================
VTDummyNotificationListItemComponent::VTDummyNotificationListItemComponent (VTNotificationsListItem* item)
    : VTNotificationListItemComponent (item)
{
    m_viewButton = std::make_unique<juce::TextButton> ("viewButton");
    m_viewButton->setButtonText ("View");
    m_viewButton->setWantsKeyboardFocus (false);
    addButton (m_viewButton.get());

    m_downloadButton = std::make_unique<juce::TextButton> ("downloadButton");
    m_downloadButton->setButtonText ("Download");
    m_downloadButton->setWantsKeyboardFocus (false);
    addButton (m_downloadButton.get());

    update (dummyTitle, dummyContent);
    // Needed again because the base constructor coloured the row before these buttons had been
    // added.
    updateColours();
    if (item != nullptr)
        setDateTime (item->getTime());
}

// Runs before the base destructor, which would otherwise walk over buttons already destroyed with
// this class's members. Clearing the list leaves that loop nothing to do.
VTDummyNotificationListItemComponent::~VTDummyNotificationListItemComponent()
{
    for (auto* button : m_buttons)
    {
        button->removeListener (this);
        button->setLookAndFeel (nullptr);
    }
    m_buttons.clear();
    m_viewButton.reset();
    m_downloadButton.reset();
}
