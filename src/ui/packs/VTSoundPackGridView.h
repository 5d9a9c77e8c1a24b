#pragma once

#include "ui/collections/VTGridViewComponent.h"
#include "ui/packs/VTSoundPacksComponentView.h"

#include <memory>

class PackListProxyModel;
class ShadowCacher;
class VTViewForEmptyScreenComponent;

/** The grid of equal pack tiles over a pack model, with the empty screen ("Loading...", no items, no search
    result) while the model is empty. Message thread. */
class VTSoundPackGridView : public VTGridViewComponent, public VTSoundPacksComponentView
{
public:
    VTSoundPackGridView();
    ~VTSoundPackGridView() override;

    /** Stops listening to the previous model, shows the new one's state and listens to it. */
    void setModel (std::shared_ptr<PackModel> model);
    void updateEmptyScreen();

    VTModelItemComponent* createComponent (VTModelViewComponent* owner) override;
    void updateComponent (VTModelItemComponent* item, int index) override;
    bool isComponentSelected (VTModelItemComponent*) override { return false; }
    int modelSize() const override;
    void itemRemoved (int index) override;
    void itemAdded (int index) override;
    void modelChanged() override;
    void resized() override;
    std::shared_ptr<PackModel> getPackModel() override { return m_model; }

    VTViewForEmptyScreenComponent& getEmptyView() noexcept { return *m_emptyView; }
    const std::shared_ptr<ShadowCacher>& getShadowCacher() const noexcept { return m_shadowCacher; }

    float m_tileSizeFactor = 1.0f;
    bool m_isDragEnabled = false;

private:
    std::shared_ptr<PackModel> m_model;
    std::shared_ptr<ShadowCacher> m_shadowCacher;
    std::unique_ptr<VTViewForEmptyScreenComponent> m_emptyView;
    juce::String m_loadingText { "Loading..." };

    JUCE_DECLARE_NON_COPYABLE (VTSoundPackGridView)
};
