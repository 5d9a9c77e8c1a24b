#pragma once

#include "ui/collections/VTGridViewVariantWidthComponent.h"
#include "ui/packs/VTSoundPacksComponentView.h"

#include <memory>

class ShadowCacher;
class VTViewForEmptyScreenComponent;

/** The grid of packs and collections in which a collection spans two units and a pack one (a wide tile shows
    the wide picture), with the empty screen while the model is empty. The arrow keys step through the
    previews while it has the focus. Message thread. */
class VTSoundPackGridViewVariantWidth : public VTGridViewVariantWidthComponent, public VTSoundPacksComponentView
{
public:
    VTSoundPackGridViewVariantWidth();
    ~VTSoundPackGridViewVariantWidth() override;

    void setModel (std::shared_ptr<PackModel> model);
    void updateEmptyScreen();

    VTModelItemComponent* createComponent (VTModelViewComponent* owner) override;
    void updateComponent (VTModelItemComponent* item, int index, int span) override;
    int modelSize() const override;
    std::vector<LayoutRowItem> getLayoutLowItemList() const override;
    void modelChanged() override;
    std::shared_ptr<PackModel> getPackModel() override { return m_model; }
    void resized() override;

    /** The artwork height of a tile of `span` units, as a fraction of its width. */
    static float tileSizeFactor (float unitWidth, int columnGap, int span);

    VTViewForEmptyScreenComponent& getEmptyView() noexcept { return *m_emptyView; }
    const std::shared_ptr<ShadowCacher>& getShadowCacher() const noexcept { return m_shadowCacher; }

    bool m_isDragEnabled = false;

private:
    std::shared_ptr<PackModel> m_model;
    std::shared_ptr<ShadowCacher> m_shadowCacher;
    std::unique_ptr<VTViewForEmptyScreenComponent> m_emptyView;
    juce::String m_loadingText { "Loading..." };

    JUCE_DECLARE_NON_COPYABLE (VTSoundPackGridViewVariantWidth)
};
