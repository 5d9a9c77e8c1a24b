#pragma once

#include "app/VTUIModel.h"
#include "model/VTMediaLibFile.h"
#include "ui/packs/VTSoundPackHeaderOptionsComponent.h"
#include "ui/widgets/RobotoLabels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MediaLibPanelInfo;
class VTMainTopBar;
struct VTSoundPackViewHeader;

/** The header of an opened folder of the user's own sounds: a folder picture, the folder's title and the row
    of option buttons over a background picture at night. It carries out the folder's options (download,
    cancel, like, add to a collection, edit, delete, sync) and tells the download control's tooltip how much of
    the folder remains to download. Message thread. */
class VTSoundFolderHeader : public juce::Component,
                            public UIModel::VTUIModelDefaultListener,
                            public VTSoundPackHeaderOptionsComponent::Listener,
                            public VTMediaLibFile::Listener
{
public:
    /** The panel information is not used; `viewHeader` is the page's holder of its headers (may be null). */
    VTSoundFolderHeader (const juce::String& componentName, const MediaLibPanelInfo* panelInfo,
                         VTSoundPackViewHeader* viewHeader);
    ~VTSoundFolderHeader() override;

    /** Shows the folder; null only lets the shown one go. */
    void setSoundFolder (VTMediaLibFile* folder);
    /** The shown folder; null when none is shown or it was deleted. */
    VTMediaLibFile* getSoundFolder() const { return m_folder.get(); }

    void appColourThemeChanged() override;
    void headerOptionsButtonClicked (VTSoundPackHeaderOptionsComponent::Listener::Buttons button) override;
    void VTMediaLibFileChanged (VTMediaLibFile*) override;
    void VTMediaLibFileFavedChanged (VTMediaLibFile*) override;

    /** The pictures and title colour of the theme, then the layout and the shadow. */
    void updateColours();
    /** A shadow of the theme: half-black at night, none by day. */
    void updateShadow();

    /** The download tooltip: "Loading..." while the folder's content loads, else "Download (<size>)" of what is
        not on disk yet. */
    juce::String getFolderSizeText() const;

    /** The total size of a folder's content and the part of it on disk, in bytes (sub-folders through their
        own content). */
    static std::pair<juce::int64, juce::int64> getFolderSize (VTMediaLibFile* folder);
    /** "Download (<v> <unit>)" for a number of bytes, 1024-based units; a negative count reads as 0. */
    static juce::String formatDownloadSize (juce::int64 bytes);

    /** The folder pictures of the header (120 x 105) and its night background (965 x 200), drawn once. */
    static juce::Image folderPicture (bool night);
    static juce::Image nightBackgroundPicture();

    void paint (juce::Graphics& g) override;
    void resized() override;

    VTSoundPackHeaderOptionsComponent& getOptions() const { return *m_options; }
    juce::Label& getTitleLabel() const { return *m_titleLabel; }
    juce::Rectangle<float> getPictureBounds() const { return m_pictureBounds; }
    const juce::Image& getFolderPicture() const { return m_folderPicture; }
    const juce::DropShadow& getShadow() const { return m_shadow; }
    VTSoundPackViewHeader* getViewHeader() const { return m_viewHeader; }

    /** The night background picture (null until a night paint). */
    juce::Image m_backgroundSource;
    /** The background scaled to the header's width (made by a night paint at that width). */
    juce::Image m_background;

    /** Finds the page's main top bar, which Delete steps back with; set by the page (empty, or answering null:
        Delete does not navigate). */
    std::function<VTMainTopBar*()> m_findMainTopBar;

private:
    const juce::Image& backgroundForPainting();

    void addToCollection();

    juce::Image m_folderPicture;
    juce::Rectangle<float> m_pictureBounds;
    juce::Path m_picturePath;
    std::unique_ptr<RobotoBoldLabel> m_titleLabel;
    std::unique_ptr<VTSoundPackHeaderOptionsComponent> m_options;
    const MediaLibPanelInfo* m_panelInfo;
    juce::WeakReference<VTMediaLibFile> m_folder;
    VTSoundPackViewHeader* m_viewHeader;
    juce::BorderSize<int> m_border { 2, 25, 25, 0 };
    std::unique_ptr<juce::DropShadower> m_shadower;
    juce::DropShadow m_shadow { juce::Colours::transparentBlack, 20, { 0, 0 } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTSoundFolderHeader)
};
