#pragma once

#include "app/ShadowCacher.h"
#include "model/MediaType.h"
#include "ui/home/HomePagePacks.h"
#include "ui/home/HomePageSoundPackGridView.h"

#include <memory>

/** The sound page's row of pack tiles: full pack tiles that share one shadow cache, a factory collection two
    item widths wide. */
class SoundPageSoundPackGridView : public HomePageSoundPackGridView
{
public:
    SoundPageSoundPackGridView (std::shared_ptr<PackModel> model, HomePageSoundLibraryOpener* opener,
                                VTSoundPacksComponentView* packsView, std::shared_ptr<ShadowCacher> shadowCacher);

    std::shared_ptr<juce::Component> createItemComponent (int index) override;
    /** The tiles follow the theme themselves. */
    void updateItemColours (juce::Component*) override { }
    /** 2 for a factory collection, else 1. */
    int getItemWidthRatio (juce::Component* item) override;
    /** The tile's picture height as a part of its width: 1, or for a factory collection (two items and the gap
        between them wide) one item's width over the tile's. */
    static float imageHeightRatioOf (const VTSoundPack& pack, int itemWidth, int gap);

    std::shared_ptr<ShadowCacher> m_shadowCacher;
    VTSoundPacksComponentView* m_packsView;
};

/** The packs row above the sound page's sounds: a pack section titled "Velkoras" ("My collections" for Saved)
    whose "view all" link shows the category's whole pack grid, over the library panel's pack model. */
class SoundPagePacks : public HomePagePacks
{
public:
    SoundPagePacks (const juce::String& name, HomePageSoundLibraryOpener* opener);

    /** The model is set from outside (setModel). */
    void initializePackModel() override { }
    /** One row of tiles 178 wide and 248 high. */
    void customizeGridView() override;
    /** "view all": the opener shows the pack grid. */
    void buttonClicked (juce::Button*) override;

    /** Shows the model in the row, which rebuilds its tiles at once. */
    void setModel (std::shared_ptr<VTAbstractListModel<std::shared_ptr<VTSoundPack>>> model);
    /** The title of the category: "My collections" for Saved, else "Velkoras". */
    void setCurrentMediaCategory (MediaType type);

    /** The left margin, which the page's "Sounds" title lines up with. */
    int getLeftMargin() const { return m_margins.getLeft(); }
    juce::String getTitleText() const { return m_titleText; }

    static constexpr int itemWidth = 178;
    static constexpr int itemHeight = 248;
};
