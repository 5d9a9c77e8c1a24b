/*
 * Fills the sound page's pack section with a single row of tiles, built by the grid view from the
 * model given to setModel(). The row starts without a model; setModel() moves its listener
 * registration and rebuilds it at once. Factory collections get double-width tiles, on which
 * imageHeightRatioOf() and getItemWidthRatio() have to agree.
 */
#include "ui/home/SoundPagePacks.h"

#include "model/VTSoundPack.h"
#include "ui/home/HomePageSoundLibraryOpener.h"
#include "ui/packs/VTSoundPackComponent.h"

SoundPageSoundPackGridView::SoundPageSoundPackGridView (std::shared_ptr<PackModel> model, HomePageSoundLibraryOpener* opener,
                                                        VTSoundPacksComponentView* packsView,
                                                        std::shared_ptr<ShadowCacher> shadowCacher)
    : HomePageSoundPackGridView (std::move (model), opener, packsView)
    , m_shadowCacher (std::move (shadowCacher))
    , m_packsView (packsView)
{
}

std::shared_ptr<juce::Component> SoundPageSoundPackGridView::createItemComponent (int index)
{
    auto pack = m_model != nullptr ? m_model->getDataPointer (index) : nullptr;
    if (pack == nullptr)
        return {};
    auto tile = std::make_shared<VTSoundPackComponent> (m_packsView, m_shadowCacher);
    tile->m_sizeFactor = imageHeightRatioOf (*pack, m_itemWidth, m_gap);
    tile->setData (pack);
    tile->m_isDragEnabled = true;
    return tile;
}

// With an itemWidth of 110 and a gap of 4 a collection gives 110 / 224, about 0.49; that share of
// its width of 224 is again 110.
float SoundPageSoundPackGridView::imageHeightRatioOf (const VTSoundPack& pack, int itemWidth, int gap)
{
    // A factory collection's tile spans two items and the gap between them; its picture keeps one item's height.
    if (pack.type == PackType::FactoryCollection)
        return (float)itemWidth / (float)(2 * itemWidth + gap);
    return 1.0f;
}

int SoundPageSoundPackGridView::getItemWidthRatio (juce::Component* item)
{
    if (auto* tile = dynamic_cast<VTSoundPackComponent*> (item))
        if (auto pack = tile->getPack(); pack != nullptr && pack->type == PackType::FactoryCollection)
            return 2;
    return 1;
}

SoundPagePacks::SoundPagePacks (const juce::String& name, HomePageSoundLibraryOpener* opener)
    : HomePagePacks (name, "Velkoras", "view all", opener)
{
    // One cacher serves all tiles of the row.
    auto shadows
        = std::make_shared<ShadowCacher> (7.0f, juce::Point<int> (3, 6), juce::Colours::black.withAlpha ((juce::uint8)0x33), 18);
    m_gridView = std::make_unique<SoundPageSoundPackGridView> (nullptr, opener, this, shadows);
    m_margins = juce::BorderSize<int> (25, 32, 5, 25);
}

void SoundPagePacks::customizeGridView()
{
    m_gridView->m_rows = 1;
    m_gridView->m_itemWidth = itemWidth;
    m_gridView->m_itemHeight = itemHeight;
}

void SoundPagePacks::buttonClicked (juce::Button*)
{
    if (m_opener != nullptr)
        m_opener->openGridOrListView (true);
}

void SoundPagePacks::setModel (std::shared_ptr<VTAbstractListModel<std::shared_ptr<VTSoundPack>>> model)
{
    m_packModel = model;
    auto& row = *m_gridView;
    // The old model must lose the row as its listener before the pointer is replaced, or its
    // changes would go on rebuilding the row.
    if (row.m_model != nullptr)
        row.m_model->removeListener (&row);
    row.m_model = model;
    if (row.m_model != nullptr)
        row.m_model->addListener (&row);
    // As a listener the row hears only of later changes, so the packs already in the model need
    // this call.
    row.updateMediaItems();
}

void SoundPagePacks::setCurrentMediaCategory (MediaType type)
{
    // The text is kept in m_titleText even while there is no title label to show it.
    m_titleText = type == MediaType::Saved ? "My collections" : "Velkoras";
    if (m_title != nullptr)
        m_title->setText (m_titleText, juce::dontSendNotification);
    resized();
}
