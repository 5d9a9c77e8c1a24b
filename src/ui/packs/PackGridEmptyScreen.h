#pragma once

#include "model/VTAbstractListModelBase.h"
#include "model/VTSoundPack.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ShadowCacher;
class VTViewForEmptyScreenComponent;

/** What the two pack grids share: their shadows, their empty screen's set-up and texts. */
namespace PackGridEmptyScreen
{
/** "There are no items to show in this view" */
extern const juce::String noItemsText;
/** "No result has been found for" */
extern const juce::String noResultText;

/** The shadow cache of one grid's tiles. */
std::shared_ptr<ShadowCacher> makeShadowCacher();

/** The empty view as the grids make it: on top, "Loading...", no button, not clickable, spinner shown. */
std::unique_ptr<VTViewForEmptyScreenComponent> makeEmptyView (const juce::String& loadingText);

/** The model's search text (a pack list proxy's filter name), empty for other models. */
juce::String searchTextOf (VTAbstractListModel<std::shared_ptr<VTSoundPack>>* model);

/** Sets the empty view up for an empty model that is (or is not) loading under the search text. */
void showEmpty (VTViewForEmptyScreenComponent& view, bool loading, const juce::String& searchText,
                const juce::String& loadingText);
} // namespace PackGridEmptyScreen
