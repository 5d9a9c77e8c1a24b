#pragma once

#include "ui/mainwindow/VTLaunchWindowTabContentComponent.h"

#include <memory>

class VTSoundLibraryHeaderBar;

/** The samples tab, in the form the opened pack page uses: it owns the library's header bar and switches
    between the library view (the header bar above the library's content) and an opened pack, collection or
    folder (the content alone). */
class VTSamplesTab : public VTLaunchWindowTabContentComponent
{
public:
    enum ViewMode : int
    {
        LibraryView = 0,
        OpenedPackView = 1,
        HomePageView = 2
    };

    /** The settings may be null (nothing is read or saved). */
    VTSamplesTab (juce::PropertiesFile* settings, bool withoutHomePage);
    ~VTSamplesTab() override;

    VTSoundLibraryHeaderBar* getHeaderBar() const { return m_headerBar.get(); }

    /** Shows the parts of the mode and lays the tab out again. */
    void setView (ViewMode mode);
    ViewMode getViewMode() const { return m_viewMode; }
    bool isWithoutHomePage() const { return m_withoutHomePage; }

    /** The component that shows the library's content under the header bar (an opened page among others);
        not owned. It gets the tab's whole area while a pack is open. */
    void setContentComponent (juce::Component* content);

    /** The header bar's height in the library view. */
    int getHeaderHeight() const { return m_withoutHomePage ? 96 : 46; }

    void resized() override;

private:
    bool m_withoutHomePage;
    ViewMode m_viewMode = LibraryView;
    std::unique_ptr<VTSoundLibraryHeaderBar> m_headerBar;
    juce::Component* m_content = nullptr;

    JUCE_DECLARE_NON_COPYABLE (VTSamplesTab)
};
