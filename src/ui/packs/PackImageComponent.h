#pragma once

#include "model/VTSoundPack.h"
#include "model/VTThumbnail.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ItemStatusLabel;
class ShadowCacher;

/** The picture of an opened pack in its header: the pack's square or wide thumbnail in a rounded rectangle,
    a soft shadow along its right and bottom edges in the day theme, and the pack's status badge in the top
    left corner. It follows the thumbnail's loading and shows the default artwork while there is no image.
    Message thread. */
class PackImageComponent : public juce::Component, public VTThumbnail::Listener
{
public:
    explicit PackImageComponent (const juce::String& componentName);
    ~PackImageComponent() override;

    /** Shows the pack (not null): its wide thumbnail when `rectangular`, else its square one. Does not
        repaint; the owner does. */
    void setSoundPack (const std::shared_ptr<VTSoundPack>& pack, bool rectangular);

    void loadingImageFinished (std::shared_ptr<VTThumbnail>) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::Image& getPackImage() const { return m_packImage; }
    /** The shadow as last painted at this size; none before a paint in the day theme. */
    const juce::Image& getShadowImage() const { return m_shadowImage; }
    juce::Rectangle<float> getClipBounds() const { return m_clipBounds; }
    ItemStatusLabel& getStatusLabel() const { return *m_statusLabel; }
    std::shared_ptr<VTSoundPack> getSoundPack() const { return m_pack; }
    std::shared_ptr<VTThumbnail> getThumbnail() const { return m_thumbnail; }

    /** The corner size of the picture's rounded rectangle. */
    static constexpr float cornerSize = 7.0f;

private:
    const juce::Image& shadowForPainting();

    juce::Path m_clipPath;
    juce::Rectangle<float> m_clipBounds;
    juce::Rectangle<float> m_fullBounds;
    juce::Image m_packImage;
    juce::Image m_shadowImage;
    bool m_shadowStale = true;
    std::shared_ptr<ShadowCacher> m_shadowCacher;
    std::shared_ptr<VTThumbnail> m_thumbnail;
    std::shared_ptr<VTSoundPack> m_pack;
    std::unique_ptr<ItemStatusLabel> m_statusLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackImageComponent)
};
