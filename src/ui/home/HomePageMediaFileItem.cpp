/*
 * Shows one sound as a row and turns clicks, drags and hovering into playback, favourite, download
 * and drag-out requests. The file is held by weak reference, so the methods that use it test for
 * null first. The constructor makes the children before bindFile, which registers the listeners
 * and fills texts and colours; updateThumbnail comes last because it needs the thumbnail bound
 * there. Afterwards the listener callbacks read the file or thumbnail again. The m_keepShown flag
 * of the player component is shared by mouseUp, hoverChanged and paint, which together decide when
 * the play button is visible.
 */
#include "ui/home/HomePageMediaFileItem.h"

#include "app/MediaLibHelper.h"
#include "app/VTUIModel.h"
#include "audio/AudioPlayManager.h"
#include "audio/PlayerManagerHolder.h"
#include "core/FileSystemWatcher.h"
#include "core/VTIcomoonIcons.h"
#include "core/VTStringUtils.h"
#include "library/MediaLibManager.h"
#include "ui/lookandfeel/Cursors.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <utility>

namespace
{
// Looked up at each call, so updateColours picks up a theme that changed after the item was made.
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

juce::String glyph (int codePoint)
{
    return juce::String::charToString ((juce::juce_wchar)codePoint);
}

// The minimum scale of 1 stops JUCE from squeezing long text, and the empty border makes the text
// start exactly at the x that resized() computes.
std::unique_ptr<juce::Label> createLabel (const juce::String& name, const juce::String& text, float height, bool secondary)
{
    auto label = std::make_unique<juce::Label> (name, text);
    label->setFont (VTFonts::getInstance()
                        ->getFont (secondary ? VTFonts::SofiaProRegularItalic : VTFonts::SofiaProMedium)
                        .withHeight (height));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setMinimumHorizontalScale (1.0f);
    label->setBorderSize ({});
    return label;
}

/** The soft shadow under every item's thumbnail, made once and only scaled afterwards. */
const juce::Image& thumbnailShadow()
{
    // paint() stretches this image onto the 55 by 55 thumbnail, a factor of 0.22: the 243 wide
    // outline becomes about 53.5 and the blur radius of 20 about 4.4.
    static const juce::Image shadow = []
    {
        juce::Image image (juce::Image::ARGB, 250, 250, true);
        juce::Graphics g (image);
        juce::Path outline;
        outline.addRoundedRectangle (2.0f, 2.0f, 243.0f, 243.0f, 7.0f);
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8)0x1A), 20, {}).drawForPath (g, outline);
        return image;
    }();
    return shadow;
}

constexpr int favouriteGlyph = 0xE929;
// Compared with the rounded distance: 5.6 pixels counts as 6 and can start a drag, 5.4 does not.
constexpr int dragThreshold = 6;
} // namespace

juce::String HomePageMediaFileItem::kindGlyph (MediaMainType type)
{
    switch (type)
    {
    case MediaMainType::Loops:
        return glyph (0xE9CD);
    case MediaMainType::OneShots:
        return glyph (0xE9BC);
    case MediaMainType::Instruments:
        return glyph (0xE9C8);
    case MediaMainType::None:
    case MediaMainType::SoundSource:
    default:
        return {};
    }
}

