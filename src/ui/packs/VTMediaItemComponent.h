#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VTMediaItemsListBox;
class VTMediaLibFile;

/** Which optional parts every row and placeholder of one media list shows. A value outside the five behaves as
    CloudState. */
enum VTMediaItemTypeView : int
{
    ThumbnailPopularity = 0, ///< artwork and popularity
    PopularityCreator = 1, ///< popularity and the creator's avatar
    CloudState = 2, ///< the cloud state only
    PopularityOnly = 3, ///< popularity only
    CollectionThumbnailPopularity = 4 ///< artwork and popularity
};

/** The four optional parts of a row for a type view. */
struct VTMediaItemParts
{
    bool thumbnail = false;
    bool popularity = false;
    bool cloudState = false;
    bool creator = false;

    static VTMediaItemParts forTypeView (int typeView) noexcept
    {
        switch (typeView)
        {
        case ThumbnailPopularity:
        case CollectionThumbnailPopularity:
            return { true, true, false, false };
        case PopularityCreator:
            return { false, true, false, true };
        case PopularityOnly:
            return { false, true, false, false };
        default:
            return { false, false, true, false };
        }
    }
};

/** A row of the media list that shows one library item; the list binds it to rows as it scrolls. */
class VTMediaItemComponent : public juce::Component
{
public:
    VTMediaItemComponent (int row, VTMediaItemsListBox* listBox) : m_row (row), m_listBox (listBox) { }
    ~VTMediaItemComponent() override = default;

    /** Whether the item's preview plays or loads. */
    virtual bool isSamplePlaying() const = 0;
    /** The row shown from now on (the list is not stored). */
    virtual void setRowInfo (int row, VTMediaItemsListBox* listBox) = 0;
    virtual void setPlaying (bool playing) = 0;
    virtual void setKeyPressed (bool keyPressed) = 0;
    /** Binds the item (not owned) with the row's selection flag. */
    virtual void setData (VTMediaLibFile* file, bool isSelected) = 0;
    /** The item shown; null until bound. */
    virtual VTMediaLibFile* getData() const { return nullptr; }
    virtual int getTitleX() = 0;
    virtual int getTitleRightX() = 0;
    virtual void setMediaItemTypeView (VTMediaItemTypeView typeView) = 0;
    /** Downloads the item unless it is local already. */
    virtual void downloadRelatedMediaFile() = 0;
    /** The hover state; true when it changed. */
    virtual bool setHighlight (bool highlighted, bool repaintNow) = 0;
    /** The library's tag list changed (a tag renamed, deleted or come): what the row shows of its item's tags is
        read again. */
    virtual void tagListChanged() { }

    int getRow() const noexcept { return m_row; }
    VTMediaItemsListBox* getListBox() const noexcept { return m_listBox; }

    int m_row;
    VTMediaItemsListBox* m_listBox; ///< the list that made the row, not owned
    bool m_isPlaying = false;
    bool m_isKeyPressed = false;

private:
    JUCE_DECLARE_NON_COPYABLE (VTMediaItemComponent)
};

/** A new sound row for the list's row; the caller owns it. */
VTMediaItemComponent* createMediaItemComponent (int row, VTMediaItemsListBox* listBox);
