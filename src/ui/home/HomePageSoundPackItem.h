#pragma once

#include "model/VTSoundPack.h"
#include "model/VTThumbnail.h"
#include "ui/widgets/VTSoundItemPlayerComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class HomePageSoundLibraryOpener;
class VTSoundPacksComponentView;
class VTUnderlinedLabelLookAndFeel;

/** One pack tile of a home-page row: the picture with rounded corners and a soft shadow, the name under it
    (underlined while hovered), the number of sounds and the subtitle. While the pointer is over a pack that has
    a preview the picture darkens and a play button shows; a click opens the pack: a press on the tile and its release
    over it (a release that ends a press made elsewhere opens nothing). Message thread. */
class HomePageSoundPackItem : public juce::Component,
                              public VTSoundItemPlayerComponent::Listener,
                              public VTThumbnail::Listener,
                              public VTSoundPack::Listener
{
public:
    HomePageSoundPackItem (HomePageSoundLibraryOpener* opener, VTSoundPacksComponentView* soundPacksView);
    ~HomePageSoundPackItem() override;

    /** Shows the pack (its texts, picture and preview state) as the row's tile at the index. */
    void updateSoundPack (const std::shared_ptr<VTSoundPack>& pack, int index);
    /** The picture's size; set before the pack. */
    void setImageSize (int width, int height);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void playButtonClicked() override;
    void pauseButtonClicked() override;
    void playerStateChanged() override;
    void loadingImageStarted (std::shared_ptr<VTThumbnail>) override { }
    void loadingImageFinished (std::shared_ptr<VTThumbnail> thumbnail) override;
    void soundPackChanged (VTSoundPack*) override;

    std::shared_ptr<VTSoundPack> getPack() const { return m_pack; }
    int getIndex() const { return m_index; }
    bool isHighlighted() const { return m_highlighted; }
    bool hasPreview() const { return m_hasPreview; }
    const juce::Image& getImage() const { return m_image; }
    bool usesVerticalPicture() const { return m_usesVertical; }

    juce::Label& getTitleLabel() { return *m_title; }
    juce::Label& getFilesLabel() { return *m_files; }
    juce::Label& getSubtitleLabel() { return *m_subtitle; }
    VTSoundItemPlayerComponent& getPlayer() { return *m_player; }

private:
    void hoverChanged();
    void stopListening();

    std::shared_ptr<VTSoundPack> m_pack;
    std::shared_ptr<VTThumbnail> m_thumbnail;
    HomePageSoundLibraryOpener* m_opener;
    VTSoundPacksComponentView* m_soundPacksView;
    /** One look for the titles of all tiles. */
    juce::SharedResourcePointer<VTUnderlinedLabelLookAndFeel> m_titleLookAndFeel;
    std::unique_ptr<juce::Label> m_title;
    std::unique_ptr<juce::Label> m_files;
    std::unique_ptr<juce::Label> m_subtitle;
    std::unique_ptr<VTSoundItemPlayerComponent> m_player;
    juce::Image m_image;
    bool m_hasPreview = false;
    bool m_highlighted = false;
    bool m_usesVertical = false;
    bool m_pressedHere = false;
    int m_imageWidth = 100, m_imageHeight = 100;
    int m_index = -1;
    juce::Rectangle<float> m_imageBounds;
    juce::Path m_imagePath;

    JUCE_DECLARE_NON_COPYABLE (HomePageSoundPackItem)
};