HomePageMediaFileItem::HomePageMediaFileItem (VTMediaLibFile* file)
{
    // The row is drawn from a cached image, so a change to state that paint() reads, such as
    // m_isHighlighted, needs a repaint() to show.
    setBufferedToImage (true);
    m_dragFilesOut = [] (const juce::StringArray& files) { FileSystemWatcher::performExternalDragDropOfFiles (files, false); };

    m_playerComponent = std::make_unique<VTSoundItemPlayerComponent> ("m_playerComponent", 32.0f);
    m_playerComponent->addListener (this);
    m_playerComponent->m_keepShown = false;
    // Added hidden: hovering or a click on the title makes it visible later.
    addChildComponent (*m_playerComponent);

    m_title = createLabel ("m_title", {}, 17.5f, false);
    // The label receives the mouse events over the title, so they reach this item only through
    // this listener. The handlers tell them from the row's own by eventComponent.
    m_title->addMouseListener (this, true);
    addAndMakeVisible (*m_title);

    m_tags = createLabel ("m_tags", {}, 17.0f, true);
    addAndMakeVisible (*m_tags);

    m_typeIconLabel = std::make_unique<juce::Label> ("m_typeIconLabel", glyph (0xE9CD));
    m_typeIconLabel->setFont (VTIcomoonIcons::getFont().withHeight (22.0f));
    m_typeIconLabel->setJustificationType (juce::Justification::centredLeft);
    m_typeIconLabel->setMinimumHorizontalScale (1.0f);
    m_typeIconLabel->setBorderSize ({});
    addAndMakeVisible (*m_typeIconLabel);

    m_favoriteButton = std::make_unique<VTIconWithTextButton> ("m_favoriteButon", (VTIcomoonIcons::ICON)favouriteGlyph, 22.0f,
                                                               juce::String(), VTIconWithTextLookAndFeel::ICON_ONLY);
    m_favoriteButton->setWantsKeyboardFocus (false);
    m_favoriteButton->addListener (this);
    addAndMakeVisible (*m_favoriteButton);

    m_downloadComponent
        = std::make_unique<VTSoundItemDownloadComponent> ("m_downloadComponent", VTSoundItemDownloadComponent::PLAIN);
    m_downloadComponent->setBaseColour (theme().getDefaultFontIconColourOff());
    m_downloadComponent->updateColours();
    // bindFile passes the file to the player component only, so the download component gets it
    // here.
    m_downloadComponent->updateMediaFile (file);
    m_downloadComponent->addListener (this);
    addAndMakeVisible (*m_downloadComponent);

    // One outline serves as the clip of the picture and the shape of the highlight; its bounds are
    // where picture and shadow are drawn.
    m_thumbnailPath.addRoundedRectangle (0.0f, 0.0f, 55.0f, 55.0f, 7.0f);
    m_thumbnailArea = m_thumbnailPath.getBounds();

    // bindFile returns early for a null file, so this call gives colours to an item without one.
    // With a file they are set again once its favourite flag can be read.
    updateColours();
    bindFile (file);
    updateThumbnail();
}

HomePageMediaFileItem::~HomePageMediaFileItem()
{
    // The thumbnail is shared and can outlive this item, so the item must leave its listeners. The
    // file may already be gone, in which case the weak reference gives null.
    if (m_thumbnail != nullptr)
        m_thumbnail->removeListener (this);
    if (auto* file = m_file.get())
        file->removeListener (this);

    // The children go here, while the image, the thumbnail and the other members that the
    // callbacks use still exist.
    m_playerComponent.reset();
    m_downloadComponent.reset();
    m_favoriteButton.reset();
    m_typeIconLabel.reset();
    m_tags.reset();
    m_title.reset();
}

juce::Button& HomePageMediaFileItem::getFavoriteButton()
{
    return *m_favoriteButton;
}

void HomePageMediaFileItem::bindFile (VTMediaLibFile* file)
{
    // The old sound's listeners are dropped before the members are overwritten; afterwards there
    // would be no pointer left to unregister with.
    if (m_thumbnail != nullptr)
        m_thumbnail->removeListener (this);
    if (auto* previous = m_file.get())
        previous->removeListener (this);

    m_file = file;
    m_thumbnail = nullptr;
    if (file == nullptr)
        return;

    file->addListener (this);
    m_thumbnail = file->getThumbnail();
    if (m_thumbnail != nullptr)
        m_thumbnail->addListener (this);

    m_playerComponent->updateMediaFile (file);
    // Sampled at binding: hoverChanged works from this copy and does not ask the file again.
    m_isPlayable = file->isPlayable();
    updateTexts();
    updateColours();
}

void HomePageMediaFileItem::updateTexts()
{
    auto* file = m_file.get();
    if (file == nullptr)
        return;

    // Labels keep a text equal to the one they hold without repainting, so items that did not change cost nothing.
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;
    {
        // Only the copy is made under the lock. The shared pointers keep the tags alive while the
        // text is formatted after its release.
        const juce::ScopedLock sl (file->m_contentLock);
        tags = file->m_tags;
    }
    m_title->setText (VTStringUtils::capitalizeWords (file->m_title), juce::dontSendNotification);
    m_tags->setText (VTMediaLibFile::formatTags (tags), juce::dontSendNotification);

    if (file->m_isFolder)
    {
        m_typeIconLabel->setText ({}, juce::dontSendNotification);
        m_typeIconLabel->setVisible (false);
    }
    else
    {
        m_typeIconLabel->setText (kindGlyph (file->m_mainType), juce::dontSendNotification);
    }
}

