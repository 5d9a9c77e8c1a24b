#pragma once

#include "app/VTUIModel.h"
#include "core/FeatureFlaggable.h"
#include "model/VTSoundPack.h"
#include "model/VTThumbnail.h"
#include "ui/collections/VTModelViewComponent.h"
#include "ui/packs/VTSoundPackTooltipSupporter.h"
#include "ui/widgets/VTSoundItemDownloadComponent.h"
#include "ui/widgets/VTSoundItemPlayerComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ItemStatusLabel;
class ShadowCacher;
class VTIconWithTextButton;
class VTPopupMenu;
class VTSoundPacksComponentView;
class VTUnderlinedLabelLookAndFeel;

/** The tile of one pack or collection in the pack grids: its artwork with a drop shadow and rounded corners,
    a status badge, its name, its sound count and its subtitle. While the mouse is over it a dark overlay and
    three controls show: the preview, the download and a round "view" button. A click opens the pack, a right
    click opens its menu; it can be dragged and takes dropped audio files. It owns no data: it binds to a
    shared pack and asks its pack view to open packs and start previews. Message thread. */
class VTSoundPackComponent : public VTModelItemComponent,
                             public juce::FileDragAndDropTarget,
                             public VTSoundItemPlayerComponent::Listener,
                             public VTSoundItemDownloadComponent::Listener,
                             public UIModel::VTUIModelDefaultListener,
                             public juce::Button::Listener,
                             public VTThumbnail::Listener,
                             public VTSoundPack::Listener,
                             public FeatureFlaggable,
                             public VTSoundPackTooltipSupporter
{
public:
    /** The context menu's item ids. */
    enum MenuItem : int
    {
        menuHeader = -1,
        menuDownload = 1,
        menuLike = 2,
        menuAddTo = 3,
        menuEdit = 4,
        menuDelete = 5,
        menuSync = 6
    };

    /** The group id of a collection chosen in the "Add to" sub-menu. */
    static constexpr int addToCollectionGroup = 9;

    VTSoundPackComponent (VTSoundPacksComponentView* view, const std::shared_ptr<ShadowCacher>& shadowCacher);
    ~VTSoundPackComponent() override;

    /** Binds the tile to a pack (an empty pointer leaves a blank tile). */
    void setData (const std::shared_ptr<VTSoundPack>& pack);
    const std::shared_ptr<VTSoundPack>& getPack() const noexcept { return m_pack; }

    /** The artwork to draw: the pack's picture when loaded, else the default (square or wide) picture. */
    juce::Image getThumbnailFromSoundPack();
    void updateColours();

    /** The key under which the pack travels: its id, or -5 - id for an offline pack. */
    static juce::int64 packKeyOf (const VTSoundPack& pack) { return SoundPackId::keyOf (pack.id, pack.offline); }

    //==============================================================================
    /** The context menu for the bound pack (its header, then the items its type, flags and rights allow). */
    std::unique_ptr<VTPopupMenu> createContextMenu();
    /** Opens the context menu at the mouse and runs the chosen action on the pack bound when it opened. */
    void showContextMenu();
    /** Runs a menu choice on the pack (the tile may have been re-bound or deleted while the menu was open). */
    static void performMenuAction (const std::shared_ptr<VTSoundPack>& pack, int itemId, int groupId,
                                   juce::Component* dialogOrigin);

    /** Shows or hides the hover controls and the overlay from the mouse and the download state. */
    void refreshControls();
    /** The same, with the mouse known to be over the tile (or not). */
    void refreshControls (bool mouseOver);

    //==============================================================================
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void playButtonClicked() override;
    void pauseButtonClicked() override;
    void playerStateChanged() override;

    void downloadButtonClicked() override;
    void cancelButtonClicked() override;
    void downloadStateChanged (VTSoundItemDownloadComponent::DownloadState state) override;

    void buttonClicked (juce::Button* button) override;
    void appColourThemeChanged() override;
    void loadingImageFinished (std::shared_ptr<VTThumbnail> thumbnail) override;
    void soundPackChanged (VTSoundPack* pack) override;

    //==============================================================================
    /** Artwork height as a fraction of the tile's width; below 1 the tile shows the wide picture. */
    float m_sizeFactor = 1.0f;
    bool m_isDragEnabled = false;

    juce::Label& getTitleLabel() noexcept { return *m_titleLabel; }
    juce::Label& getFilesLabel() noexcept { return *m_filesLabel; }
    juce::Label& getTagsLabel() noexcept { return *m_tagsLabel; }
    VTSoundItemPlayerComponent& getPlayerComponent() noexcept { return *m_playerComponent; }
    VTSoundItemDownloadComponent& getDownloadComponent() noexcept { return *m_downloadComponent; }
    juce::Button& getViewButton() noexcept;
    ItemStatusLabel& getStatusLabel() noexcept { return *m_statusLabel; }

    bool hasPreview() const noexcept { return m_hasPreview; }
    bool areControlsShown() const noexcept { return m_controlsShown; }
    bool isDownloading() const noexcept { return m_isDownloading; }
    int getThumbnailHeight() const noexcept { return m_thumbnailHeight; }
    juce::Rectangle<float> getThumbnailBounds() const noexcept { return m_thumbnailBounds; }
    const juce::Image& getCurrentThumbnailImage() const noexcept { return m_thumbnailImage; }

private:
    class HighlightListener;
    class TooltipMouseListener;

    void detachFromPack();
    /** Keeps the play control shown while its preview plays or loads. */
    void pinPlayControl();
    void openBoundPack();
    void updateScaledThumbnail();
    /** The "Add to" sub-menu of the user's collections; null when there is none to offer. */
    std::unique_ptr<VTPopupMenu> makeAddToMenu();

    std::shared_ptr<ShadowCacher> m_shadowCacher;
    std::shared_ptr<VTSoundPack> m_pack;
    std::shared_ptr<VTThumbnail> m_thumbnail;
    /** One look for the titles of all pack cards. */
    juce::SharedResourcePointer<VTUnderlinedLabelLookAndFeel> m_underlineLookAndFeel;
    std::unique_ptr<juce::Label> m_titleLabel, m_filesLabel, m_tagsLabel;
    std::unique_ptr<VTSoundItemPlayerComponent> m_playerComponent;
    std::unique_ptr<VTSoundItemDownloadComponent> m_downloadComponent;
    std::unique_ptr<VTIconWithTextButton> m_viewButton;
    std::unique_ptr<ItemStatusLabel> m_statusLabel;
    int m_thumbnailHeight = 0;
    juce::Path m_thumbnailClip;
    bool m_hasPreview = false;
    bool m_controlsShown = false;
    bool m_isDownloading = false;
    juce::Rectangle<float> m_cardBounds;
    juce::Rectangle<float> m_thumbnailBounds;
    juce::Image m_shadowImage;
    juce::Image m_thumbnailImage;
    /** m_thumbnailImage at the artwork's size. */
    juce::Image m_scaledThumbnail;
    VTSoundPacksComponentView* m_packsView = nullptr;
    std::unique_ptr<VTPopupMenu> m_addToMenu;
    std::unique_ptr<TooltipMouseListener> m_tooltipListener;
    std::unique_ptr<HighlightListener> m_highlightListener;

    JUCE_DECLARE_NON_COPYABLE (VTSoundPackComponent)
};
