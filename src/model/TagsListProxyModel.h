#pragma once

#include "model/TagsListModel.h"
#include "model/VTSortFilterProxyListModel.h"

/** The sorted and filtered view of a TagsListModel that the edit-tags dialog shows: with the own-tags flag,
    only the signed-in user's own tags; rows keep the source's order. */
class TagsListProxyModel : public VTSortFilterProxyListModel<std::shared_ptr<VTMediaLibTag>>
{
public:
    /** A proxy over the source (which may be empty), showing only the signed-in user's tags when onlyOwnTags. */
    explicit TagsListProxyModel (std::shared_ptr<TagsListModel> source = {}, bool onlyOwnTags = true);
    ~TagsListProxyModel() override;

    /** Replaces the source and filters again at once on the calling thread. */
    void setModel (std::shared_ptr<TagsListModel> model);

    /** An empty pointer never; every tag without the own-tags flag; with it, the tags whose user_id is the
        signed-in user's id. */
    bool isAccept (std::shared_ptr<VTMediaLibTag>& tag) override;

    /** Always 1: the stable sort keeps the source's order, and a tag added later goes after the shown rows. */
    int compareData (std::shared_ptr<VTMediaLibTag>& a, std::shared_ptr<VTMediaLibTag>& b) const override;

private:
    const bool m_onlyOwnTags;
    std::shared_ptr<TagsListModel> m_tagsModel;
};
