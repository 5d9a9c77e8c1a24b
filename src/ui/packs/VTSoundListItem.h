#pragma once

#include "app/VTUIModel.h"
#include "core/DelayRunner.h"
#include "model/VTMediaLibFile.h"
#include "model/VTThumbnail.h"
#include "ui/packs/VTMediaItemComponent.h"
#include "ui/widgets/PreparedTextLabel.h"
#include "ui/widgets/VTSoundItemDownloadComponent.h"
#include "ui/widgets/VTSoundItemPlayerComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ItemStatusLabel;
class LoadingAnimating;
class VTIconWithTextButton;
class VTPopularityComponent;
class VTSizeIndicator;

/** One library item (sound, instrument, sound source or folder) as a 47-pixel row of the media list: artwork,
    play control, title, badge, main tag, download, add-to and favourite controls, tempo, key, size, popularity,
    cloud state and the creator's avatar. The type view chooses the optional columns. The title and tag labels
    are never shown: the row paints their texts. Every label keeps its laid-out text, so that painting a row
    lays out no text unless one changed. The row paints straight into the list (no image of its own: a scroll
    step moves every row, which would clear, paint and copy out every row's image). Message thread. */
class VTSoundListItem : public VTMediaItemComponent,
                        public juce::Button::Listener,
                        public VTSoundItemDownloadComponent::Listener,
                        public VTSoundItemPlayerComponent::Listener,
                        private VTMediaLibFile::Listener,
                        public UIModel::VTUIModelDefaultListener,
                        public VTThumbnail::Listener
{
public:
    VTSoundListItem (int row, VTMediaItemsListBox* listBox);
    ~VTSoundListItem() override;

    //==============================================================================
    bool isSamplePlaying() const override;
    void setRowInfo (int row, VTMediaItemsListBox* listBox) override;
    void setPlaying (bool playing) override { m_isPlaying = playing; }
    void setKeyPressed (bool keyPressed) override { m_isKeyPressed = keyPressed; }
    void setData (VTMediaLibFile* file, bool isSelected) override;
    VTMediaLibFile* getData() const override { return m_file.get(); }
    int getTitleX() override { return m_titleLabel->getX(); }
    int getTitleRightX() override { return m_titleLabel->getX() + 100; }
    void setMediaItemTypeView (VTMediaItemTypeView typeView) override;
    void downloadRelatedMediaFile() override;
    bool setHighlight (bool highlighted, bool repaintNow) override;

    /** The resting colours of the children, from the current theme. */
    void updateColours();
    /** The size text and the local-components dot. */
    void updateSize();
    /** The artwork: the item's loaded picture, else the default one. */
    void updateThumbnail();

    /** The title as the row shows it: cut at its last "." (not for a folder), every word capitalised. */
    static juce::String displayTitle (const juce::String& title, bool isFolder);
    /** The badge for the item's times: 1 new, 2 updated, 0 none. */
    static int badgeStatus (juce::int64 createdMs, juce::int64 modifiedMs, juce::int64 lastUpdateMs, juce::int64 nowMs);
    /** The folder picture of the day or the night theme (29 x 27, drawn once and kept). */
    static juce::Image folderImage (bool night);
    /** The artwork of an item without a picture (620 x 620, drawn once and kept). */
    static juce::Image defaultArtwork();
    /** The size tooltip's text: the total size and what of it is on disk already. */
    static juce::String sizeTooltipText (juce::int64 totalSize, juce::int64 localSize);

    //==============================================================================
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void buttonClicked (juce::Button* button) override;
    void downloadButtonClicked() override;
    void cancelButtonClicked() override;
    void playButtonClicked() override;
    void pauseButtonClicked() override;
    void playerStateChanged() override;
    void loadingImageFinished (std::shared_ptr<VTThumbnail> thumbnail) override;
    void appColourThemeChanged() override;

    //==============================================================================
    class CustomImageComponent;
    class AvatarIconLookAndFeel;
    class SoundListItemMouseListener;
    class SizeLabelMouseListener;

    bool m_isSelected = false;
    bool m_isHighlighted = false;
    std::unique_ptr<SoundListItemMouseListener> m_mouseListener;
    std::unique_ptr<SizeLabelMouseListener> m_sizeMouseListener;
    juce::WeakReference<VTMediaLibFile> m_file;
    juce::Image m_folderImage;
    juce::Rectangle<int> m_folderImageBounds;
    std::unique_ptr<juce::ImageComponent> m_thumbnailImage; ///< a CustomImageComponent
    std::unique_ptr<VTSoundItemPlayerComponent> m_playerComponent;
    std::unique_ptr<PreparedTextLabel> m_titleLabel;
    std::unique_ptr<PreparedTextLabel> m_typeIconLabel;
    std::unique_ptr<PreparedTextLabel> m_tagsLabel;
    std::unique_ptr<ItemStatusLabel> m_itemStatusLabel;
    std::unique_ptr<VTSoundItemDownloadComponent> m_downloadComponent;
    std::unique_ptr<VTIconWithTextButton> m_addToButton;
    std::unique_ptr<VTIconWithTextButton> m_favoriteButton;
    std::unique_ptr<PreparedTextLabel> m_tempoTagLabel;
    std::unique_ptr<PreparedTextLabel> m_keyTagLabel;
    std::unique_ptr<PreparedTextLabel> m_sizeLabel;
    std::unique_ptr<VTSizeIndicator> m_sizeIndicator;
    std::unique_ptr<juce::Component> m_sizeActiveComponent;
    std::unique_ptr<VTPopularityComponent> m_popularityComponent;
    std::unique_ptr<PreparedTextLabel> m_cloudIconLabel;
    std::unique_ptr<LoadingAnimating> m_cloudLoadingAnimation;
    std::unique_ptr<AvatarIconLookAndFeel> m_avatarLookAndFeel;
    std::unique_ptr<juce::ImageButton> m_avatarButton;
    std::shared_ptr<VTThumbnail> m_thumbnail;
    bool m_showThumbnail = true;
    bool m_showPopularity = true;
    bool m_showCloudState = true;
    bool m_showCreator = true;
    std::unique_ptr<DelayRunner> m_clickDelay;
    bool m_isBound = false; ///< setData has shown the current item once
    int m_badgeStatus = -1; ///< the status last given to the badge

private:
    void VTMediaLibFileFavedChanged (VTMediaLibFile*) override;
    void VTMediaLibFileChanged (VTMediaLibFile* file) override;
    void tagListChanged() override;
    void VTMediaLibFileStateChanged (VTMediaLibFile*) override;
    void VTMediaLibFileRatingChanged (VTMediaLibFile*) override;
    void VTMediaLibFileProgressChanged (VTMediaLibFile* file) override;

    void applyFavouriteColours();
    void updateCloudState();
    void updatePopularity();
    void updateAvatar();
    void hoverChanged (const juce::MouseEvent& e);
    /** The list's selected items when this row is selected, else this row's item alone. */
    juce::Array<VTMediaLibFile*> actionItems() const;
    void previewThroughList();
    /** Opens the item menu of the add-to button for the selection (this row selected alone when it was not). */
    void showAddToMenu();
    /** The creator's profile card in the nearest dialog holder. */
    void showCreatorProfile();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTSoundListItem)
};
