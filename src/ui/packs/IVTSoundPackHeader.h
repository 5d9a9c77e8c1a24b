#pragma once

#include "model/MediaType.h"
#include "model/VTSoundPack.h"
#include "ui/packs/VTSoundPackHeaderOptionsComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MediaLibPanelInfo;
class VTMainTopBar;
struct VTSoundPackViewHeader;

/** What the full and the compact header of an opened pack or collection share: the shown pack, the blurred
    background made from its pictures, the option buttons, the page's holder of its headers, and the options'
    actions (download, cancel, like, add to a collection, edit, delete, share, sync). Message thread. */
class IVTSoundPackHeader : public juce::Component, public VTSoundPackHeaderOptionsComponent::Listener
{
public:
    /** Shows the user's collections at the pointer and adds the item of this key (a pack's or a folder's, taken
        before the menu: the caller may go during its modal loop) to the chosen one. */
    static void addToCollectionAtPointer (juce::Component& origin, int key);

    /** `viewHeader` is the page's holder of its headers; it may be null. */
    IVTSoundPackHeader (const juce::String& componentName, const MediaLibPanelInfo* panelInfo, VTSoundPackViewHeader* viewHeader);
    ~IVTSoundPackHeader() override;

    /** Carries out an option of the buttons row; values outside the row's do nothing. */
    void headerOptionsButtonClicked (VTSoundPackHeaderOptionsComponent::Listener::Buttons button) override;

    /** Takes the picture the background is made from again from the pack (the page calls it when the pack's
        header picture has loaded). A new picture's background is made off the message thread: until it
        arrives the header shows none. */
    void updateBackgroundThumbnail();

    /** The download control's tooltip: what remains to download of the shown pack. */
    juce::String sizeCallback() const;

    /** Whether the signed-in user may edit the pack: packs and factory collections with the permissions
        value 2, other collections when the user owns them. */
    static bool isEditable (const VTSoundPack& pack);

    /** The background source cropped and scaled to a width W x 260; null for a null source or no width. */
    static juce::Image resizeBackgroundThumbnail (const juce::Image& source, int width);

    std::shared_ptr<VTSoundPack> getSoundPack() const { return m_pack; }
    VTSoundPackHeaderOptionsComponent& getOptions() const { return *m_options; }
    VTSoundPackViewHeader* getViewHeader() const { return m_viewHeader; }

    /** The backdrop the header drew last at night (see getBackdrop). */
    const juce::Image& getComposedBackdrop() const { return m_backdrop; }

    /** The blurred strip of the pack's picture (null until it has been made). */
    juce::Image m_backgroundSource;
    /** The strip fitted to the header's width (null until it has been made; after a change of width, the
        previous width's until the new one arrives). */
    juce::Image m_background;

    /** Finds the page's main top bar, which the Delete option steps back with; set by the page (empty, or
        answering null: Delete does not navigate). */
    std::function<VTMainTopBar*()> m_findMainTopBar;

protected:
    /** The header's title: the name in the semi-bold face at the height, left-aligned, never squeezed. */
    static std::unique_ptr<juce::Label> createTitleLabel (const juce::String& name, float height);
    /** Whether the app theme is the night one. */
    static bool isNightTheme();

    /** Binds the options to the pack: the download control, the flags, the liked colour, the sync toggle and
        the size callback; then the options' layout. */
    void bindOptions();
    /** The liked flag and the like button's colour from the pack's favourite flag. */
    void updateLikedState (bool liked);
    /** The page's category; All without panel information. */
    MediaType getCategory() const;
    /** Whether the pack shows its wide picture: a factory collection opened elsewhere than from Saved. */
    bool isWidePicture() const;
    /** Steps the page back to the previous category through the page's top bar, when there is one. */
    void showPreviousCategory();
    /** The night backdrop of width x height: the page's colour, the background over it from the top and the
        header gradient over both from the top to the bottom, as one opaque picture. Composed again only when the
        background, the size or the theme's colours change, so that a frame draws it with one copy. */
    const juce::Image& getBackdrop (int width, int height);
    /** The gradient's first colour over the page's colour: what lies above the backdrop when it starts lower. */
    static juce::Colour aboveBackdropColour();

    /** Asks for the background of the picture at the header's width, unless it was asked for already. */
    void fetchBackground();
    /** A drop shadow of the theme (half-black at night, none by day) in a new shadower. */
    void rebuildShadow (std::unique_ptr<juce::DropShadower>& shadower, juce::DropShadow& shadow);

    std::shared_ptr<VTSoundPack> m_pack;
    std::unique_ptr<VTSoundPackHeaderOptionsComponent> m_options;
    VTSoundPackViewHeader* m_viewHeader;
    const MediaLibPanelInfo* m_panelInfo;

private:
    void addToCollection();
    void backgroundArrived (const juce::Image& strip, const juce::Image& fitted);

    /** What the background is made from: the pack's header picture, else its square one (null: the default
        artwork), and whether it is darkened; and the width last asked for. */
    juce::Image m_backgroundPicture;
    bool m_backgroundDarken = false;
    bool m_hasBackgroundPicture = false;
    int m_backgroundWidth = 0;
    /** Counts the requests: only the latest one's answer is taken. */
    int m_backgroundRequest = 0;

    juce::Image m_backdrop;
    /** What the backdrop was composed from: the background and the theme's colours. */
    juce::Image m_backdropBackground;
    juce::Colour m_backdropColours[3];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IVTSoundPackHeader)
};
