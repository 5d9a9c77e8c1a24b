/*
 * Draws and runs one reusable row of a media list. The list binds an item through setData: the row
 * moves its listeners to it, fills the labels and indicators and lays itself out, and callbacks
 * from the item, its thumbnail or the player later refresh what changed. The title and the tags
 * are hidden labels whose text paint draws itself. The layout shares the width between a fixed
 * left section, a set of right-hand columns and a middle that takes the rest. Clicks arrive
 * through mouse listeners and child controls and are passed on, for instance to the list box or
 * MediaLibHelper.
 */
#include "ui/packs/VTSoundListItem.h"

#include "app/MediaLibHelper.h"
#include "app/VTAppColours.h"
#include "audio/AudioPlayManager.h"
#include "audio/PlayerManagerHolder.h"
#include "core/VTIcomoonIcons.h"
#include "core/VTStringUtils.h"
#include "library/MediaLibManager.h"
#include "model/VTAbstractListModelBase.h"
#include "model/VTUser.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/dialogs/VTUserProfileDialog.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/packs/VTMediaItemsListBox.h"
#include "ui/widgets/ItemIndicators.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <cmath>

namespace
{
// A colour theme must be set before a row is made: the pointer is dereferenced as it comes, and
// the row's constructor already asks for colours.
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

bool isNightTheme()
{
    return UIModel::VTUIModel::getInstance()->getAppColourTheme()->getKind() == UIModel::VTAppColourTheme::Night;
}

std::unique_ptr<PreparedTextLabel> createTextLabel (const juce::String& name, const juce::String& text, float height)
{
    auto label = std::make_unique<PreparedTextLabel> (name, text);
    label->setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (height));
    label->setJustificationType (juce::Justification::centredLeft);
    return label;
}

std::unique_ptr<PreparedTextLabel> createIconLabel (const juce::String& name, int glyph, float height)
{
    auto label = std::make_unique<PreparedTextLabel> (name, juce::String::charToString ((juce::juce_wchar)glyph));
    label->setFont (VTIcomoonIcons::getFont().withHeight (height));
    label->setJustificationType (juce::Justification::centred);
    return label;
}

/** The glyph of a sound type: loops, one-shots, instruments; none for anything else. */
juce::String typeGlyph (MediaMainType type)
{
    switch (type)
    {
    case MediaMainType::Loops:
        return juce::String::charToString ((juce::juce_wchar)0xE9CD);
    case MediaMainType::OneShots:
        return juce::String::charToString ((juce::juce_wchar)0xE9BC);
    case MediaMainType::Instruments:
        return juce::String::charToString ((juce::juce_wchar)0xE9C8);
    default:
        return {};
    }
}

/** A step of the right-hand columns: the gap, then up to n pixels of what remains, placed from the right. */
struct RightPacker
{
    // x0 is the section's left edge and stays put; r is the width still free to the right of it.
    // With x0 = 500 and r = 300, take (15, 32, c) lowers r to 285, sets c to 32, returns 500 + 285
    // - 32 = 753 and leaves r = 253. Once r is 0, c is 0 and the returned x is x0.
    int x0, r;

    /** Returns the column's x; c gets its width. */
    int take (int gap, int n, int& c)
    {
        r = juce::jmax (r - gap, 0);
        c = juce::jmin (r, n);
        const auto x = x0 + r - c;
        r -= c;
        return x;
    }
};

/** The least width in which the control's glyph, or the widest of its buttons' glyphs, shows whole. */
int glyphWidthOf (juce::Component& control)
{
    // Only the control and its direct children are looked at. With no icon button among them the
    // result is 0, and the control then passes the width test in resized however narrow it is.
    float widest = 0.0f;
    const auto consider = [&widest] (juce::Component& c)
    {
        if (auto* button = dynamic_cast<VTIconWithTextButton*> (&c))
            widest = juce::jmax (widest, button->getIconWithTextLookAndFeel().getGlyphInkWidth());
    };
    consider (control);
    for (auto* child : control.getChildren())
        consider (*child);
    return (int)std::ceil (widest);
}

/** Takes up to n pixels of what remains. */
int takeFrom (int& remaining, int n)
{
    // When less than n remains the caller gets the rest: with 10 left, a request for 16 returns 10
    // and leaves 0. Later requests then get 0, so a section that is too short loses its last parts
    // first.
    const auto c = juce::jmin (n, remaining);
    remaining -= c;
    return c;
}
} // namespace

//==============================================================================
/** The artwork, drawn stretched into rounded corners. */
class VTSoundListItem::CustomImageComponent : public juce::ImageComponent
{
public:
    CustomImageComponent() : juce::ImageComponent ("thumbnailImage")
    {
        setImagePlacement (juce::RectanglePlacement::stretchToFit);
    }

    /** Takes the picture and keeps a copy at the component's size, so that painting never resamples the full
        picture (artwork is 620 pixels square, drawn 41). */
    void setArtwork (const juce::Image& image)
    {
        // A new picture does not change the component's size, so resized is not called and the
        // copy has to be remade here.
        setImage (image);
        rescale();
        repaint();
    }

    void resized() override { rescale(); }

    void paint (juce::Graphics& g) override
    {
        if (!getImage().isValid())
            return;

        const auto bounds = getLocalBounds().toFloat();
        juce::Path clip;
        clip.addRoundedRectangle (bounds, 7.0f);
        g.reduceClipRegion (clip);
        // The prepared copy is used only while it matches the component's size; otherwise the full
        // picture is stretched into the same bounds.
        if (m_scaled.isValid() && m_scaled.getBounds() == getLocalBounds())
            g.drawImageAt (m_scaled, 0, 0);
        else
            g.drawImage (getImage(), bounds, juce::RectanglePlacement::stretchToFit);
    }

    int m_shape = 0;

private:
    void rescale()
    {
        // Without a picture, or before the component has a size, the copy is left null, as there
        // is nothing to scale or nothing to scale to.
        const auto& image = getImage();
        m_scaled = image.isValid() && getWidth() > 0 && getHeight() > 0
            ? image.rescaled (getWidth(), getHeight(), juce::Graphics::mediumResamplingQuality)
            : juce::Image();
    }

    juce::Image m_scaled;
};

/** Draws the avatar button's image inside a circle. */
class VTSoundListItem::AvatarIconLookAndFeel : public juce::LookAndFeel_V3
{
public:
    void drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button) override
    {
        // The clip has to be set before the base class draws: it is what cuts the image down to
        // the ellipse inside the button.
        juce::Path circle;
        circle.addEllipse (button.getLocalBounds().toFloat());
        g.reduceClipRegion (circle);
        juce::LookAndFeel_V2::drawImageButton (g, image, imageX, imageY, imageW, imageH, overlayColour, imageOpacity, button);
    }
};

/** Hears the row and all its children: hovering, and clicks and double clicks on the title. */
class VTSoundListItem::SoundListItemMouseListener : public juce::MouseListener
{
public:
    // These are called without a check, so they must be set before the listener is attached to a
    // component; the row's constructor keeps that order.
    std::function<void (const juce::MouseEvent&)> onHover, onClick, onDoubleClick;
    bool m_skipNextMouseUp = false;

