#pragma once

#include "app/VTUIModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SoundPagePacks;
class VTMediaItemsListBox;
class VTViewForEmptyScreenComponent;

/** The list presentation of a library category: the packs row, the title "Sounds" and the sounds list, with an
    empty-screen view over all of them while both are empty. The page is taller than its viewport by the packs
    row and the title, so that scrolled to its bottom the list fills the viewport. The packs row and the list
    belong to the library panel. Message thread. */
class SoundPageView : public juce::Component, public UIModel::VTUIModelDefaultListener
{
public:
    SoundPageView (SoundPagePacks* packs, VTMediaItemsListBox* listBox);
    ~SoundPageView() override;

    /** Shows the empty-screen view (loading, nothing, or nothing found for the text) or hides it. */
    void setEmptyScreen (bool show, bool loading, const juce::String& filterText);

    /** The list takes the keyboard focus when the pointer comes in at or below the title. */
    void mouseEnter (const juce::MouseEvent& e) override;
    void resized() override;
    /** The parent's size, taller by the packs row and the title while the list shows. */
    void parentSizeChanged() override;
    void appColourThemeChanged() override;

    juce::Label& getSoundsTitle() const { return *m_soundsTitle; }
    VTViewForEmptyScreenComponent& getEmptyScreen() const { return *m_emptyScreen; }

    static constexpr int packsHeight = 340;
    static constexpr int titleHeight = 50;

private:
    SoundPagePacks* m_packs;
    VTMediaItemsListBox* m_listBox;
    std::unique_ptr<juce::Label> m_soundsTitle;
    std::unique_ptr<VTViewForEmptyScreenComponent> m_emptyScreen;

    JUCE_DECLARE_NON_COPYABLE (SoundPageView)
};
