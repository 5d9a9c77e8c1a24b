#pragma once

#include "app/VTUIModel.h"
#include "model/VTAbstractListModelBase.h"
#include "model/VTSoundPack.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class HomePageSoundLibraryOpener;
class LoadingAnimating;
class VTSoundPacksComponentView;

/** A row of pack tiles in a home-page section: one tile per pack of the model (up to m_maxItems) in m_rows
    lines, a spinner while there are none, rebuilt from the model on each of its notifications. The row sets
    its own width from its tiles; its section shows it in a horizontally scrolling viewport. Message thread. */
class HomePageSoundPackGridView : public juce::Component, public ListModelListener, public UIModel::VTUIModelDefaultListener
{
public:
    using PackModel = VTAbstractListModel<std::shared_ptr<VTSoundPack>>;

    /** Told after every rebuild of the tiles. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void itemsReady() = 0;
    };

    HomePageSoundPackGridView (std::shared_ptr<PackModel> model, HomePageSoundLibraryOpener* opener,
                               VTSoundPacksComponentView* soundPacksView);
    ~HomePageSoundPackGridView() override;

    /** Makes the tile of the pack at the index; empty when the model has none there. */
    virtual std::shared_ptr<juce::Component> createItemComponent (int index);
    /** Applies the theme's colours to one tile. */
    virtual void updateItemColours (juce::Component* item);
    /** How many item widths the tile spans. */
    virtual int getItemWidthRatio (juce::Component* item);
    /** min (m_maxItems, the model's size). */
    virtual int getNumOfItems();

    void modelChanged() override;
    void appColourThemeChanged() override;
    void resized() override;

    /** Adds a listener once; null is ignored. */
    void addListener (Listener* listener);
    /** Drops every tile and makes them again from the model, then tells the listeners. */
    void updateMediaItems();

    const std::vector<std::shared_ptr<juce::Component>>& getItems() const { return m_items; }
    LoadingAnimating& getSpinner() { return *m_spinner; }
    std::shared_ptr<PackModel> getModel() const { return m_model; }

    std::shared_ptr<PackModel> m_model;
    std::vector<std::shared_ptr<juce::Component>> m_items;
    HomePageSoundLibraryOpener* m_opener;
    VTSoundPacksComponentView* m_soundPacksView;
    int m_rows = 2;
    int m_maxItems = 40;
    int m_itemWidth = 110, m_itemHeight = 150;
    int m_gap = 4;
    int m_imageWidth = 100, m_imageHeight = 100;
    bool m_showTitle = true;

private:
    std::unique_ptr<LoadingAnimating> m_spinner;
    juce::Array<Listener*> m_listeners;

    JUCE_DECLARE_NON_COPYABLE (HomePageSoundPackGridView)
};