    void mouseEnter (const juce::MouseEvent& e) override { onHover (e); }
    void mouseExit (const juce::MouseEvent& e) override { onHover (e); }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (m_skipNextMouseUp)
        {
            m_skipNextMouseUp = false;
            return;
        }
        onClick (e);
    }

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        // The component names matter here: the download, add-to and favourite controls are given
        // names starting with "ign" in the row's constructor, and a double click on a component
        // named so is not passed on. Renaming one of them changes this test.
        if (e.originalComponent->getName().startsWith ("ign") || e.mods.isCommandDown())
            return;
        m_skipNextMouseUp = true;
        onDoubleClick (e);
    }
};

/** Shows the size tooltip over the size indicator while the pointer is over the size column of an item whose
    components are partly or wholly on disk. */
class VTSoundListItem::SizeLabelMouseListener : public juce::MouseListener
{
public:
    SizeLabelMouseListener (VTSizeIndicator& indicator, juce::Array<juce::Component*> watched)
        : m_indicator (indicator), m_watched (std::move (watched))
    {
    }

    bool isOverWatched() const
    {
        for (auto* c : m_watched)
            if (c->isMouseOver (true))
                return true;
        return false;
    }

    void mouseEnter (const juce::MouseEvent&) override
    {
        auto& tooltip = m_indicator.getTooltip();
        const auto state = m_indicator.getLocalState();
        auto* file = m_indicator.getFile();
        // States 1 and 2 are those updateSize sets when some or all components are on disk. In
        // states 0 and 3 there is no partial download to explain, so no tooltip appears.
        if (!isOverWatched() || tooltip.isVisible() || (state != 1 && state != 2) || file == nullptr)
            return;

        const auto local = file->sizeAndNumOfLocalComponents (false);
        const auto s = tooltip.scale;
        tooltip.text = sizeTooltipText (file->m_totalSize, local.first);
        const auto font = VTFonts::getInstance()->getFont (VTFonts::SFProTextMedium).withHeight (16.0f * s);
        const auto width = (int)std::ceil (font.getStringWidthFloat (tooltip.text) + 20.0f * s);
        const auto height = (int)(36.0f * s);
        const auto anchor = m_indicator.getScreenBounds();
        // Centred over the indicator, with its lower edge 2 scaled pixels above it: at scale 1 and
        // an indicator at y 300 the tooltip spans 262 to 298.
        tooltip.setBounds (anchor.getCentreX() - width / 2, anchor.getY() - (int)(2.0f * s) - height, width, height);

        if (!tooltip.isVisible() || !tooltip.isOpaque())
        {
            tooltip.setAlpha (0.0f);
            tooltip.setVisible (true);
            juce::Desktop::getInstance().getAnimator().animateComponent (&tooltip, tooltip.getBounds(), 1.0f, 150, false, 1.0,
                                                                         1.0);
        }
    }

    void mouseExit (const juce::MouseEvent&) override
    {
        // Moving from one watched component to another raises an exit as well; the tooltip stays
        // while the pointer is over one of them.
        if (isOverWatched())
            return;
        auto& tooltip = m_indicator.getTooltip();
        // fadeOut animates a snapshot of the tooltip, which must still be showing for that. Hiding
        // it comes afterwards and does not cut the fade short.
        if (tooltip.isShowing())
            juce::Desktop::getInstance().getAnimator().fadeOut (&tooltip, 150);
        tooltip.setVisible (false);
    }

private:
    VTSizeIndicator& m_indicator;
    juce::Array<juce::Component*> m_watched;
};

//==============================================================================
VTMediaItemComponent* createMediaItemComponent (int row, VTMediaItemsListBox* listBox)
{
    return new VTSoundListItem (row, listBox);
}

