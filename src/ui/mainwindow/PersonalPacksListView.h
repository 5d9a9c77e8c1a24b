#pragma once

#include "app/VTUIModel.h"
#include "model/VTAbstractListModelBase.h"
#include "model/VTFavoritesModel.h"
#include "model/VTSoundPack.h"
#include "ui/collections/VTModelViewComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PersonalPacksListView;

/** One 32-pixel row of the favourites list: a glyph and the entry's title, or (the last row) the empty drop
    row. It draws a thin line at its top edge while something dragged from outside points at it. */
class SideMenuComponent : public VTModelItemComponent
{
public:
    explicit SideMenuComponent (PersonalPacksListView* owner);
    ~SideMenuComponent() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** A copy of the entry shown. */
    juce::int64 m_id = 0;
    int m_kind = 0;
    juce::String m_title;
    /** The last row, which shows nothing and takes drops at the end. */
    bool m_isDropRow = false;
    /** Set while the row is being moved by a drag, so that its release is no click. */
    bool m_isDragged = false;
    /** Set while an outside drag points at the row. */
    bool m_isDropTarget = false;

    static constexpr int rowHeight = 32;

    JUCE_DECLARE_NON_COPYABLE (SideMenuComponent)
};

/** The side menu's short list of the user's favourite packs, collections and folders, one row each in an
    order the user chooses: a click opens the entry, dragging a row up or down reorders the list, dragging
    it out sideways removes it (and its favourite mark), and a pack tile or a media-item row dropped onto the
    list is added at the drop position and marked favourite. The entries live in the media library manager's
    favourites model; the list keeps them in the settings file under "SideMenuList" and reads them back when
    it is made. Message thread only. */
class PersonalPacksListView : public VTModelViewComponent,
                              public juce::Component,
                              public juce::DragAndDropTarget,
                              public ListModelListener,
                              public UIModel::VTUIModelDefaultListener
{
public:
    /** Told when an entry was clicked. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void soundPackClicked (const SoundPackId& id) = 0;
        virtual void folderClicked (long long id) = 0;
    };

    /** Loads the stored list into the favourites model (replacing what it held) and shows it. The settings
        may be null (nothing is read or written). */
    explicit PersonalPacksListView (juce::PropertiesFile* properties);
    ~PersonalPacksListView() override;

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    /** Rebuilds the rows from the model: the entries in order, then the drop row. */
    void updateContent();
    /** Writes the model's entries, in order, under "SideMenuList" and saves the settings file. */
    void saveItemsOrder();

    void itemClicked (int index, juce::NotificationType notification) override;
    void resized() override;
    void modelChanged() override;
    void appColourThemeChanged() override;
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    /** The stored text read into entries: an object with an array "items" of {"id", "type", "title"}; text that
        is no JSON, or without such an array, gives none; missing or mistyped fields read 0 or empty. */
    static juce::Array<FavoriteItem> parseStoredList (const juce::String& text);
    /** The entries as the stored one-line JSON text. */
    static juce::String toStoredList (const juce::Array<FavoriteItem>& items);
    /** The pack a favourite entry stands for: kind 1 a pack; any other kind a collection, then a factory
        collection (entries of kind 2 are made for both). Null when the packs manager knows none. */
    static std::shared_ptr<VTSoundPack> findPack (juce::int64 id, int kind);

    /** The first row other than skip whose span holds y strictly inside, or null. */
    SideMenuComponent* findRowAt (int y, const SideMenuComponent* skip) const;
    /** Exchanges two entry rows (and their model entries); false when either is missing or a drop row. */
    bool exchangeRows (SideMenuComponent* a, SideMenuComponent* b);

    int getNumRows() const { return m_rows.size(); }
    SideMenuComponent* getRow (int index) const { return m_rows[index]; }
    const std::shared_ptr<VTFavoritesModel>& getModel() const { return m_model; }
    int getNumListeners() const { return m_listeners.size(); }

    std::shared_ptr<VTFavoritesModel> m_model;
    juce::OwnedArray<SideMenuComponent> m_rows;
    juce::OwnedArray<SideMenuComponent> m_freeRows;
    juce::ListenerList<Listener> m_listeners;
    juce::PropertiesFile* m_properties;
    SideMenuComponent* m_movingRow = nullptr;
    std::unique_ptr<juce::MouseListener> m_reorganizingListener;
    SideMenuComponent* m_dropTargetRow = nullptr;

private:
    SideMenuComponent* createComponent();
    void setDropTarget (SideMenuComponent* row);

    JUCE_DECLARE_NON_COPYABLE (PersonalPacksListView)
};
