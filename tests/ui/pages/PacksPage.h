#pragma once

#include "app/VTUIModel.h"
#include "ui/packs/VTSoundPackGridView.h"
#include "ui/packs/VTSoundPackGridViewVariantWidth.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PackListModel;
class PackListProxyModel;

/** A demo view of the pack grids: the signed-in user's collections in the fixed grid and
    the service's packs and collections in the variable-width grid (collections two units wide), side by side
    under a search field, as the packs manager loads them; tiles preview through the window's preview manager
    and report openings in the page's status line. */
class PacksPage : public juce::Component,
                  public VTSoundPacksComponentView::Listener,
                  public UIModel::VTUIModelDefaultListener,
                  private juce::TextEditor::Listener
{
public:
    PacksPage();
    ~PacksPage() override;

    VTSoundPackGridView& getPacksGrid() noexcept { return *m_packsGrid; }
    VTSoundPackGridViewVariantWidth& getCollectionsGrid() noexcept { return *m_collectionsGrid; }
    juce::TextEditor& getSearchField() noexcept { return m_search; }
    const std::shared_ptr<PackListProxyModel>& getPacksProxy() const noexcept { return m_packsProxy; }
    const std::shared_ptr<PackListProxyModel>& getCollectionsProxy() const noexcept { return m_collectionsProxy; }
    /** The text of the last open or preview request. */
    juce::String getStatusText() const { return m_status.getText(); }

    void openPackClicked (const SoundPackId& id) override;
    void playPackClicked (const std::shared_ptr<VTSoundPack>& pack, AudioPlayList* playList) override;
    void appColourThemeChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void applyColours();
    void load (const std::shared_ptr<PackListProxyModel>& proxy);

    juce::Label m_title, m_status;
    juce::TextEditor m_search;
    std::unique_ptr<VTSoundPackGridView> m_packsGrid;
    std::unique_ptr<VTSoundPackGridViewVariantWidth> m_collectionsGrid;
    std::shared_ptr<PackListProxyModel> m_packsProxy, m_collectionsProxy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PacksPage)
};