void HomePageMediaFileItem::updateThumbnail()
{
    // The shared picture of a sound without one, decoded once for every item.
    static const juce::Image defaultImage = MediaLibHelper::getDefaultThumbnail();

    if (m_thumbnail != nullptr)
    {
        // If no valid picture is available yet, the default one stands in until
        // loadingImageFinished delivers one.
        m_thumbnail->load (false);
        m_image = m_thumbnail->getImage();
    }
    if (!m_image.isValid())
        m_image = defaultImage;
    resized();
    repaint();
}

void HomePageMediaFileItem::updateColours()
{
    const auto& colours = theme();
    m_title->setColour (juce::Label::textColourId, colours.getMainTitleFontColour());
    m_tags->setColour (juce::Label::textColourId, colours.getTagsFontColour());
    m_typeIconLabel->setColour (juce::Label::textColourId, colours.getTagsFontColour());
    m_downloadComponent->setBaseColour (colours.getDefaultFontIconColourOff());
    m_downloadComponent->updateColours();

    // Without a file the button takes the colour of a sound that is not a favourite.
    const auto* file = m_file.get();
    const bool favourite = file != nullptr && file->m_favourite;
    m_favoriteButton->setColour (juce::TextButton::textColourOffId,
                                 favourite ? colours.getDefaultFontIconColourOn() : colours.getDefaultFontIconColourOff());
    m_favoriteButton->setColour (juce::TextButton::textColourOnId, colours.getDefaultFontIconColourOn());
    repaint();
}

void HomePageMediaFileItem::resized()
{
    // In the grid's 306 by 60 cell the thumbnail is 55 square, the texts start at x 67 and 239
    // pixels remain. The title takes 164, the favourite button 28 from x 231 and the download
    // button 36 from x 259. Below, the glyph takes 26 and the tags 189 from x 97.
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    const int thumbWidth = juce::jmin (w, 55), thumbHeight = juce::jmin (h, 55);
    m_playerComponent->setBounds ((thumbWidth - 32) / 2, (thumbHeight - 32) / 2, 32, 32);

    // The gap shrinks before the texts could start outside the item: at width 60 it is 5, so x0 is
    // 60 and nothing remains.
    const int x0 = thumbWidth + juce::jmin (w - thumbWidth, 12);
    const int rest = w - x0;
    const int rowHeight = juce::jmin (h, 30);

    const int titleWidth = juce::jmin (rest, 164);
    // The label stays 164 wide even with less room and is centred on that room: with 100 pixels
    // left it starts 32 to the left of x0.
    m_title->setBounds (x0 - (164 - titleWidth) / 2, (rowHeight - 16) / 2, 164, 16);

    const int favouriteWidth = juce::jmin (rest - titleWidth, 28);
    m_favoriteButton->setBounds (x0 + titleWidth, 0, favouriteWidth, rowHeight);
    m_downloadComponent->setBounds (x0 + titleWidth + favouriteWidth, 0, juce::jmin (rest - titleWidth - favouriteWidth, 36),
                                    rowHeight);

    const int glyphWidth = juce::jmin (rest, 26);
    m_typeIconLabel->setBounds (x0, rowHeight, glyphWidth, thumbHeight - rowHeight);
    const int gap = juce::jmin (rest - glyphWidth, 4);
    // Twenty pixels stay free at the right. In a narrow item this goes negative, for example 40 -
    // 26 - 4 - 20 = -10, hence the clamp to 0 below.
    const int tagsWidth = rest - glyphWidth - gap - 20;
    m_tags->setBounds (x0 + glyphWidth + gap, rowHeight, juce::jmax (0, tagsWidth), thumbHeight - rowHeight);
}

