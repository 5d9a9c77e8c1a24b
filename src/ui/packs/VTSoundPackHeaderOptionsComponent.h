#pragma once

#include "app/VTUIModel.h"
#include "core/FeatureFlaggable.h"
#include "ui/packs/VTSoundPackTooltipSupporter.h"
#include "ui/widgets/VTIconWithTextButton.h"
#include "ui/widgets/VTSoundItemDownloadComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The row of option buttons of the pack, collection and folder headers: the download control, like, add to
    a collection, edit, delete, share and the sync toggle. It decides which a user sees (from the item's
    kind, the user's right to edit it and three feature flags), lays them out in one row, shows a dark tooltip
    above the button under the pointer, and reports every click to its listeners; the headers carry the
    actions out. Message thread. */
class VTSoundPackHeaderOptionsComponent : public juce::Component,
                                          public juce::Button::Listener,
                                          public UIModel::VTUIModelDefaultListener,
                                          public VTSoundItemDownloadComponent::Listener,
                                          public FeatureFlaggable,
                                          public VTSoundPackTooltipSupporter
{
public:
    class Listener
    {
    public:
        enum Buttons : int
        {
            DOWNLOAD = 0,
            CANCEL = 1,
            LIKE = 2,
            ADD_TO = 3,
            EDIT = 4,
            DELETE = 5,
            SHARE = 6,
            SYNC = 7
        };

        virtual ~Listener() = default;
        virtual void headerOptionsButtonClicked (Buttons button) = 0;
    };

    VTSoundPackHeaderOptionsComponent();
    ~VTSoundPackHeaderOptionsComponent() override;

    /** Adds a listener once; null is ignored. Listeners are told last added first. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Shows or hides the buttons from the flags and the feature flags. */
    void updateOptions();
    /** Applies the theme's colours. */
    void updateColours();
    /** Sets the synced flag and the toggle's state, glyph, text and outline (no notification, no repaint). */
    void updateSync (bool synced);
    /** The text of the download control's tooltip. */
    void setSizeCallback (std::function<juce::String()> callback) { m_sizeCallback = std::move (callback); }
    /** Shows the download tooltip again (its text may have changed) while the pointer is over the download
        control; the flag is not used. */
    void updateModelVisibility (bool);
    /** Fades the tooltip out. */
    void resetModalPanel();

    void updateFeaturesState() override { updateOptions(); }
    void appColourThemeChanged() override { updateColours(); }
    void downloadButtonClicked() override { notify (Listener::DOWNLOAD); }
    void cancelButtonClicked() override { notify (Listener::CANCEL); }
    void buttonClicked (juce::Button* button) override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    VTSoundItemDownloadComponent& getDownloadComponent() const { return *m_downloadComponent; }
    VTIconWithTextButton& getLikeButton() const { return *m_likeButton; }
    VTIconWithTextButton& getAddToButton() const { return *m_addToButton; }
    VTIconWithTextButton& getEditButton() const { return *m_editButton; }
    VTIconWithTextButton& getDeleteButton() const { return *m_deleteButton; }
    VTIconWithTextButton& getShareButton() const { return *m_shareButton; }
    VTIconWithTextToggleButton& getSyncButton() const { return *m_syncButton; }
    juce::Rectangle<int> getSyncSlot() const { return m_syncSlot; }
    juce::Colour getSyncOutlineColour() const { return m_syncOutlineColour; }

    /** The item is a collection (kind 0 or 2). */
    bool m_isCollection = false;
    /** The item is a folder (kind 3). */
    bool m_isFolder = false;
    bool m_liked = false;
    bool m_synced = false;
    /** The signed-in user may edit the item. */
    bool m_editable = false;
    /** The pointer is inside the download control. */
    bool m_mouseOverDownload = false;
    /** The pack's type (0 collection, 1 pack, 2 factory collection), or 3 for a folder. */
    int m_kind = 0;

private:
    void notify (Listener::Buttons button);
    bool isFeatureEnabled (Feature feature) const;
    juce::String downloadTooltipText() const;

    std::unique_ptr<VTSoundItemDownloadComponent> m_downloadComponent;
    std::unique_ptr<VTIconWithTextButton> m_likeButton;
    std::unique_ptr<VTIconWithTextButton> m_addToButton;
    std::unique_ptr<VTIconWithTextButton> m_editButton;
    std::unique_ptr<VTIconWithTextButton> m_deleteButton;
    std::unique_ptr<VTIconWithTextButton> m_shareButton;
    std::unique_ptr<VTIconWithTextToggleButton> m_syncButton;
    juce::Rectangle<int> m_syncSlot;
    juce::Colour m_syncOutlineColour;
    juce::Array<Listener*> m_listeners;
    std::function<juce::String()> m_sizeCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTSoundPackHeaderOptionsComponent)
};
