/*
 * Supplies the generic sort-and-filter proxy with a test for tags and a comparison, and stops a
 * running rebuild before the source is replaced or the object goes away.
 */
#include "model/TagsListProxyModel.h"

#include "model/VTUser.h"

TagsListProxyModel::TagsListProxyModel (std::shared_ptr<TagsListModel> source, bool onlyOwnTags) : m_onlyOwnTags (onlyOwnTags)
{
    if (source != nullptr)
        setModel (std::move (source));
}

TagsListProxyModel::~TagsListProxyModel()
{
    // Stopped here, while this class's members and overrides still exist; the base destructor runs
    // only after they are gone.
    stopRebuild();
}

void TagsListProxyModel::setModel (std::shared_ptr<TagsListModel> model)
{
    stopRebuild();
    m_tagsModel = model;
    setSourceModel (model);
}

bool TagsListProxyModel::isAccept (std::shared_ptr<VTMediaLibTag>& tag)
{
    if (tag == nullptr)
        return false;

    if (!m_onlyOwnTags)
        return true;

    const auto user = VTUser::getSignedInUser();
    // Tags of nobody (user id 0) are never the user's own.
    return user != nullptr && tag->user_id != 0 && tag->user_id == user->id.load();
}

int TagsListProxyModel::compareData (std::shared_ptr<VTMediaLibTag>&, std::shared_ptr<VTMediaLibTag>&) const
{
    return 1;
}