void HomePageMediaFileItem::paint (juce::Graphics& g)
{
    if (m_file.get() == nullptr)
        return;

    // Drawn before the clip is set, since the rounded clip would cut off the shadow's corners.
    g.drawImage (thumbnailShadow(), m_thumbnailArea);

    if (m_playerComponent->m_keepShown)
        m_playerComponent->setVisible (true);
    // Once playback has stopped and the mouse is elsewhere, the button is hidden and the flag
    // cleared, which hands its visibility back to hoverChanged.
    if (m_playerComponent->m_isStopped && !isMouseOver (true))
    {
        m_playerComponent->setVisible (false);
        m_playerComponent->m_keepShown = false;
    }

    g.saveState();
    g.reduceClipRegion (m_thumbnailPath);
    g.drawImage (m_image, m_thumbnailArea);
    // Alpha 0x66 is 102 of 255, so 40 percent black dims the picture under the play button.
    if (m_isHighlighted)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8)0x66));
        g.fillPath (m_thumbnailPath);
    }
    g.restoreState();
}

void HomePageMediaFileItem::hoverChanged()
{
    // Children count as well: moving onto one sends the row a mouseExit although the mouse is
    // still inside it.
    const bool over = isMouseOver (true);
    // While m_keepShown is set, leaving the row must not hide the button of a sound started from
    // its title.
    if (!m_playerComponent->m_keepShown)
        m_playerComponent->setVisible (over && m_isPlayable);
    m_isHighlighted = over && m_isPlayable;
    repaint();
}

void HomePageMediaFileItem::mouseEnter (const juce::MouseEvent&)
{
    hoverChanged();
}

void HomePageMediaFileItem::mouseExit (const juce::MouseEvent&)
{
    hoverChanged();
}

juce::StringArray HomePageMediaFileItem::draggableFiles() const
{
    // The one rule for files leaving the application: existing regular files inside the user's folder.
    auto* file = m_file.get();
    return file != nullptr ? MediaLibHelper::filesForDragOut ({ file }) : juce::StringArray();
}

void HomePageMediaFileItem::mouseDown (const juce::MouseEvent& e)
{
    // Remembered for mouseUp, which plays only when the press began on the title.
    m_pressedOnTitle = e.eventComponent == m_title.get();
}

void HomePageMediaFileItem::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent != m_title.get())
        return;

    if (!m_isDragging)
    {
        // With no file to hand out the gesture never becomes a drag, so releasing it still counts
        // as a click and plays.
        if (juce::roundToInt (e.getDistanceFromDragStart()) >= dragThreshold && !draggableFiles().isEmpty())
        {
            m_isDragging = true;
            m_dragSource = e.originalComponent;
            m_title->setMouseCursor (Cursors::copying());
        }
        if (!m_isDragging)
            return;
    }

    // Inside the window the drag only shows its cursor; the files are handed out once the pointer
    // has left the window's bounds.
    auto* window = getTopLevelComponent();
    const auto screenPoint = e.getScreenPosition();
    if (window != nullptr && window->getScreenBounds().contains (screenPoint))
        return;

    // One drag out per gesture.
    if (m_handedOut)
        return;
    // Asked again because the file may have disappeared since the drag began.
    const auto files = draggableFiles();
    if (!files.isEmpty() && m_dragFilesOut != nullptr)
    {
        // Set before the call, so that drag events arriving while it runs cannot hand the files
        // out twice.
        m_handedOut = true;
        m_dragFilesOut (files);
    }
}

void HomePageMediaFileItem::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent != m_title.get())
        return;
    // A release that ends a press made elsewhere plays nothing.
    const bool pressedOnTitle = std::exchange (m_pressedOnTitle, false);

    if (!m_isDragging)
    {
        if (!pressedOnTitle)
            return;
        // The same path as the play button. The flag set next keeps the button visible when the
        // mouse leaves.
        playButtonClicked();
        m_playerComponent->m_keepShown = true;
        m_playerComponent->setVisible (true);
        repaint();
        return;
    }

    // A drag ends without playing, even if it never left the window. The source is a safe pointer
    // because the component may have been deleted meanwhile.
    if (auto* source = m_dragSource.getComponent())
        source->setMouseCursor (juce::MouseCursor::NormalCursor);
    m_title->setMouseCursor (juce::MouseCursor::NormalCursor);
    m_isDragging = false;
    m_handedOut = false;
}

