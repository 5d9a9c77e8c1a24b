// Gallery page of the pack grids: the fixed grid and the variable-width grid over packs and collections made here
// (default artwork, a draft badge), a tile with its hover controls shown, and the empty grid's loading and
// no-result screens.
#include "GalleryPages.h"
#include "TextFit.h"

#include "model/PackListModel.h"
#include "model/PackListProxyModel.h"
#include "ui/packs/VTSoundPackComponent.h"
#include "ui/packs/VTSoundPackGridView.h"
#include "ui/packs/VTSoundPackGridViewVariantWidth.h"

namespace
{
using gallery::Sheet;

std::shared_ptr<VTSoundPack> galleryPack (int id, const juce::String& name, PackType type, bool draft = false)
{
    auto pack = std::make_shared<VTSoundPack>();
    pack->id = id;
    pack->name = name;
    pack->subtitle = type == PackType::Pack ? "House sounds by Velkora" : "Collection";
    pack->type = type;
    pack->items = 8 + id;
    pack->visible = !draft;
    pack->previewHash = id % 2 == 0 ? "preview" : "";
    return pack;
}

std::shared_ptr<PackListModel> galleryPacks()
{
    auto model = std::make_shared<PackListModel>();
    model->m_items.add (galleryPack (1, "Glassy Techno Grooves", PackType::Pack));
    model->m_items.add (galleryPack (2, "Late Night Ideas", PackType::Collection));
    model->m_items.add (galleryPack (3, "Hollow Hip Hop Tools With A Name Too Long To Show", PackType::Pack));
    model->m_items.add (galleryPack (4, "Drafted Drums", PackType::Pack, true));
    model->m_items.add (galleryPack (5, "Staff Picks: Wide Vocals", PackType::FactoryCollection));
    model->m_items.add (galleryPack (6, "Silky House Grooves", PackType::Pack));
    return model;
}

/** An empty grid whose model loads (spinner) or found nothing for a search. */
std::unique_ptr<VTSoundPackGridView> emptyGrid (bool loading, std::shared_ptr<PackListProxyModel>& keep)
{
    auto source = std::make_shared<PackListModel>();
    source->isLoadingMediaItems = loading;
    keep = std::make_shared<PackListProxyModel>();
    keep->setModel (source);
    keep->m_name = loading ? juce::String() : juce::String ("moog bass");
    auto grid = std::make_unique<VTSoundPackGridView>();
    grid->setModel (keep);
    return grid;
}

/** The page keeps the models its grids show. */
class PackGridSheet : public Sheet
{
public:
    PackGridSheet() : Sheet (1500)
    {
        heading ("Pack grids: fixed (square tiles), variable width (collections two units), one tile hovered");
        auto& fixed = add (std::make_unique<VTSoundPackGridView>(), "VTSoundPackGridView with a title", 560, 620);
        fixed.getTitleLabel().setText ("Packs", juce::dontSendNotification);
        fixed.setModel (m_model);
        fixed.resized();

        auto& variable = add (std::make_unique<VTSoundPackGridViewVariantWidth>(), "VTSoundPackGridViewVariantWidth", 740, 620);
        variable.getTitleLabel().setText ("Collections", juce::dontSendNotification);
        variable.getOptionButton().setVisible (true);
        variable.setModel (m_model);
        variable.timerCallback();

        auto& tile
            = add (std::make_unique<VTSoundPackComponent> (&fixed, fixed.getShadowCacher()), "tile, hover controls", 150, 240);
        tile.setData (m_model->getDataPointer (1));
        tile.resized();
        tile.refreshControls (true);
        // The packs' names are data, some long on purpose: the tiles shorten them, as they do any long name.
        for (auto* grid : { (juce::Component*)&fixed, (juce::Component*)&variable, (juce::Component*)&tile })
            gallery::mayShortenNamed (*grid, "titleLabel");

        heading ("Empty grids: loading, and a search that found nothing");
        add (emptyGrid (true, m_loading), "loading", 560, 300);
        add (emptyGrid (false, m_noResult), "no result", 560, 300);
    }

private:
    std::shared_ptr<PackListModel> m_model = galleryPacks();
    std::shared_ptr<PackListProxyModel> m_loading, m_noResult;
};

const gallery::PageRegistration packGrids ("pack-grids", [] { return std::make_unique<PackGridSheet>(); });
} // namespace
