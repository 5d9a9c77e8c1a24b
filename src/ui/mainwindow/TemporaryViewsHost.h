#pragma once

#include "audio/PlayerManagerHolder.h"
#include "ui/mainwindow/MediaLibPanelInfo.h"
#include "ui/mainwindow/VTSoundLibraryPlayerBar.h"
#include "ui/packs/PackPageOpener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class AbstractAudioSourcePlayer;
class AudioPlayManager;
class ManagersLoader;
class MediaLibListProxyModel;
class NavigationCategory;
class VTMainTopBar;
class VTSamplesTab;
class VTSoundPackView;

/** The views of the main window while it has no layout of its own: named pages, one shown at a time under a
    row of page buttons and the main top bar. It owns the window's preview manager (the views inside find it as
    their PlayerManagerHolder) and is the drag-and-drop container of the views' drags. A page opens a pack,
    collection or folder through it (PackPageOpener): the opened-item page then covers the pages, with the top
    bar's breadcrumb leading back to the page it was opened from.

    Pages are made on first show from their factories; the pages every window shows are listed in one place,
    addStandardPages. */
class TemporaryViewsHost : public juce::Component,
                           public PlayerManagerHolder,
                           public juce::DragAndDropContainer,
                           public PackPageOpener,
                           public MediaLibPanelInfo,
                           private VTSoundLibraryPlayerBar::Listener
{
public:
    using PageFactory = std::function<std::unique_ptr<juce::Component>()>;

    /** The preview manager plays through the output when one is given (not owned; it must outlive the host).
        The player bar's volume is read from and stored in the settings when they are given (not owned; they
        must outlive the host). */
    explicit TemporaryViewsHost (AbstractAudioSourcePlayer* output = nullptr, juce::PropertiesFile* settings = nullptr);
    ~TemporaryViewsHost() override;

    /** Adds a page made when it is first shown; a name already present replaces that page. The first page
        added is shown. */
    void addPage (const juce::String& name, PageFactory factory);
    /** Adds a page made by the caller. */
    void addPage (const juce::String& name, std::unique_ptr<juce::Component> page);

    /** Adds the pages of the main window, in their order (see TemporaryViewsPages.cpp). */
    static void addStandardPages (TemporaryViewsHost& host);

    /** Shows the named page (making it when first shown); false when there is none of that name. */
    bool showPage (const juce::String& name);
    /** The named page, made when it had not been; null when there is none of that name. */
    juce::Component* getPage (const juce::String& name);
    juce::Component* getCurrentPage() const;
    juce::String getCurrentPageName() const;
    juce::StringArray getPageNames() const;

    /** The button that shows the named page, or null. */
    juce::Button* getPageButton (const juce::String& name) const;

    AudioPlayManager* getManager() override;

    void openPackPage (const SoundPackId& id, MediaType category) override;
    void openFolderPage (VTMediaLibFile* folder, MediaType category) override;
    /** Hides the opened-item page and shows the current page again. */
    void closeOpenedPage();
    bool isOpenedPageShown() const;
    /** The category the opened item was opened from. */
    MediaType getCurrentMediaCategory() const override { return m_openedCategory; }

    VTMainTopBar& getMainTopBar() const { return *m_topBar; }
    /** The opened-item page and the samples tab that holds it (made on first use). */
    VTSoundPackView& getSoundPackView();
    VTSamplesTab& getSamplesTab();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The preview player bar along the bottom, shown while a preview plays and for a while after. */
    VTSoundLibraryPlayerBar& getPlayerBar() const { return *m_playerBar; }

    /** The height of the row of page buttons. */
    static constexpr int buttonRowHeight = 34;
    /** The height of the main top bar below them. */
    static constexpr int topBarHeight = 60;
    /** The settings key of the player bar's volume level. */
    static const juce::String LAST_PLAYER_VOLUME_LEVEL_TAG;

private:
    struct Page
    {
        juce::String name;
        PageFactory factory;
        std::unique_ptr<juce::Component> component;
        std::unique_ptr<juce::TextButton> button;
    };

    void updateVisibilityForPlayerBar (bool visible) override;
    void playerVolumeLevelChanged (double level) override;

    Page* findPage (const juce::String& name) const;
    void makePage (Page& page);
    /** Before an item opens from a page: the breadcrumb's root is that page; shows the opened-item page. */
    void prepareOpening (MediaType category);
    void makeOpenedPage();

    std::unique_ptr<AudioPlayManager> m_manager;
    juce::PropertiesFile* m_settings;
    std::unique_ptr<VTSoundLibraryPlayerBar> m_playerBar;
    std::vector<std::unique_ptr<Page>> m_pages;
    Page* m_current = nullptr;

    std::unique_ptr<ManagersLoader> m_loader;
    std::unique_ptr<VTMainTopBar> m_topBar;
    std::unique_ptr<NavigationCategory> m_rootCategory;
    std::unique_ptr<VTSamplesTab> m_samplesTab;
    std::shared_ptr<MediaLibListProxyModel> m_packViewProxy;
    std::unique_ptr<VTSoundPackView> m_packView;
    MediaType m_openedCategory = MediaType::Saved;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TemporaryViewsHost)
};