void HomePageMediaFileItem::buttonClicked (juce::Button* button)
{
    auto* file = m_file.get();
    if (button != m_favoriteButton.get() || file == nullptr)
        return;

    // Shown at once, sent off the message thread; a refusal or no answer puts the flag and the glyph back.
    // The flag is written under the item's data lock, as every shown field is: other threads copy the item's fields.
    const auto setFavourite = [] (VTMediaLibFile& item, bool favourite)
    { item.refreshFields ([favourite] (VTMediaLibFile::Data& d) { d.favourite = favourite; }); };
    const bool wanted = !file->m_favourite;
    setFavourite (*file, wanted);
    // This item listens to the file too, so its own glyph changes through this notice, not here.
    file->m_listeners.callAsync (&VTMediaLibFile::Listener::VTMediaLibFileFavedChanged, file);

    auto* manager = MediaLibManager::getInstanceWithoutCreating();
    if (manager == nullptr)
    {
        // With no manager to store the change, the flag is put back and a second notice restores
        // the glyph.
        setFavourite (*file, !wanted);
        file->m_listeners.callAsync (&VTMediaLibFile::Listener::VTMediaLibFileFavedChanged, file);
        return;
    }

    // A count, not a flag: two quick clicks make two requests, and isFavouriteRequestRunning stays
    // true until both are answered.
    ++m_favouriteRequests;
    // The item and the file are tracked separately: a rebuilt grid may have dropped this item
    // before the answer, yet the file's flag must still be restored.
    juce::WeakReference<HomePageMediaFileItem> self (this);
    juce::WeakReference<VTMediaLibFile> weakFile (file);
    manager->modifyFavoriteAndAnswerAsync (file,
                                           [self, weakFile, wanted, setFavourite] (bool stored)
                                           {
                                               if (self != nullptr)
                                                   --self->m_favouriteRequests;
                                               auto* target = weakFile.get();
                                               // A refusal undoes only its own change. If a click
                                               // on and then a click off precede the first answer,
                                               // the flag is already off, differs from the wanted
                                               // on, and stays as the later click left it.
                                               if (stored || target == nullptr || target->m_favourite != wanted)
                                                   return;
                                               setFavourite (*target, !wanted);
                                               target->m_listeners.callAsync (
                                                   &VTMediaLibFile::Listener::VTMediaLibFileFavedChanged, target);
                                           });
}

void HomePageMediaFileItem::VTMediaLibFileChanged (VTMediaLibFile* file)
{
    // A rename or a change of tags in place: the item stays where it is, only its texts follow.
    if (file != nullptr && file == m_file.get())
        updateTexts();
}

void HomePageMediaFileItem::playButtonClicked()
{
    m_playerComponent->playItem (nullptr, {});
}

void HomePageMediaFileItem::pauseButtonClicked()
{
    // The manager is looked up through the parents at each click; outside a holder, or when it has
    // no manager, nothing happens.
    if (auto* holder = m_playerComponent->findParentComponentOfClass<PlayerManagerHolder>())
        if (auto* manager = holder->getManager())
            manager->pause();
}

void HomePageMediaFileItem::downloadButtonClicked()
{
    if (auto* file = m_file.get())
        MediaLibHelper::downloadFiles ({ file });
}

void HomePageMediaFileItem::cancelButtonClicked()
{
    if (auto* file = m_file.get())
        MediaLibHelper::cancelDownloadingFiles ({ file });
}

void HomePageMediaFileItem::VTMediaLibFileFavedChanged (VTMediaLibFile*)
{
    // updateColours reads the flag from the bound file, so the argument is not needed.
    updateColours();
}

void HomePageMediaFileItem::loadingImageFinished (std::shared_ptr<VTThumbnail> thumbnail)
{
    if (thumbnail == nullptr)
        return;
    thumbnail->load (false);
    const auto image = thumbnail->getImage();
    // An invalid result keeps the picture already shown, which may be the default one.
    if (image.isValid() && image != m_image)
        m_image = image;
    repaint();
}
