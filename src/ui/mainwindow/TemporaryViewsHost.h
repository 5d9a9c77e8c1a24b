#pragma once

#include "audio/PlayerManagerHolder.h"
#include "ui/mainwindow/VTSoundLibraryPlayerBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class AbstractAudioSourcePlayer;
class AudioPlayManager;

/** The views of the main window while it has no layout of its own: named pages, one shown at a time under a
    row of page buttons. It owns the window's preview manager (the views inside find it as their
    PlayerManagerHolder) and is the drag-and-drop container of the views' drags.

    Pages are made on first show from their factories; the pages every window shows are listed in one place,
    addStandardPages. */
class TemporaryViewsHost : public juce::Component,
                           public PlayerManagerHolder,
                           public juce::DragAndDropContainer,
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

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The preview player bar along the bottom, shown while a preview plays and for a while after. */
    VTSoundLibraryPlayerBar& getPlayerBar() const { return *m_playerBar; }

    /** The height of the row of page buttons. */
    static constexpr int buttonRowHeight = 34;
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

    std::unique_ptr<AudioPlayManager> m_manager;
    juce::PropertiesFile* m_settings;
    std::unique_ptr<VTSoundLibraryPlayerBar> m_playerBar;
    std::vector<std::unique_ptr<Page>> m_pages;
    Page* m_current = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TemporaryViewsHost)
};
