#pragma once

#include "app/VTUIModel.h"
#include "ui/mainwindow/MediaLibPanelInfo.h"
#include "ui/packs/VTSoundFolderHeader.h"
#include "ui/packs/VTSoundPackHeader.h"
#include "ui/packs/VTSoundPackHeaderReduced.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MediaLibListModel;
class MediaLibListProxyModel;
class PackListModel;

/** A demo view of the headers of an opened item: the full and the compact header of the
    signed-in user's first factory pack and first collection, and the folder header of the first of the user's
    folders, as the managers load them, one under the other; a slider sets the full headers' scroll offset.
    Message thread. */
class HeadersPage : public juce::Component, public UIModel::VTUIModelDefaultListener, private juce::Timer
{
public:
    HeadersPage();
    ~HeadersPage() override;

    /** The panel information of the headers: the category each was opened from. */
    struct Category : MediaLibPanelInfo
    {
        explicit Category (MediaType c) : category (c) { }
        MediaType getCurrentMediaCategory() const override { return category; }
        MediaType category;
    };

    /** The content under the slider, at its full height (the page scrolls it). */
    juce::Component& getContent() noexcept { return m_content; }
    VTSoundPackHeader& getPackHeader() noexcept { return *m_packHeader; }
    VTSoundPackHeaderReduced& getPackHeaderReduced() noexcept { return *m_packHeaderReduced; }
    VTSoundPackHeader& getCollectionHeader() noexcept { return *m_collectionHeader; }
    VTSoundPackHeaderReduced& getCollectionHeaderReduced() noexcept { return *m_collectionHeaderReduced; }
    VTSoundFolderHeader& getFolderHeader() noexcept { return *m_folderHeader; }
    juce::Slider& getOffsetSlider() noexcept { return m_offset; }

    /** Whether a pack, a collection and a folder are shown. */
    bool isFilled() const;
    /** Gives both full headers the scroll offset and lays them out. */
    void setScrollOffset (int offset);

    void appColourThemeChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    void fill();
    void layOutContent();

    Category m_factoryCategory { MediaType::Factory };
    Category m_collectionsCategory { MediaType::Collections };
    Category m_savedCategory { MediaType::Saved };

    juce::Label m_title, m_offsetLabel;
    juce::Slider m_offset;
    juce::Viewport m_viewport;
    juce::Component m_content;
    std::unique_ptr<VTSoundPackHeader> m_packHeader, m_collectionHeader;
    std::unique_ptr<VTSoundPackHeaderReduced> m_packHeaderReduced, m_collectionHeaderReduced;
    std::unique_ptr<VTSoundFolderHeader> m_folderHeader;

    std::shared_ptr<MediaLibListModel> m_savedModel;
    std::shared_ptr<MediaLibListProxyModel> m_savedProxy, m_folderProxy;
    bool m_folderContentRequested = false;
    int m_ticks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeadersPage)
};
