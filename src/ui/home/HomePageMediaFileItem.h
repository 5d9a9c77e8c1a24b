#pragma once

#include "model/VTMediaLibFile.h"
#include "model/VTThumbnail.h"
#include "ui/widgets/VTSoundItemDownloadComponent.h"
#include "ui/widgets/VTSoundItemPlayerComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VTIconWithTextButton;

/** One popular sound: its thumbnail (a play button over it while hovered), its title, a favourite toggle, a
    download button, the glyph of its kind and its main tag. A click on the title plays or pauses; the title
    of a downloaded sound can be dragged out of the window as its file. Message thread. */
class HomePageMediaFileItem : public juce::Component,
                              public juce::Button::Listener,
                              public VTSoundItemPlayerComponent::Listener,
                              public VTSoundItemDownloadComponent::Listener,
                              public VTMediaLibFile::Listener,
                              public VTThumbnail::Listener
{
public:
    explicit HomePageMediaFileItem (VTMediaLibFile* file);
    ~HomePageMediaFileItem() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void playButtonClicked() override;
    void pauseButtonClicked() override;
    void downloadButtonClicked() override;
    /** Cancels this sound's running download. */
    void cancelButtonClicked() override;
    void VTMediaLibFileFavedChanged (VTMediaLibFile*) override;
    /** Shows the file's texts again (a rename or new tags). */
    void VTMediaLibFileChanged (VTMediaLibFile* file) override;
    void loadingImageFinished (std::shared_ptr<VTThumbnail> thumbnail) override;

    void updateColours();
    void updateThumbnail();
    /** Reads the title, the main tag and the kind glyph from the file again. */
    void updateTexts();

    /** The glyph of a sound type's kind (loop, one-shot, instrument), empty for the others. */
    static juce::String kindGlyph (MediaMainType type);

    VTMediaLibFile* getFile() const { return m_file.get(); }
    juce::Label& getTitleLabel() { return *m_title; }
    juce::Label& getTagsLabel() { return *m_tags; }
    juce::Label& getTypeIconLabel() { return *m_typeIconLabel; }
    juce::Button& getFavoriteButton();
    VTSoundItemDownloadComponent& getDownloadComponent() { return *m_downloadComponent; }
    VTSoundItemPlayerComponent& getPlayerComponent() { return *m_playerComponent; }
    bool isDragging() const { return m_isDragging; }
    bool isHighlighted() const { return m_isHighlighted; }
    bool isPlayable() const { return m_isPlayable; }
    bool isFavouriteRequestRunning() const { return m_favouriteRequests > 0; }
    const juce::Image& getImage() const { return m_image; }

    /** Hands the files to the desktop's drag; tests replace it. */
    std::function<void (const juce::StringArray&)> m_dragFilesOut;

private:
    void bindFile (VTMediaLibFile* file);
    void hoverChanged();
    /** The paths the drag may hand out: the sound's own file when it passes the drag-out rule. */
    juce::StringArray draggableFiles() const;

    juce::WeakReference<VTMediaLibFile> m_file;
    std::unique_ptr<juce::Label> m_title;
    std::unique_ptr<juce::Label> m_tags;
    std::unique_ptr<juce::Label> m_typeIconLabel;
    std::unique_ptr<VTIconWithTextButton> m_favoriteButton;
    std::unique_ptr<VTSoundItemDownloadComponent> m_downloadComponent;
    std::unique_ptr<VTSoundItemPlayerComponent> m_playerComponent;
    std::shared_ptr<VTThumbnail> m_thumbnail;
    juce::Image m_image;
    juce::Rectangle<float> m_thumbnailArea;
    juce::Path m_thumbnailPath;
    bool m_isDragging = false;
    bool m_handedOut = false;
    bool m_pressedOnTitle = false;
    bool m_isHighlighted = false;
    bool m_isPlayable = false;
    int m_favouriteRequests = 0;
    juce::Component::SafePointer<juce::Component> m_dragSource;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HomePageMediaFileItem)
    JUCE_DECLARE_NON_COPYABLE (HomePageMediaFileItem)
};
