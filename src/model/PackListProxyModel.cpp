/*
 * Filters and sorts a pack list locally and asks the loader for matching pages. Filter settings
 * are first copied into m_criteria under the source's lock, and isAccept and compareData read only
 * that copy. A new search name refilters the rows at hand at once, while the request to the loader
 * waits for a timer.
 */
#include "model/PackListProxyModel.h"

#include "model/LibraryUpdateDate.h"
#include "model/MediaLibFilterModel.h"
#include "model/MediaLibLoader.h"

// Both are stopped while this object is still whole, since a rebuild relies on its overrides and
// criteria.
PackListProxyModel::~PackListProxyModel()
{
    stopTimer();
    stopRebuild();
}

bool PackListProxyModel::isLoading()
{
    return m_packModel != nullptr && m_packModel->isLoadingMediaItems;
}

// The caller holds the source's lock. A running rebuild holds it too, so the criteria cannot
// change halfway through one.
void PackListProxyModel::takeCriteria()
{
    Criteria c;
    c.name = m_name;
    c.sortAll = m_sortAll;
    c.sorter = m_sorter;
    // The clock and the update date are read once, so that every comparison in a sort uses the
    // same moment.
    if (c.sorter == &VTSoundPack::SorterByRecent::compareElements)
    {
        c.now = VTTime::now().time;
        c.lastUpdate = LibraryUpdateDate::value.load();
    }

    if (auto filter = m_filterModel)
    {
        c.hasFilter = true;
        c.options = filter->options;
        c.mainType = filter->mainType;
    }

    m_criteria = std::move (c);
}

void PackListProxyModel::filterChanged()
{
    // A synchronous rebuild waits for the source's lock, which a running rebuild holds to its end.
    stopRebuild();

    if (auto source = getSource())
    {
        const juce::ScopedLock sl (source->getLock());
        takeCriteria();
    }

    VTSortFilterProxyListModel::filterChanged();
}

void PackListProxyModel::filterChangedAsync()
{
    stopRebuild();

    if (auto source = getSource())
    {
        const juce::ScopedLock sl (source->getLock());
        takeCriteria();
    }

    VTSortFilterProxyListModel::filterChangedAsync();
}

void PackListProxyModel::itemAdded (int index)
{
    if (auto source = getSource())
    {
        // Held across the base call as well, so the new row is judged by the criteria just taken.
        const juce::ScopedLock sl (source->getLock());
        takeCriteria();
        VTSortFilterProxyListModel::itemAdded (index);
    }
}

bool PackListProxyModel::isAccept (std::shared_ptr<VTSoundPack>& pack)
{
    const auto& c = m_criteria;

    if (pack == nullptr)
        return false;

    if (c.name.isEmpty() && !c.hasFilter)
        return true;

    if (!pack->name.containsIgnoreCase (c.name) && !pack->description.containsIgnoreCase (c.name))
        return false;

    if (!c.hasFilter)
        return true;

    if (c.options != 0)
    {
        if ((c.options & MediaFilterOptions::FreeOnly) != 0 && !pack->free)
            return false;

        // With Factory and NotFactory both set, a Pack passes here and a Collection passes below;
        // other types are rejected. FreeOnly has already been applied to them all.
        const bool typePasses = (c.options & MediaFilterOptions::Factory) != 0 && pack->type == PackType::Pack;

        if (!typePasses)
        {
            if ((c.options & MediaFilterOptions::NotFactory) != 0)
            {
                if (pack->type != PackType::Collection)
                    return false;
            }
            else if ((c.options & MediaFilterOptions::Liked) != 0)
            {
                return false;
            }
            else if ((c.options & MediaFilterOptions::Factory) != 0)
            {
                return false;
            }
        }
    }

    switch (c.mainType)
    {
    case 0:
        return true;
    case 1:
        return pack->loops > 0;
    case 2:
        return pack->oneShots > 0;
    case 3:
        return pack->instruments > 0;
    default:
        return false;
    }
}

int PackListProxyModel::compareData (std::shared_ptr<VTSoundPack>& a, std::shared_ptr<VTSoundPack>& b) const
{
    const auto& c = m_criteria;

    if (a == b)
        return 0;

    if (a == nullptr)
        return -1;

    if (b == nullptr)
        return 1;

    // Without sortAll, online packs come before offline ones and compare as equal among
    // themselves; only two offline packs reach the sorter.
    if (!c.sortAll)
    {
        if (a->offline != b->offline)
            return a->offline ? 1 : -1;

        if (!a->offline)
            return 0;
    }

    // The recent order at the time the criteria were taken, not at each comparison.
    if (c.sorter == &VTSoundPack::SorterByRecent::compareElements)
        return VTSoundPack::SorterByRecent::compareAt (*a, *b, c.now, c.lastUpdate);

    return c.sorter != nullptr ? c.sorter (a.get(), b.get()) : 0;
}

std::shared_ptr<PackFilterModel> PackListProxyModel::getFilterModel() const
{
    // A set filter is updated in place, so everyone sharing it sees the new name, sort, page and
    // category. Without one, a fresh record supplies the defaults, such as 40 packs per page.
    auto filter = m_filterModel != nullptr ? m_filterModel : std::make_shared<PackFilterModel>();
    filter->name = m_name;
    filter->sortBy = m_sortBy;
    filter->page = m_page;
    filter->mediaType = m_mediaType;
    return filter;
}

void PackListProxyModel::loadItemsAsync (bool restart, int)
{
    if (restart)
        m_page = 1;

    if (m_packModel != nullptr)
    {
        // This request already carries the current name, so a pending search timer would only
        // repeat it.
        stopTimer();
        MediaLibLoader::loadPacks (m_mediaType, getFilterModel());
    }
}

void PackListProxyModel::setModel (std::shared_ptr<PackListModel> model)
{
    // Ends work on the old source before it is replaced.
    stopRebuild();
    m_packModel = model;
    setSourceModel (model);
}

void PackListProxyModel::setFilterName (const juce::String& name)
{
    if (name == m_name)
        return;

    stopRebuild();
    m_name = name;
    m_page = 1;

    if (m_packModel != nullptr)
    {
        // Set before the notification, so that views show the loading state during the delay too.
        m_packModel->isLoadingMediaItems = true;
        m_packModel->notifyModelChanged (true);
        // Each new name restarts the wait: names set at 0 and 200 ms lead to one request, at about
        // 700 ms.
        startTimer (500);
    }

    filterChangedAsync();
}

void PackListProxyModel::timerCallback()
{
    // JUCE timers repeat, so stopping here makes it fire once per search.
    stopTimer();

    if (m_packModel != nullptr)
        MediaLibLoader::loadPacks (m_mediaType, getFilterModel());
}
