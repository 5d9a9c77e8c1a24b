#pragma once

#include "app/VTUIModel.h"
#include "model/VTAbstractListModelBase.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/collections/VTButtonedProgressBar.h"
#include "ui/collections/VTListBox.h"
#include "ui/collections/VTViewForEmptyScreenComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MediaLibListModel;

/** A demo view of the list box and the feedback widgets: the signed-in user's sound titles
    in a list box, the empty screen in its three layouts, a spinner and a seek bar. */
class CollectionsPage : public juce::Component,
                        public VTListBoxModel,
                        public VTButtonedProgressBar::Listener,
                        private ListModelListener,
                        public UIModel::VTUIModelDefaultListener
{
public:
    CollectionsPage();
    ~CollectionsPage() override;

    /** The titles shown now. */
    const juce::StringArray& getTitles() const noexcept { return m_titles; }
    VTListBox& getListBox() noexcept { return m_list; }
    VTViewForEmptyScreenComponent& getEmptyScreen (int layout) { return *m_emptyScreens[layout]; }
    LoadingAnimating& getSpinner() noexcept { return m_spinner; }
    VTButtonedProgressBar& getSeekBar() noexcept { return m_seekBar; }

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void progressHasChanged (VTButtonedProgressBar* bar) override;
    void appColourThemeChanged() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The empty screens' layouts, in their order on the page. */
    enum Layout
    {
        loadingLayout = 0,
        mainTextLayout = 1,
        fullLayout = 2
    };

private:
    void modelChanged() override;
    void readTitles();
    void applyColours();

    std::shared_ptr<MediaLibListModel> m_model;
    juce::StringArray m_titles;
    juce::Label m_listTitle, m_status, m_seekLabel;
    VTListBox m_list { "CollectionsList" };
    std::unique_ptr<VTViewForEmptyScreenComponent> m_emptyScreens[3];
    LoadingAnimating m_spinner { 22, 22, juce::Image() };
    VTButtonedProgressBar m_seekBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CollectionsPage)
};
