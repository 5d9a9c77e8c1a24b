#pragma once

#include "model/VTAbstractListModelBase.h"
#include "model/VTMediaLibTag.h"

#include <atomic>
#include <memory>

/** The plain list of known tags. The owner writes m_items directly under getLock() and then calls
    notifyModelChanged. */
class TagsListModel : public VTAbstractListModel<std::shared_ptr<VTMediaLibTag>>
{
public:
    TagsListModel() = default;

    int size() override;
    bool isLoading() override { return m_isLoading; }

    /** A copy of the row's pointer; an empty pointer for a row out of range. */
    std::shared_ptr<VTMediaLibTag> getDataPointer (int row) override;

    /** The stored pointer of a row below size() (the empty pointer's slot for any other row). */
    std::shared_ptr<VTMediaLibTag>& getDataPointerRef (int row) override;

    /** The first row holding that very tag object, or -1. */
    int getIndexOf (const std::shared_ptr<VTMediaLibTag>& tag) override;

    /** Set while the owner loads the list. */
    std::atomic<bool> m_isLoading { false };

    /** Handed out for rows out of range. */
    std::shared_ptr<VTMediaLibTag> m_emptyItem;

    /** The rows; read and written under getLock(). */
    juce::Array<std::shared_ptr<VTMediaLibTag>> m_items;
};
