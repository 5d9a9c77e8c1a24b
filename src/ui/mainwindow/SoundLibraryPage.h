#pragma once

#include "ui/widgets/VTMainTopBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VTSamplesTab;

/** The views host's "Sound library" page: the samples tab under the main window's top bar, with a row of
    category buttons (Home and the library's categories) standing in for the sound library item's tabs. */
class SoundLibraryPage : public juce::Component, private juce::Button::Listener
{
public:
    /** The settings (may be null) are the application's when it runs. */
    explicit SoundLibraryPage (juce::PropertiesFile* settings = nullptr);
    ~SoundLibraryPage() override;

    VTSamplesTab& getSamplesTab() const { return *m_samplesTab; }
    /** The views host's top bar once the page is in a host, else the page's own. */
    VTMainTopBar& getTopBar() const { return m_hostTopBar != nullptr ? *m_hostTopBar : *m_topBar; }
    juce::Button* getCategoryButton (const juce::String& name) const;

    /** The height of the row of category buttons and of the top bar. */
    static constexpr int categoryRowHeight = 30, topBarHeight = 50;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void visibilityChanged() override;

private:
    void useTopBar (VTMainTopBar* topBar);

    void buttonClicked (juce::Button* button) override;

    std::unique_ptr<VTMainTopBar> m_topBar;
    juce::Component::SafePointer<VTMainTopBar> m_hostTopBar;
    std::unique_ptr<VTSamplesTab> m_samplesTab;
    juce::OwnedArray<juce::TextButton> m_categoryButtons;

    JUCE_DECLARE_NON_COPYABLE (SoundLibraryPage)
};