// Creates the children once; setData later only refills them. The title and tags labels are added
// without being made visible, because paint draws their text through drawTextAt and uses the
// labels as holders of text, font, colour and position.
VTSoundListItem::VTSoundListItem (int row, VTMediaItemsListBox* listBox) : VTMediaItemComponent (row, listBox)
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_mouseListener = std::make_unique<SoundListItemMouseListener>();

    m_thumbnailImage = std::make_unique<CustomImageComponent>();
    m_thumbnailImage->setInterceptsMouseClicks (true, false);
    addAndMakeVisible (*m_thumbnailImage);

    m_playerComponent = std::make_unique<VTSoundItemPlayerComponent> ("playerComponent", 30.0f);
    m_playerComponent->addListener (this);
    addChildComponent (*m_playerComponent);

    m_titleLabel = createTextLabel ("titleLabel", {}, 17.0f);
    addChildComponent (*m_titleLabel);

    m_typeIconLabel = createIconLabel ("typeIconLabel", 0xE9CD, 24.0f);
    m_typeIconLabel->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*m_typeIconLabel);

    m_tagsLabel = createTextLabel ("tagsLabel", {}, 15.5f);
    addChildComponent (*m_tagsLabel);

    // The row paints these two within their whole bounds on one line, never squashed.
    for (auto* label : { m_titleLabel.get(), m_tagsLabel.get() })
    {
        label->setBorderSize (juce::BorderSize<int> (0));
        label->setMinimumHorizontalScale (1.0f);
        label->setOneLine (true);
    }

    m_itemStatusLabel = std::make_unique<ItemStatusLabel>();
    addChildComponent (*m_itemStatusLabel);

    m_downloadComponent
        = std::make_unique<VTSoundItemDownloadComponent> ("ignDownloadComponent", VTSoundItemDownloadComponent::PLAIN);
    m_downloadComponent->addListener (this);
    addAndMakeVisible (*m_downloadComponent);

    m_addToButton = std::make_unique<VTIconWithTextButton> ("ignAddToButton", (VTIcomoonIcons::ICON)0xE9BF, 26.0f, juce::String(),
                                                            VTIconWithTextLookAndFeel::ICON_ONLY);
    m_addToButton->setWantsKeyboardFocus (false);
    m_addToButton->addListener (this);
    addAndMakeVisible (*m_addToButton);

    m_favoriteButton = std::make_unique<VTIconWithTextButton> ("ignFavoriteButton", (VTIcomoonIcons::ICON)0xE929, 26.0f,
                                                               juce::String(), VTIconWithTextLookAndFeel::ICON_ONLY);
    m_favoriteButton->setWantsKeyboardFocus (false);
    m_favoriteButton->addListener (this);
    addAndMakeVisible (*m_favoriteButton);

    m_tempoTagLabel = createTextLabel ("tempoTagLabel", {}, 15.5f);
    m_keyTagLabel = createTextLabel ("keyTagLabel", {}, 15.5f);
    m_sizeLabel = createTextLabel ("sizeLabel", {}, 15.5f);
    m_sizeLabel->setJustificationType (juce::Justification::centredRight);
    for (auto* label : { m_tempoTagLabel.get(), m_keyTagLabel.get(), m_sizeLabel.get() })
    {
        label->setInterceptsMouseClicks (false, false);
        label->setMinimumHorizontalScale (1.0f);
        // The columns are narrow (a key gets 28 pixels): the text takes the whole column.
        label->setBorderSize (juce::BorderSize<int> (0));
        addAndMakeVisible (*label);
    }

    m_sizeIndicator = std::make_unique<VTSizeIndicator>();
    addAndMakeVisible (*m_sizeIndicator);
    m_sizeActiveComponent = std::make_unique<juce::Component> ("sizeActiveComponent");
    addAndMakeVisible (*m_sizeActiveComponent);

    m_popularityComponent = std::make_unique<VTPopularityComponent>();
    m_popularityComponent->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*m_popularityComponent);

    m_cloudIconLabel = createIconLabel ("cloudIconLabel", 0xE948, 21.0f);
    m_cloudIconLabel->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*m_cloudIconLabel);

    m_cloudLoadingAnimation = std::make_unique<LoadingAnimating> (22, 22, juce::Image());
    addChildComponent (*m_cloudLoadingAnimation);

    m_avatarLookAndFeel = std::make_unique<AvatarIconLookAndFeel>();
    m_avatarButton = std::make_unique<juce::ImageButton> ("avatarIcon");
    m_avatarButton->setLookAndFeel (m_avatarLookAndFeel.get());
    m_avatarButton->setImages (false, true, true, juce::Image(), 1.0f, juce::Colours::transparentWhite, juce::Image(), 1.0f,
                               juce::Colours::transparentWhite, juce::Image(), 1.0f, juce::Colours::transparentWhite);
    m_avatarButton->setWantsKeyboardFocus (false);
    m_avatarButton->addListener (this);
    addAndMakeVisible (*m_avatarButton);

    // Needs the children made above, since it colours them. There is no item yet, so the favourite
    // colours are left for setData.
    updateColours();

    m_mouseListener->onHover = [this] (const juce::MouseEvent& e) { hoverChanged (e); };
    m_mouseListener->onClick = [this] (const juce::MouseEvent& e)
    {
        // A popup-menu click opens the list's item menu and nothing else.
        if (e.mods.isRightButtonDown() || e.mods.isPopupMenu())
            return;
        // The listener also hears the children, so the position is converted to the row's
        // coordinates before it is compared with the title's range. Only x is tested, not the
        // height.
        const auto x = e.getEventRelativeTo (this).x;
        if (x < getTitleX() || x > getTitleRightX() || m_file == nullptr || m_file->m_isFolder)
            return;
        // The preview is put off so that a second click can still stop it: the first click starts
        // the delay, and another one while it is pending cancels it. The double click cancels it
        // too and downloads the item instead.
        if (m_clickDelay->isPending())
            m_clickDelay->cancel();
        else
            m_clickDelay->run ([this] { previewThroughList(); });
    };
    m_mouseListener->onDoubleClick = [this] (const juce::MouseEvent&)
    {
        m_clickDelay->cancel();
        m_downloadComponent->downloadItem();
    };
    addMouseListener (m_mouseListener.get(), true);

    // The artwork reports its own releases to the row (a click on it opens the item's pack).
    m_thumbnailImage->addMouseListener (this, false);

    // The size text, the indicator and the empty component across them act as one hover area, so
    // all three share one listener.
    m_sizeMouseListener = std::make_unique<SizeLabelMouseListener> (
        *m_sizeIndicator,
        juce::Array<juce::Component*> { m_sizeActiveComponent.get(), m_sizeLabel.get(), m_sizeIndicator.get() });
    for (auto* watched : { m_sizeActiveComponent.get(), static_cast<juce::Component*> (m_sizeLabel.get()),
                           static_cast<juce::Component*> (m_sizeIndicator.get()) })
        watched->addMouseListener (m_sizeMouseListener.get(), true);

    setOpaque (false);
    m_clickDelay = std::make_unique<DelayRunner> (400);
}

