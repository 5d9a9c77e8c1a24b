/*
 * Builds and updates the view shown for a pack grid whose model is empty. makeEmptyView() starts
 * it in the loading look, and showEmpty() then moves the same view between loading, plainly empty
 * and no search hits, given a text such as searchTextOf() returns. The functions keep no state of
 * their own: it all lives in the view.
 */
#include "ui/packs/PackGridEmptyScreen.h"

#include "app/ShadowCacher.h"
#include "model/PackListProxyModel.h"
#include "ui/collections/VTViewForEmptyScreenComponent.h"

namespace PackGridEmptyScreen
{
const juce::String noItemsText { "There are no items to show in this view" };
const juce::String noResultText { "No result has been found for" };

std::shared_ptr<ShadowCacher> makeShadowCacher()
{
    return std::make_shared<ShadowCacher> (7.0f, juce::Point<int> (3, 6), juce::Colour (0x33000000), 18);
}

std::unique_ptr<VTViewForEmptyScreenComponent> makeEmptyView (const juce::String& loadingText)
{
    auto view = std::make_unique<VTViewForEmptyScreenComponent>();
    view->setAlwaysOnTop (true);
    view->m_mainLabel->setText (loadingText, juce::dontSendNotification);
    view->m_button->setVisible (false);
    view->setInterceptsMouseClicks (false, false);
    view->m_loadingAnimation->setVisible (true);
    view->setVisible (true);
    return view;
}

juce::String searchTextOf (VTAbstractListModel<std::shared_ptr<VTSoundPack>>* model)
{
    // The cast also yields null for a null model, which therefore reads as having no search text.
    if (auto* proxy = dynamic_cast<PackListProxyModel*> (model))
        return proxy->m_name;
    return {};
}

void showEmpty (VTViewForEmptyScreenComponent& view, bool loading, const juce::String& searchText,
                const juce::String& loadingText)
{
    view.m_isLoading = loading;
    view.m_mainTextOnly = searchText.isEmpty();
    // With "kick" searched, both extra labels appear once loading is over; while loading, or
    // without a search text, they stay hidden.
    const bool details = !view.m_isLoading && !view.m_mainTextOnly;
    view.m_subLabel->setVisible (details);
    view.m_infoLabel->setVisible (details);

    view.m_mainLabel->setText (loading                    ? loadingText
                                   : searchText.isEmpty() ? noItemsText
                                                          : noResultText,
                               juce::dontSendNotification);
    view.setFilterText (loading ? juce::String() : searchText);
    view.setVisible (true);
    view.m_loadingAnimation->setVisible (loading);
    view.setCentredIcon ((VTIcomoonIcons::ICON)59715, loading);
    // Called by hand, since JUCE calls resized() only when the size changes, and here only the
    // flags and texts did.
    view.resized();
}
} // namespace PackGridEmptyScreen
