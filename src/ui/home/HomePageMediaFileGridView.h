#pragma once

#include "app/VTUIModel.h"
#include "model/VTAbstractListModelBase.h"
#include "model/VTMediaLibFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class HomePageMediaFileItem;
class LoadingAnimating;

/** The popular sounds' grid: one item per file of the model (40 at most) in columns of two, a loading
    animation while it has none. The model's notifications of one turn of the message loop make one rebuild, in
    a turn of its own; when the model holds the files shown, in their order, the items stay and only re-read
    their texts. It never becomes narrower.
    Message thread. */
class HomePageMediaFileGridView : public juce::Component,
                                  public ListModelListener,
                                  public UIModel::VTUIModelDefaultListener,
                                  private juce::AsyncUpdater
{
public:
    using FileModel = VTAbstractListModel<VTMediaLibFile*>;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void itemsReady() = 0;
    };

    explicit HomePageMediaFileGridView (std::shared_ptr<FileModel> model);
    ~HomePageMediaFileGridView() override;

    void resized() override;
    /** Asks for a rebuild in a later turn; the requests before it come to one. */
    void modelChanged() override;
    void appColourThemeChanged() override;

    /** Makes the items again from the model (nothing while it is empty), then tells the listeners. */
    void updateMediaItems();
    /** Adds a listener once; null is ignored. */
    void addListener (Listener* listener);

    const std::vector<std::shared_ptr<HomePageMediaFileItem>>& getItems() const { return m_items; }
    LoadingAnimating& getLoadingAnimation() { return *m_loadingAnimation; }
    /** How many times the items were made. */
    int getRebuildCount() const { return m_rebuilds; }

    static constexpr int maxItems = 40;
    static constexpr int columnWidth = 306;
    static constexpr int rowPitch = 67;
    static constexpr int itemHeight = 60;

private:
    void handleAsyncUpdate() override;
    /** Whether the items show the model's first files (up to maxItems), in its order. */
    bool showsModelFiles();

    std::shared_ptr<FileModel> m_model;
    std::vector<std::shared_ptr<HomePageMediaFileItem>> m_items;
    int m_numOfRows = 2;
    int m_rebuilds = 0;
    std::unique_ptr<LoadingAnimating> m_loadingAnimation;
    juce::Array<Listener*> m_listeners;

    JUCE_DECLARE_NON_COPYABLE (HomePageMediaFileGridView)
};