VTSoundListItem::~VTSoundListItem()
{
    // The delayed preview holds a pointer to this row, so its runner goes before anything else is
    // taken apart.
    m_clickDelay = nullptr;
    removeMouseListener (m_mouseListener.get());
    m_thumbnailImage->removeMouseListener (this);
    for (auto* watched : { m_sizeActiveComponent.get(), static_cast<juce::Component*> (m_sizeLabel.get()),
                           static_cast<juce::Component*> (m_sizeIndicator.get()) })
        watched->removeMouseListener (m_sizeMouseListener.get());
    // Once the listener is removed no exit event reaches it, so a tooltip still on screen has to
    // be hidden here.
    m_sizeIndicator->getTooltip().setVisible (false);

    if (m_file != nullptr)
        m_file->removeListener (this);
    if (m_thumbnail != nullptr)
        m_thumbnail->removeListener (this);

    // JUCE requires a look and feel to be taken off its components before it is destroyed.
    m_avatarButton->setLookAndFeel (nullptr);
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

//==============================================================================
bool VTSoundListItem::isSamplePlaying() const
{
    // A visible spinner counts as playing too, so paint gives the title its playing colour from
    // then on and not only once the pause button shows.
    return m_playerComponent->getPauseButton().isVisible() || m_playerComponent->getSpinner().isVisible();
}

void VTSoundListItem::setRowInfo (int row, VTMediaItemsListBox*)
{
    m_row = row;
}

// For a sound, everything from the last dot on is dropped: "kick.loop.wav" becomes "kick.loop"
// before the words are capitalised. A folder keeps its whole title, so the dot in "Vol.2" stays.
juce::String VTSoundListItem::displayTitle (const juce::String& title, bool isFolder)
{
    auto text = title;
    if (!isFolder && text.containsChar ('.'))
        text = text.upToLastOccurrenceOf (".", false, false);
    return VTStringUtils::capitalizeWords (text);
}

// Returns 1 for a new item, 2 for a changed one and 0 for neither; new wins when both hold. An
// item created 80 hours ago and modified 10 hours ago, with the last update 20 hours ago, gets 2.
// The division cuts to whole hours, so 71 hours and 59 minutes still count as recent and exactly
// 72 hours do not.
int VTSoundListItem::badgeStatus (juce::int64 createdMs, juce::int64 modifiedMs, juce::int64 lastUpdateMs, juce::int64 nowMs)
{
    constexpr juce::int64 hour = 3600000;
    const auto recent = [&] (juce::int64 time) { return (nowMs - time) / hour < 72; };

    if (createdMs > lastUpdateMs || recent (createdMs))
        return 1;
    if (modifiedMs > lastUpdateMs || recent (modifiedMs))
        return 2;
    return 0;
}

void VTSoundListItem::setData (VTMediaLibFile* file, bool isSelected)
{
    // The list binds the row again at every scroll step. When it shows the same item, everything the row shows
    // is up to date already (the item, its thumbnail and the player tell the row of every change), so only the
    // selection and the hover state are taken; the row is not painted again.
    if (file != nullptr && file == m_file.get() && m_isBound)
    {
        m_isSelected = isSelected;
        setHighlight (isMouseOver (true), true);
        return;
    }

    if (file != m_file.get())
    {
        if (m_file != nullptr)
            m_file->removeListener (this);
        // The thumbnail has a member of its own so that the listener is taken off the very object
        // it was put on, even if the item has another thumbnail by now.
        if (m_thumbnail != nullptr)
            m_thumbnail->removeListener (this);

        m_file = file;
        m_thumbnail = nullptr;

        if (file != nullptr)
        {
            file->addListener (this);
            m_thumbnail = file->getThumbnail();
            if (m_thumbnail != nullptr)
                m_thumbnail->addListener (this);
        }

        m_sizeIndicator->setFile (file);
        // A click made on the previous item must not start a preview of the new one.
        m_clickDelay->cancel();
    }

    m_isSelected = isSelected;
    setHighlight (isMouseOver (true), false);

    // A row without an item keeps its old texts and layout; its listeners are already off by now.
    if (file == nullptr)
        return;

    m_playerComponent->updateMediaFile (file);
    m_playerComponent->updatePlayerButtonState();

    m_titleLabel->setText (displayTitle (file->m_title, file->m_isFolder), juce::dontSendNotification);

    if (file->m_isFolder)
    {
        m_typeIconLabel->setVisible (false);
        m_typeIconLabel->setText ({}, juce::dontSendNotification);
    }
    else
    {
        m_typeIconLabel->setText (typeGlyph (file->m_mainType), juce::dontSendNotification);
    }

    // Fetched before resized runs, which centres this picture by its width and height.
    m_folderImage = folderImage (isNightTheme());
    m_tagsLabel->setText (VTMediaLibFile::formatTags (file->m_tags), juce::dontSendNotification);
    m_downloadComponent->updateMediaFile (file);
    applyFavouriteColours();

    m_tempoTagLabel->setVisible (!file->m_isFolder);
    // A tempo below 1 shows as an empty column; 120 reads "120Bpm".
    m_tempoTagLabel->setText (file->m_tempo >= 1 ? juce::String (file->m_tempo) + "Bpm" : juce::String(),
                              juce::dontSendNotification);
    m_keyTagLabel->setVisible (!file->m_isFolder);
    m_keyTagLabel->setText (file->m_key, juce::dontSendNotification);

    updateSize();
    // This and the avatar, cloud and thumbnail updates return at once while their column is off,
    // so no picture is loaded for a hidden column.
    updatePopularity();
    updateAvatar();
    updateCloudState();
    updateThumbnail();
    updateColours();
    // Called by hand because the row's size has not changed, while its layout depends on the item:
    // a folder hides the size and popularity columns, and a badge takes part of the title's room.
    resized();
    repaint();
    // Set only after the full pass; from now on a call with the same item takes the short way at
    // the top.
    m_isBound = true;
}

void VTSoundListItem::setMediaItemTypeView (VTMediaItemTypeView typeView)
{
    const auto parts = VTMediaItemParts::forTypeView (typeView);
    if (m_isBound && parts.thumbnail == m_showThumbnail && parts.popularity == m_showPopularity
        && parts.cloudState == m_showCloudState && parts.creator == m_showCreator)
        return; // the same columns: the layout stands

    m_showThumbnail = parts.thumbnail;
    m_showPopularity = parts.popularity;
    m_showCloudState = parts.cloudState;
    m_showCreator = parts.creator;
    resized();
}

void VTSoundListItem::downloadRelatedMediaFile()
{
    m_downloadComponent->downloadItem();
}

// Returns whether the state changed. The type glyph and the play control share one place: while
// the player is idle, hovering a playable sound swaps the glyph for the control. When the player
// is active the control is left as it is, so moving the pointer away does not hide it.
bool VTSoundListItem::setHighlight (bool highlighted, bool repaintNow)
{
    if (highlighted == m_isHighlighted)
        return false;
    m_isHighlighted = highlighted;

    auto& player = *m_playerComponent;
    const auto idle = player.m_isStopped || !player.m_isPlayable;
    if (idle)
    {
        const auto isFolder = m_file != nullptr && m_file->m_isFolder;
        m_typeIconLabel->setVisible (!isFolder && !(highlighted && player.m_isPlayable));
        player.setVisible (highlighted && player.m_isPlayable);
    }

    const auto& colours = theme();
    // The colours change in three groups: d is for the title and the type glyph, e for the player
    // and the small texts, f for the action icons.
    const auto e = highlighted ? colours.getSoundItemFontColourOn() : colours.getSoundItemFontColourOff();
    const auto d = highlighted ? colours.getSoundItemDefaultOnFontColour() : colours.getSoundItemDefaultOffFontColour();
    const auto f = highlighted ? colours.getSoundItemDefaultFontColour() : colours.getSoundItemActionIconColour();

    m_popularityComponent->setActive (highlighted);
    m_popularityComponent->repaint();
    m_titleLabel->setColour (juce::Label::textColourId, d);
    m_typeIconLabel->setColour (juce::Label::textColourId, d);
    player.setBaseColour (e);
    player.updateColours();
    for (auto* label : { m_tagsLabel.get(), m_tempoTagLabel.get(), m_keyTagLabel.get(), m_sizeLabel.get() })
        label->setColour (juce::Label::textColourId, e);
    m_downloadComponent->setBaseColour (f);
    m_downloadComponent->updateColours();
    m_addToButton->setColour (juce::TextButton::textColourOffId, f);
    // A favourite's button keeps its highlight colour whether the row is hovered or not.
    if (m_file == nullptr || !m_file->m_favourite)
        m_favoriteButton->setColour (juce::TextButton::textColourOffId, f);

    if (repaintNow)
        repaint();
    return true;
}

//==============================================================================
void VTSoundListItem::updateColours()
{
    const auto& colours = theme();
    m_titleLabel->setColour (juce::Label::textColourId, colours.getSoundItemDefaultOffFontColour());
    m_typeIconLabel->setColour (juce::Label::textColourId, colours.getSoundItemDefaultOffFontColour());
    m_playerComponent->setBaseColour (colours.getSoundItemFontColourOff());
    m_playerComponent->updateColours();
    for (auto* label :
         { m_tagsLabel.get(), m_tempoTagLabel.get(), m_keyTagLabel.get(), m_sizeLabel.get(), m_cloudIconLabel.get() })
        label->setColour (juce::Label::textColourId, colours.getSoundItemDefaultFontColour());
    m_downloadComponent->setBaseColour (colours.getSoundItemActionIconColour());
    m_downloadComponent->updateColours();
    m_addToButton->setColour (juce::TextButton::textColourOnId, colours.getSoundItemFontColourOn());
    m_addToButton->setColour (juce::TextButton::textColourOffId, colours.getSoundItemActionIconColour());
    m_folderImage = folderImage (isNightTheme());
    if (m_file != nullptr)
        applyFavouriteColours();
}

void VTSoundListItem::applyFavouriteColours()
{
    if (m_file == nullptr)
        return;
    const auto& colours = theme();
    const auto favourite = m_file->m_favourite;
    // For a favourite the on and off colours are the same, so the button's toggle state does not
    // show.
    m_favoriteButton->setColour (juce::TextButton::textColourOffId,
                                 favourite ? VTAppColours::DefaultHighlightColour : colours.getSoundItemActionIconColour());
    m_favoriteButton->setColour (juce::TextButton::textColourOnId,
                                 favourite ? VTAppColours::DefaultHighlightColour : colours.getSoundItemFontColourOn());
}

void VTSoundListItem::updateSize()
{
    if (m_file == nullptr)
        return;

    const auto isFolder = m_file->m_isFolder;
    // 735 is the limit resized uses for its wide layout. The two must stay equal, or this update
    // would show a column that the layout has given no place.
    m_sizeLabel->setVisible (!isFolder && getWidth() >= 735);
    m_sizeIndicator->setVisible (!isFolder && getWidth() >= 735);
    if (isFolder)
        return;

    // A negative size (a damaged record) shows no size rather than a huge unsigned one.
    const auto total = m_file->m_totalSize;
    m_sizeLabel->setText (total >= 0 ? VTMediaLibFile::formatFileSize ((juce::uint64)total) : juce::String(),
                          juce::dontSendNotification);

    int state = 0;
    const auto itemFile = m_file->getItemAsFile();
    // State 3 means the item itself is on disk, by its flag or by a file at its path. Otherwise
    // its components decide: of 5 components, none on disk gives 0, 3 give 1 and all 5 give 2.
    if (m_file->m_local || (itemFile != juce::File() && itemFile.existsAsFile()))
    {
        state = 3;
    }
    else
    {
        const auto local = m_file->sizeAndNumOfLocalComponents (false);
        int components = 0;
        {
            // The content lock covers just the reading of the count; the local components were
            // counted before it is taken.
            const juce::ScopedLock sl (m_file->m_contentLock);
            components = m_file->m_components.size();
        }
        // The test for none comes first, so an item without components gets 0 and not 2, although
        // both counts are equal then.
        state = local.second <= 0 ? 0 : (local.second == components ? 2 : 1);
    }
    m_sizeIndicator->setLocalState (state);
    m_sizeIndicator->repaint();
}

void VTSoundListItem::updateThumbnail()
{
    if (!m_showThumbnail)
        return;

    juce::Image image;
    if (m_thumbnail != nullptr)
    {
        m_thumbnail->load (false);
        image = m_thumbnail->getImage();
    }
    // While the item has no picture the default artwork stands in; loadingImageFinished runs this
    // method again when one arrives.
    if (!image.isValid())
        image = defaultArtwork();

    // juce::Image compares by shared pixel data and not by content, so a picture already shown is
    // not rescaled again. The cast holds because the constructor makes this member a
    // CustomImageComponent.
    if (image != m_thumbnailImage->getImage())
        static_cast<CustomImageComponent&> (*m_thumbnailImage).setArtwork (image);
}

void VTSoundListItem::updatePopularity()
{
    if (!m_showPopularity || m_file == nullptr)
        return;
    m_popularityComponent->setVisible (!m_file->m_isFolder && getWidth() >= 735);
    const auto relative = m_file->m_relativePopularity;
    // NaN and infinity become 0, since converting them to int is undefined. Other values are
    // limited to 0 to 10 and cut to whole levels: 7.9 gives 7 and 12 gives 10.
    m_popularityComponent->setLevel (std::isfinite (relative) ? (int)juce::jmin (10.0f, juce::jmax (0.0f, relative)) : 0);
    m_popularityComponent->repaint();
}

void VTSoundListItem::updateAvatar()
{
    if (!m_showCreator || m_file == nullptr)
        return;

    juce::Image image;
    // A missing creator, a thumbnail without a URL and a picture that is not there yet all end in
    // the default user image below.
    if (auto creator = m_file->m_creator)
        if (auto thumbnail = creator->getThumbnail(); thumbnail != nullptr && thumbnail->getURL().isNotEmpty())
        {
            thumbnail->load (false);
            image = thumbnail->getImage();
        }
    if (!image.isValid())
        image = MediaLibHelper::getDefaulfUserImage();

    m_avatarButton->setImages (false, true, true, image, 1.0f, juce::Colours::transparentWhite, juce::Image(), 1.0f,
                               juce::Colours::transparentWhite, juce::Image(), 1.0f, juce::Colours::transparentWhite);
}

void VTSoundListItem::updateCloudState()
{
    if (!m_showCloudState || m_file == nullptr)
        return;
    // The state is read once, so both tests see the same value even if it changes meanwhile.
    // Remote shows the cloud, Local shows neither, and the remaining states show the animation.
    const auto state = m_file->m_fileState.load();
    m_cloudIconLabel->setVisible (state == MediaFileState::Remote);
    m_cloudLoadingAnimation->setVisible (state != MediaFileState::Local && state != MediaFileState::Remote);
}

//==============================================================================
void VTSoundListItem::resized()
{
    // Shares the width in three steps: the left section has a fixed width, the right section's
    // width is weighed against the needs of the middle, and the middle takes the rest. takeFrom
    // and RightPacker hand out less, down to 0, when a section runs out.
    const auto W = getWidth();
    const auto H = getHeight();

    // Left section: artwork and play control.
    const auto L = m_showThumbnail ? juce::jmin (W, 126) : juce::jmin (W, 63);
    // With artwork the 126 pixels are a margin of 23, 47 for the artwork, 16 of gap and 40 for the
    // play control, which uses up to 30 of them. Without it the 63 are just the margin and those
    // 40.
    auto x = juce::jmin (L, 23);
    auto remaining = L - x;

    m_thumbnailImage->setVisible (m_showThumbnail);
    if (m_showThumbnail)
    {
        const auto c = takeFrom (remaining, 47);
        m_thumbnailImage->setBounds (x + 3, 3, c - 6, H - 6);
        x += c;
        x += takeFrom (remaining, 16);
    }

    const juce::Rectangle<int> player (x, 0, juce::jmin (remaining, 30), H);
    m_playerComponent->setBounds (player);
    m_typeIconLabel->setBounds (player.getX() - 2, player.getY(), player.getWidth() + 4, player.getHeight());
    // The folder picture is centred in the play control's place, where a sound has its type glyph.
    m_folderImageBounds = { player.getX() + (player.getWidth() - m_folderImage.getWidth()) / 2,
                            player.getY() + (player.getHeight() - m_folderImage.getHeight()) / 2, m_folderImage.getWidth(),
                            m_folderImage.getHeight() };

    // Right section, from the right edge leftwards.
    const auto wide = W >= 735;
    // The two wide values differ by 55, which is the popularity column's 40 pixels and its gap of
    // 15.
    const auto base = !wide ? 128 : (m_showPopularity ? 243 : 188);
    // The tempo column holds "888Bpm" whole in the label's font (wider than the column's nominal 50 pixels). Where
    // the nominal section leaves it less (the wide rows), the section grows into what the middle has beyond the
    // title's and the actions' room, and the gap before the tempo narrows down to 4.
    const auto tempoWidth = juce::jmax (50, (int)std::ceil (m_tempoTagLabel->getFont().getStringWidthFloat ("888Bpm")));
    const auto nominal = base + (m_showCloudState ? 51 : 0) + (m_showCreator ? 47 : 0);
    // The 30 pixels between the local-components dot and the column right of it are blank but for that dot: they are
    // given up first, down to 10, where the row is short.
    auto dotGap = 30;
    // Adds up what the columns take in full, each with the gap to its right. In a wide row with
    // popularity and cloud state, no creator and a tempo of 56 pixels that is 53 + 55 + 110 + 15 +
    // 28 + 15 + 56 = 332, against a nominal 243 + 51 = 294.
    auto needed = (m_showCreator ? 15 + 32 : 0) + (m_showCloudState ? 15 + 38 : 0) + (m_showPopularity && wide ? 15 + 40 : 0)
        + (wide ? dotGap + 10 + 5 + 65 : 0) + 15 + 28 + 15 + tempoWidth;
    // Where the middle has no room to spare either (wide rows up to about 790 pixels), the title, whose names are
    // shortened when long, gives up the rest of what the tempo and its full gap need, down to 100 pixels.
    auto titleCap = W < 845 ? 139 : 139 + (W - 844) / 2;
    const auto badgeRoom = (int)(64.0f * m_itemStatusLabel->m_scale * m_itemStatusLabel->m_secondScale);
    // What the middle has beyond the title, a gap of 12, the badge and 167 for the actions. At W =
    // 1000 with artwork, the columns of the example above and a badge of 64, the title's cap is
    // 139 + 78 = 217, and the slack is 1000 - 126 - 294 - 460 = 120.
    const auto slack = juce::jmax (0, W - L - nominal - (titleCap + 12 + badgeRoom + 167));
    if (wide)
    {
        // Slack is used first, then the dot's gap, then the title, and last the gap before the
        // tempo. In the example at W = 1000 the missing 38 come from the slack alone. At W = 760
        // the slack is 0: the dot's gap gives 20 and the title the other 18, falling from 139 to
        // 121, so R becomes 312 and the tempo keeps its gap of 15.
        const auto fromDot = juce::jlimit (0, dotGap - 10, needed - nominal - slack);
        dotGap -= fromDot;
        needed -= fromDot;
    }
    auto grow = juce::jmin (juce::jmax (0, needed - nominal), slack);
    const auto fromTitle = juce::jlimit (0, juce::jmax (0, titleCap - 100), needed - nominal - grow);
    titleCap -= fromTitle;
    grow += fromTitle;
    const auto tempoGap = 15 - juce::jlimit (0, 11, needed - nominal - grow);
    // Limited to what the left section leaves, so that the middle's width does not fall below 0.
    auto R = juce::jmin (W - L, nominal + grow);

    // The main tag's column holds the longest of the common instrument words whole. Where the tempo has its whole
    // column and gap, the tag takes what is left of the dot's gap, and from the title down to 100 pixels when that
    // makes the tag whole (a tag cut anyway leaves the title its room).
    if (tempoGap == 15)
    {
        const auto& tagFont = m_tagsLabel->getFont();
        const auto tagWidth
            = (int)std::ceil (juce::jmax (tagFont.getStringWidthFloat ("Percussion"), tagFont.getStringWidthFloat ("Woodwinds")));
        // What the tag lacks once the title, badge, actions and a gap of 15 have their room. In
        // the example at W = 1000, 67 pixels are left; a tag of 80 lacks 13, which come from the
        // dot's gap. That falls to 17, and the right section shrinks from 332 to 319.
        auto tagShort = tagWidth - (W - L - R - (titleCap + 12 + badgeRoom + 167) - 15);
        if (tagShort > 0 && wide)
        {
            const auto fromDot = juce::jmin (dotGap - 10, tagShort);
            dotGap -= fromDot;
            R -= fromDot;
            tagShort -= fromDot;
        }
        if (tagShort > 0 && tagShort <= titleCap - 100)
            titleCap -= tagShort;
    }
    // Columns are placed from the right edge inwards, so the order of the take calls is their
    // order on screen from right to left: creator, cloud state, popularity, indicator, size, key,
    // tempo. When R is too short, the tempo is the first to lose width.
    RightPacker right { W - R, R };
    int c = 0;

    m_avatarButton->setVisible (m_showCreator);
    if (m_showCreator)
    {
        const auto ax = right.take (15, 32, c);
        m_avatarButton->setBounds (ax + 2, 9, c - 4, H - 19);
    }

    if (m_showCloudState)
    {
        const auto cx = right.take (15, 38, c);
        m_cloudIconLabel->setBounds (cx, 0, c, H);
        m_cloudLoadingAnimation->setBounds (cx, 0, c, H);
        // The other branch hides both parts, so when the column is turned on again this brings
        // back the one that fits the item's state.
        updateCloudState();
    }
    else
    {
        m_cloudIconLabel->setVisible (false);
        m_cloudLoadingAnimation->setVisible (false);
    }

    const auto isFolder = m_file != nullptr && m_file->m_isFolder;
    m_popularityComponent->setVisible (m_showPopularity && wide && !isFolder);
    if (m_showPopularity && wide)
    {
        const auto px = right.take (15, 40, c);
        m_popularityComponent->setBounds (px, 0, c, H);
    }

    m_sizeIndicator->setVisible (wide && !isFolder);
    juce::Rectangle<int> dot;
    if (wide)
    {
        const auto dx = right.take (dotGap, 10, c);
        // The dot keeps its 10 pixels when its column is cut and is centred on what is left: with
        // c = 4 it starts 3 pixels to the left of the column.
        dot = { dx - (10 - c) / 2, (H - 10) / 2, 10, 10 };
        m_sizeIndicator->setBounds (dot);
    }

    m_sizeLabel->setVisible (wide && !isFolder);
    if (wide)
    {
        const auto sx = right.take (5, 65, c);
        m_sizeLabel->setBounds (sx, 0, c, H);
        // Reaches from the size text to the right edge of the dot, so the pointer can cross the
        // gap between them without leaving the hover area. A narrow row empties it, as neither of
        // them is shown there.
        m_sizeActiveComponent->setBounds (sx, 0, juce::jmax (0, dot.getRight() - sx), H);
    }
    else
    {
        m_sizeActiveComponent->setBounds ({});
    }

    {
        const auto kx = right.take (15, 28, c);
        m_keyTagLabel->setBounds (kx, 0, c, H);
        const auto tx = right.take (tempoGap, tempoWidth, c);
        m_tempoTagLabel->setBounds (tx, 0, c, H);
    }

    // Middle section: title, badge, actions and the main tag.
    const auto M = W - L - R;
    // The age is measured against the current time at each layout, so a badge that has run out
    // goes at the next layout and not by itself.
    const auto status = m_file != nullptr ? badgeStatus (m_file->m_created.time, m_file->m_modified.time,
                                                         MediaLibManager::lastUpdateDate.load(), juce::Time::currentTimeMillis())
                                          : 0;
    // Has to come before isVisible is read below, as the label's visibility decides how the
    // title's room is divided.
    if (status != m_badgeStatus)
    {
        m_badgeStatus = status;
        m_itemStatusLabel->setItemStatus (status);
    }

    const auto T = titleCap;
    const auto S = (int)(64.0f * m_itemStatusLabel->m_scale * m_itemStatusLabel->m_secondScale);
    auto rest = M;
    auto blockX = L;

    if (m_itemStatusLabel->isVisible())
    {
        const auto t = takeFrom (rest, T);
        m_titleLabel->setBounds (L, 0, t, H);
        const auto gap = takeFrom (rest, 12);
        const auto s = takeFrom (rest, S);
        const juce::Rectangle<int> badgeArea (L + t + gap, 0, s, H);
        m_itemStatusLabel->setCentrePosition (badgeArea.getCentre());
        blockX = L + t + gap + s;
    }
    else
    {
        // Without a badge the title also takes the badge's width and gap, so the actions start at
        // the same x in rows with and without one.
        const auto t = takeFrom (rest, T + S + 12);
        m_titleLabel->setBounds (L, 0, t, H);
        blockX = L + t;
    }

    // A middle up to 16 pixels short of the block's 167 (the narrowest wide rows) takes them from the gap before the
    // download control, so that the favourite keeps the block's last 15, the gap before the tempo that the other
    // columns have; a narrower middle cuts the block at its end.
    const auto lead = rest < 167 && rest >= 151 ? 22 - (167 - rest) : 22;
    // The 167 are 22 + 38 + 13 + 32 + 15 + 32 + 15. With rest = 160 the lead shrinks to 15 and the
    // block fits whole. With rest = 140 the lead stays 22 and the block is cut at its end, which
    // leaves the favourite 20 of its 32 pixels.
    const auto a = juce::jmin (rest, 167 - 22 + lead);
    {
        // A control narrower than its glyph would show a sliver of it (or the glyph's ellipsis): it is hidden until
        // the row has room.
        const auto place = [H] (juce::Component& control, int x, int width)
        {
            control.setBounds (x, 0, width, H);
            control.setVisible (width >= glyphWidthOf (control));
        };
        auto inBlock = a;
        auto bx = blockX + takeFrom (inBlock, lead);
        auto w = takeFrom (inBlock, 38);
        place (*m_downloadComponent, bx, w);
        bx += w + takeFrom (inBlock, 13);
        w = takeFrom (inBlock, 32);
        place (*m_addToButton, bx, w);
        bx += w + takeFrom (inBlock, 15);
        w = takeFrom (inBlock, 32);
        place (*m_favoriteButton, bx, w);
    }
    // The main tag ends a column's gap before the tempo, which starts where the right section begins when the
    // section is short of room: a tag as long as its box would otherwise run into the tempo.
    const auto tagsX = blockX + a;
    // The outer jmax keeps the tag's width at 0 or more when the tempo starts to the left of the
    // tag's place.
    const auto tagsRight = juce::jmax (tagsX, juce::jmin (L + M, m_tempoTagLabel->getX() - 15));
    m_tagsLabel->setBounds (tagsX, 0, tagsRight - tagsX, H);
}

void VTSoundListItem::paint (juce::Graphics& g)
{
    // Paints in layers: the hover background, the separator line, then the texts and the folder
    // picture. JUCE draws the visible children after this, on top of them.
    const auto& colours = theme();
    const auto W = getWidth();
    const auto H = getHeight();

    if (m_isHighlighted)
        g.fillAll (colours.getSoundItemHighlightedBackgroundColour());

    if (W > 0)
    {
        g.setColour (colours.getDefaultHeaderBarOrItemLineSeparatorColour());
        g.fillRect (0, H - 1, W, 1);
    }

    // The label is hidden, so this is the only place its text gets drawn. The playing colour is
    // passed in and not stored in the label, so the hover colours set by setHighlight are still
    // there when playing ends.
    m_titleLabel->drawTextAt (
        g, isSamplePlaying() ? VTAppColours::DefaultHighlightColour : m_titleLabel->findColour (juce::Label::textColourId),
        m_titleLabel->getPosition());
    m_tagsLabel->drawTextAt (g, m_tagsLabel->findColour (juce::Label::textColourId), m_tagsLabel->getPosition());

    if (m_file != nullptr && m_file->m_isFolder && m_folderImage.isValid())
        g.drawImageAt (m_folderImage, m_folderImageBounds.getX(), m_folderImageBounds.getY());
}

void VTSoundListItem::mouseUp (const juce::MouseEvent& e)
{
    // In JUCE a release still carries the button that was down, so this lets left clicks through
    // and stops the others, as well as releases that end a drag.
    if (!e.mods.isLeftButtonDown() || e.mouseWasDraggedSinceMouseDown() || m_file == nullptr || m_listBox == nullptr)
        return;

    // The row also listens to the artwork, so events of both arrive here and eventComponent tells
    // them apart. The item's pack is preferred to its collection; an item with neither opens
    // nothing, and the click goes no further.
    if (e.eventComponent == m_thumbnailImage.get())
    {
        if (m_file->m_packId != 0)
            m_listBox->notifyOpenPackClicked (SoundPackId { m_file->m_packId, PackType::Pack });
        else if (m_file->m_collectionId != 0)
            m_listBox->notifyOpenPackClicked (SoundPackId { m_file->m_collectionId, PackType::Collection });
        return;
    }

    // The hidden title label gets no mouse events of its own, so the row tests its bounds. Only
    // folders are opened here; a click on a sound's title starts the preview through the listener
    // set up in the constructor.
    if (m_titleLabel->getBounds().contains (e.getEventRelativeTo (this).getPosition()) && m_file->m_isFolder)
        m_listBox->notifyOpenFolderClicked (m_file.get());
}

juce::String VTSoundListItem::sizeTooltipText (juce::int64 totalSize, juce::int64 localSize)
{
    // Negative sizes are raised to 0 before the conversion: as an unsigned number, -1 would read
    // as about 18 exabytes.
    return VTMediaLibFile::formatFileSize ((juce::uint64)juce::jmax ((juce::int64)0, totalSize), 1) + " (incl "
        + VTMediaLibFile::formatFileSize ((juce::uint64)juce::jmax ((juce::int64)0, localSize), 1) + " already downloaded)";
}

//==============================================================================
juce::Array<VTMediaLibFile*> VTSoundListItem::actionItems() const
{
    // An action on a selected row applies to the whole selection. On an unselected row it applies
    // to that row's item alone and passes over the selection.
    if (m_isSelected && m_listBox != nullptr)
        return m_listBox->getSelectedData();
    juce::Array<VTMediaLibFile*> items;
    if (m_file != nullptr)
        items.add (m_file.get());
    return items;
}

void VTSoundListItem::previewThroughList()
{
    if (m_file == nullptr || m_listBox == nullptr)
        return;
    // The row is marked as playing right after the request, without waiting for the player;
    // playerStateChanged later sets the mark from what the player component shows.
    m_listBox->notifyPlaySoundClicked (m_file.get(), false);
    m_listBox->preloadItems (m_row);
    setPlaying (true);
    repaint();
}

void VTSoundListItem::buttonClicked (juce::Button* button)
{
    // Download, cancel, play and pause do not come through here: their controls report to the
    // listener methods further down.
    if (button == m_favoriteButton.get())
    {
        auto items = actionItems();
        if (!items.isEmpty())
            MediaLibHelper::performFavourite (items);
    }
    else if (button == m_addToButton.get())
    {
        showAddToMenu();
    }
    else if (button == m_avatarButton.get())
    {
        showCreatorProfile();
    }
}

void VTSoundListItem::showAddToMenu()
{
    if (m_listBox == nullptr || m_listBox->getMediaItemsModel() == nullptr)
        return;
    // Copied so that the range check, the selection and the menu use one number even if setRowInfo
    // changes m_row in between.
    const auto row = m_row;
    if (!juce::isPositiveAndBelow (row, m_listBox->getMediaItemsModel()->size()))
        return; // a stale row

    // A row outside the selection is selected first, so that the selected items handed to the menu
    // include it. A row already selected leaves the selection as it is, and the menu then acts on
    // all of it.
    if (!m_listBox->isRowSelected (row))
        m_listBox->selectRow (row, false, true);

    VTPopupMenu::Options options;
    options.targetArea = m_addToButton->getScreenBounds();
    options.arrowTarget = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    m_listBox->showPopupMenuFor (m_listBox->getSelectedData(), row, options);
}

void VTSoundListItem::showCreatorProfile()
{
    if (m_file == nullptr)
        return;
    MediaLibHelper::showDialog (new VTUserProfileDialog (m_file->m_creator), this);
}

void VTSoundListItem::downloadButtonClicked()
{
    MediaLibHelper::downloadFiles (actionItems());
}

void VTSoundListItem::cancelButtonClicked()
{
    MediaLibHelper::cancelDownloadingFiles (actionItems());
}

void VTSoundListItem::playButtonClicked()
{
    previewThroughList();
}

void VTSoundListItem::pauseButtonClicked()
{
    // The manager is found through the component's parents, so the click does nothing while there
    // is no PlayerManagerHolder above it or the holder has no manager.
    if (auto* holder = m_playerComponent->findParentComponentOfClass<PlayerManagerHolder>())
        if (auto* manager = holder->getManager())
            manager->pause();
}

void VTSoundListItem::playerStateChanged()
{
    setPlaying (isSamplePlaying());
    // An unhighlighted row shows the play control while its player is active and the type glyph
    // otherwise. In a highlighted row the visibility was set by setHighlight and is left alone.
    if (!m_isHighlighted)
    {
        auto& player = *m_playerComponent;
        const auto idle = player.m_isStopped || !player.m_isPlayable;
        const auto isFolder = m_file != nullptr && m_file->m_isFolder;
        player.setVisible (!idle);
        m_typeIconLabel->setVisible (idle && !isFolder);
    }
    repaint();
}

void VTSoundListItem::loadingImageFinished (std::shared_ptr<VTThumbnail>)
{
    // Which picture has arrived is not looked at: both are tried again, and updateThumbnail skips
    // one that is already shown.
    updateThumbnail();
    updateAvatar();
    repaint();
}

void VTSoundListItem::appColourThemeChanged()
{
    updateColours();
    repaint();
}

void VTSoundListItem::hoverChanged (const juce::MouseEvent& e)
{
    if (e.eventComponent == m_sizeLabel.get() || e.eventComponent == m_sizeIndicator.get())
        updateSize();
    // The children count as part of the row, so the exit event raised when the pointer moves from
    // the row onto one of its buttons does not end the highlight.
    setHighlight (isMouseOver (true), true);
}

void VTSoundListItem::VTMediaLibFileFavedChanged (VTMediaLibFile*)
{
    applyFavouriteColours();
    repaint();
}

void VTSoundListItem::VTMediaLibFileChanged (VTMediaLibFile* file)
{
    m_isBound = false; // the item changed: show it again in full
    setData (file, m_isSelected);
}

void VTSoundListItem::tagListChanged()
{
    auto* file = m_file.get();
    // A row that is not bound gets its tags from its next full setData.
    if (file == nullptr || !m_isBound)
        return;

    const auto text = VTMediaLibFile::formatTags (file->m_tags);
    // An unchanged text ends here, which saves a layout and a repaint.
    if (text == m_tagsLabel->getText())
        return;

    m_tagsLabel->setText (text, juce::dontSendNotification);
    resized();
    repaint();
}

void VTSoundListItem::VTMediaLibFileStateChanged (VTMediaLibFile*)
{
    updateCloudState();
}

void VTSoundListItem::VTMediaLibFileRatingChanged (VTMediaLibFile*)
{
    updatePopularity();
}

void VTSoundListItem::VTMediaLibFileProgressChanged (VTMediaLibFile* file)
{
    // Only a progress below 0 is acted on: the size, the on-disk state and the colours are then
    // taken afresh. Other steps pass without a repaint from here, so a running download does not
    // redraw the whole row each time.
    if (file != nullptr && file->getProgress() < 0.0f)
    {
        updateSize();
        updateColours();
        repaint();
    }
}

//==============================================================================
juce::Image VTSoundListItem::folderImage (bool night)
{
    // Our own folder glyph: a tab and a body with rounded corners.
    const juce::int64 key = night ? 0x5654'464F'4C44'4E31 : 0x5654'464F'4C44'4431;
    // The key depends on the theme, so rows share one picture for each and a change of theme does
    // not bring back the other's.
    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    juce::Image image (juce::Image::ARGB, 29, 27, true);
    {
        juce::Graphics g (image);
        const auto body = night ? juce::Colour (0xFF8C8C96) : juce::Colour (0xFF6E6E7A);
        const auto tab = night ? juce::Colour (0xFF6E6E78) : juce::Colour (0xFF55555F);
        g.setColour (tab);
        g.fillRoundedRectangle (1.0f, 3.0f, 12.0f, 6.0f, 2.0f);
        g.setColour (body);
        // Drawn from y 6 over the tab, which spans 3 to 9, so 3 pixels of the tab stay visible
        // above the body.
        g.fillRoundedRectangle (1.0f, 6.0f, 27.0f, 19.0f, 3.0f);
    }
    juce::ImageCache::addImageToCache (image, key);
    return image;
}

juce::Image VTSoundListItem::defaultArtwork()
{
    // Our own artwork: concentric rings over a dark diagonal gradient.
    static constexpr juce::int64 key = 0x5654'4152'5457'4F52;
    // The artwork does not depend on the theme, so one key is enough. Rows that share the cached
    // image also let updateThumbnail recognise it as unchanged.
    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    constexpr int side = 620;
    juce::Image image (juce::Image::ARGB, side, side, true);
    {
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF454A5E), 0.0f, 0.0f, juce::Colour (0xFF24262F), (float)side,
                                                 (float)side, false));
        g.fillAll();
        g.setColour (juce::Colour (0x40B0B6D0));
        // The radii run from 44 to 220 in steps of 44, so the outermost ring stays well inside the
        // half side of 310.
        for (int ring = 1; ring <= 5; ++ring)
        {
            const auto radius = 44.0f * (float)ring;
            g.drawEllipse (side / 2.0f - radius, side / 2.0f - radius, radius * 2.0f, radius * 2.0f, 6.0f);
        }
        g.setColour (juce::Colour (0xFF9AA0BC));
        // The disc's radius of 26 leaves a clear space before the first ring at 44.
        g.fillEllipse (side / 2.0f - 26.0f, side / 2.0f - 26.0f, 52.0f, 52.0f);
    }
    juce::ImageCache::addImageToCache (image, key);
    return image;
}
