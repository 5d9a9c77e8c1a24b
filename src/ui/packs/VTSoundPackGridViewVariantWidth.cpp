/*
 * Shows packs and collections as tiles of one or two units, or an empty view while the model has
 * no items. getLayoutLowItemList gives the grid base each item's model index and span;
 * updateComponent takes an index and a span and derives the tile's height factor from them. A new
 * model and modelChanged both end in updateEmptyScreen, which also resets the current index. The
 * view is its own key listener from construction to destruction.
 */
#include "ui/packs/VTSoundPackGridViewVariantWidth.h"

#include "app/ShadowCacher.h"
#include "ui/collections/VTViewForEmptyScreenComponent.h"
#include "ui/packs/PackGridEmptyScreen.h"
#include "ui/packs/VTSoundPackComponent.h"

VTSoundPackGridViewVariantWidth::VTSoundPackGridViewVariantWidth()
{
    m_shadowCacher = PackGridEmptyScreen::makeShadowCacher();
    m_emptyView = PackGridEmptyScreen::makeEmptyView (m_loadingText);
    addAndMakeVisible (*m_emptyView);
    addKeyListener (this);
}

VTSoundPackGridViewVariantWidth::~VTSoundPackGridViewVariantWidth()
{
    removeKeyListener (this);
    if (m_model != nullptr)
        m_model->removeListener (this);
    m_emptyView = nullptr;
    m_viewListeners.clear();
}

// Divides one unit by the tile's full width, so that tiles of every span get the same artwork
// height. With units of 200 and a gap of 10, a span of 2 is 410 wide and gives 200 / 410, about
// 0.488, which is 200 pixels high again; a span of 1 gives 1. A width of zero or less also gives
// 1, which avoids the division.
float VTSoundPackGridViewVariantWidth::tileSizeFactor (float unitWidth, int columnGap, int span)
{
    const float width = (float)span * unitWidth + (float)((span - 1) * columnGap);
    return width > 0.0f ? unitWidth / width : 1.0f;
}

void VTSoundPackGridViewVariantWidth::setModel (std::shared_ptr<PackModel> model)
{
    if (m_model != nullptr)
        m_model->removeListener (this);
    m_model = std::move (model);
    updateEmptyScreen();
    if (m_model != nullptr)
        m_model->addListener (this);
}

void VTSoundPackGridViewVariantWidth::updateEmptyScreen()
{
    // Reset before the early return below, so the index starts again at 0 whether or not the model
    // has items.
    m_currentIndex = 0;

    const bool loading = m_model != nullptr && m_model->isLoading();
    const int n = m_model != nullptr ? m_model->size() : 0;

    if (n > 0)
    {
        getViewport().setVisible (true);
        m_emptyView->setVisible (false);
        m_listeners.call (&VTGridViewVariantWidthComponent::Listener::updateVisibilityForLoadingVariantWidthItems, loading);
        return;
    }

    PackGridEmptyScreen::showEmpty (*m_emptyView, loading, PackGridEmptyScreen::searchTextOf (m_model.get()), m_loadingText);
    getViewport().setVisible (false);
    // While empty the listeners always hear "not loading": the empty view shows the loading state itself.
    m_listeners.call (&VTGridViewVariantWidthComponent::Listener::updateVisibilityForLoadingVariantWidthItems, false);
}

VTModelItemComponent* VTSoundPackGridViewVariantWidth::createComponent (VTModelViewComponent*)
{
    return new VTSoundPackComponent (this, m_shadowCacher);
}

void VTSoundPackGridViewVariantWidth::updateComponent (VTModelItemComponent* item, int index, int span)
{
    auto* tile = dynamic_cast<VTSoundPackComponent*> (item);
    if (tile == nullptr)
        return;

    const auto factor = tileSizeFactor (getUnitWidth(), m_columnGap, span);
    auto pack = m_model != nullptr ? m_model->getDataPointer (index) : std::shared_ptr<VTSoundPack>();
    // A tile that keeps its pack at the same size after a new layout keeps what it shows (and its painted image):
    // it follows its pack's own changes as they are announced.
    const bool unchanged = pack != nullptr && tile->getPack() == pack && tile->m_sizeFactor == factor
                           && tile->getItemIndex() == index;
    // Written only after the comparison above, which needs the tile's old factor, and before
    // setData.
    tile->m_sizeFactor = factor;
    if (!unchanged)
        tile->setData (pack);
    tile->setItemIndex (index);
    tile->m_isDragEnabled = m_isDragEnabled;
}

int VTSoundPackGridViewVariantWidth::modelSize() const
{
    return m_model != nullptr ? m_model->size() : 0;
}

// An index without a pack is left out but still counts, so the list can be shorter than
// modelSize(): a pack, an empty pointer and a collection give { 0, 1 } and { 2, 2 }. Every type
// other than PackType::Pack spans two units.
std::vector<VTGridViewVariantWidthComponent::LayoutRowItem> VTSoundPackGridViewVariantWidth::getLayoutLowItemList() const
{
    std::vector<LayoutRowItem> items;
    if (m_model == nullptr)
        return items;

    const int n = m_model->size();
    items.reserve ((size_t)n);
    for (int i = 0; i < n; ++i)
        if (auto pack = m_model->getDataPointer (i))
            items.push_back ({ i, pack->type == PackType::Pack ? 1 : 2 });
    return items;
}

void VTSoundPackGridViewVariantWidth::modelChanged()
{
    VTGridViewVariantWidthComponent::modelChanged();
    updateEmptyScreen();
}

void VTSoundPackGridViewVariantWidth::resized()
{
    VTHideChildrenOnResizeComponent::resized();
    m_emptyView->setBounds (getLocalBounds());
}
