/*
 * Shows the grid of pack tiles or, while the model has no items, an empty view in its place. A new
 * model and the change callbacks overridden here end in updateEmptyScreen, which reads the model's
 * size and loading state, swaps the two views and tells the listeners whether loading goes on. The
 * tiles made here share one shadow cacher.
 */
#include "ui/packs/VTSoundPackGridView.h"

#include "app/ShadowCacher.h"
#include "ui/collections/VTViewForEmptyScreenComponent.h"
#include "ui/packs/PackGridEmptyScreen.h"
#include "ui/packs/VTSoundPackComponent.h"

VTSoundPackGridView::VTSoundPackGridView()
{
    m_shadowCacher = PackGridEmptyScreen::makeShadowCacher();
    m_emptyView = PackGridEmptyScreen::makeEmptyView (m_loadingText);
    addAndMakeVisible (*m_emptyView);
}

VTSoundPackGridView::~VTSoundPackGridView()
{
    // The model is shared and may outlive this view, so the view takes itself off its listener
    // list first.
    if (m_model != nullptr)
        m_model->removeListener (this);
    m_emptyView = nullptr;
    m_viewListeners.clear();
}

void VTSoundPackGridView::setModel (std::shared_ptr<PackModel> model)
{
    // The old model must lose this listener before the pointer is replaced, or its later changes
    // would still arrive here.
    if (m_model != nullptr)
        m_model->removeListener (this);
    m_model = std::move (model);
    updateEmptyScreen();
    if (m_model != nullptr)
        m_model->addListener (this);
}

void VTSoundPackGridView::updateEmptyScreen()
{
    const bool loading = m_model != nullptr && m_model->isLoading();
    const int n = m_model != nullptr ? m_model->size() : 0;

    // Tiles already there stay on screen while more load: with 20 items and loading true, the
    // listeners hear true and the empty view stays hidden.
    if (n > 0)
    {
        getViewport().setVisible (true);
        m_emptyView->setVisible (false);
        m_listeners.call (&VTGridViewComponent::Listener::updateVisibilityForLoadingItems, loading);
        return;
    }

    PackGridEmptyScreen::showEmpty (*m_emptyView, loading, PackGridEmptyScreen::searchTextOf (m_model.get()), m_loadingText);
    getViewport().setVisible (false);
    m_listeners.call (&VTGridViewComponent::Listener::updateVisibilityForLoadingItems, loading);
}

VTModelItemComponent* VTSoundPackGridView::createComponent (VTModelViewComponent*)
{
    auto* tile = new VTSoundPackComponent (this, m_shadowCacher);
    tile->m_sizeFactor = m_tileSizeFactor;
    return tile;
}

void VTSoundPackGridView::updateComponent (VTModelItemComponent* item, int index)
{
    auto* tile = dynamic_cast<VTSoundPackComponent*> (item);
    if (tile == nullptr)
        return;

    tile->setData (m_model != nullptr ? m_model->getDataPointer (index) : std::shared_ptr<VTSoundPack>());
    tile->setItemIndex (index);
    tile->m_isDragEnabled = m_isDragEnabled;
}

int VTSoundPackGridView::modelSize() const
{
    return m_model != nullptr ? m_model->size() : 0;
}

void VTSoundPackGridView::itemRemoved (int index)
{
    VTGridViewComponent::itemRemoved (index);
    updateEmptyScreen();
}

void VTSoundPackGridView::itemAdded (int index)
{
    VTGridViewComponent::itemAdded (index);
    updateEmptyScreen();
}

void VTSoundPackGridView::modelChanged()
{
    VTGridViewComponent::modelChanged();
    updateEmptyScreen();
}

void VTSoundPackGridView::resized()
{
    VTGridViewComponent::resized();
    // Set even while the view is hidden, so that it already fits when it is shown.
    m_emptyView->setBounds (getLocalBounds());
}
