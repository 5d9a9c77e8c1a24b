#include "ui/tags/VTTagsPanelModels.h"

#include "core/DetachedJob.h"
#include "core/VTIcomoonIcons.h"
#include "core/VTStringUtils.h"
#include "ui/lookandfeel/VTFonts.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <vector>

namespace VTTagsPanelModels
{
namespace
{
/** The plus glyph an unselected row shows under the mouse. */
constexpr juce::juce_wchar addGlyph = 0xE9BF;
constexpr juce::uint32 addGlyphColour = 0xFFF5F5F5;

const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

/** Rows of a list box model at which the rows it no longer shows are let go on another thread. */
constexpr size_t letGoElsewhereFrom = 1000;

/** Thrown by a rebuild on the proxy's thread that was asked to stop. */
struct Stopped
{
};

const void* nameTextOf (const VTMediaLibTag& tag)
{
    return tag.value.getCharPointer().getAddress();
}
} // namespace

//==============================================================================
SortFilterTagsListModel::SortFilterTagsListModel (TagType tagType, std::shared_ptr<TagsListModel> tagsModel)
    : SortFilterTagsListModel (std::set<TagType> { tagType }, std::move (tagsModel))
{
}

SortFilterTagsListModel::SortFilterTagsListModel (std::set<TagType> tagTypes, std::shared_ptr<TagsListModel> tagsModel)
    : m_tagTypes (std::move (tagTypes)), m_tagsModel (tagsModel)
{
    setSourceModel (tagsModel);
}

SortFilterTagsListModel::~SortFilterTagsListModel()
{
    stopRebuild();
    masterReference.clear();
}

void SortFilterTagsListModel::filter (const juce::String& text, const std::set<int>& tagIds)
{
    if (text == m_searchText && tagIds == m_tagIds)
        return;

    {
        auto source = getSource();
        std::unique_ptr<juce::ScopedLock> sl;
        if (source != nullptr)
            sl = std::make_unique<juce::ScopedLock> (source->getLock());
        m_searchText = text;

        if (&tagIds != &m_tagIds)
            m_tagIds = tagIds;
    }

    filterChanged();
}

void SortFilterTagsListModel::setAcceptAllWithoutIds (bool acceptAll)
{
    auto source = getSource();
    std::unique_ptr<juce::ScopedLock> sl;
    if (source != nullptr)
        sl = std::make_unique<juce::ScopedLock> (source->getLock());
    m_acceptAllWithoutIds = acceptAll;
}

/** What changed in the list since its rows were kept: rows [first, endOld) of the kept ones became rows
    [first, endNew) of the list, the rows before and after them the same tags (the later ones moved by
    endNew - endOld). When both stretches are as long, only `rows` of them hold other tags; otherwise every row of
    the stretch counts as new. Also the kept entries whose tag was renamed in place, when looked for. */
struct SortFilterTagsListModel::Change
{
    std::uint64_t count = 0;
    int first = 0, endOld = 0, endNew = 0;
    bool sameLength = true;
    /** The list's rows whose tags are to be placed, and those tags. */
    std::vector<int> rows;
    std::vector<std::shared_ptr<VTMediaLibTag>> tags;
    /** Rows (of the list) whose kept entry is placed again although the row holds the same tag. */
    std::vector<int> renamed;

    bool isEmpty() const { return rows.empty() && renamed.empty() && endOld == endNew; }
    int newRow (int oldRow) const { return oldRow < endOld ? oldRow : oldRow + endNew - endOld; }
    bool replaced (int oldRow) const
    {
        if (oldRow < first || oldRow >= endOld)
            return false;
        return !sameLength || std::binary_search (rows.begin(), rows.end(), oldRow);
    }
};

SortFilterTagsListModel::Change SortFilterTagsListModel::changeOfList (bool checkNames, bool stoppable)
{
    const auto& items = m_tagsModel->m_items;
    const int count = items.size();
    const int keptCount = (int)m_keptRows.size();
    const auto stopIfAsked = [this, stoppable] (int row)
    {
        if (stoppable && (row & 4095) == 0 && threadShouldExit())
            throw Stopped();
    };

    Change change;
    change.count = m_tagsModel->changeCount();
    int first = 0;
    while (first < count && first < keptCount && items.getReference (first).get() == m_keptRows[(size_t)first].get())
        stopIfAsked (++first);
    int endNew = count, endOld = keptCount;
    while (endNew > first && endOld > first && items.getReference (endNew - 1).get() == m_keptRows[(size_t)endOld - 1].get())
    {
        --endNew;
        --endOld;
        stopIfAsked (endNew);
    }

    change.first = first;
    change.endOld = endOld;
    change.endNew = endNew;
    change.sameLength = endNew == endOld;
    for (int row = first; row < endNew; ++row)
    {
        stopIfAsked (row);
        const auto& tag = items.getReference (row);
        if (change.sameLength && tag.get() == m_keptRows[(size_t)row].get())
            continue;
        change.rows.push_back (row);
        change.tags.push_back (tag);
    }

    // A tag renamed in place (never done by the list's writers, which put a new tag in a changed tag's place).
    if (checkNames)
        for (const auto& entry : m_order)
            if (!change.replaced (entry.row)
                && (nameTextOf (*entry.tag) != entry.name || entry.key != entry.tag->getLookupId()
                    || m_tagTypes.count (entry.tag->type) == 0))
                change.renamed.push_back (change.newRow (entry.row));

    std::sort (change.renamed.begin(), change.renamed.end());
    return change;
}

std::vector<SortFilterTagsListModel::Entry> SortFilterTagsListModel::placed (Change& change, bool stoppable)
{
    std::uint64_t comparisons = 0;
    // The order of a stable sort of the rows by name: by name, then by row.
    const auto before = [this, &comparisons, stoppable] (const Entry& a, const Entry& b)
    {
        if (stoppable && threadShouldExit())
            throw Stopped();
        ++comparisons;
        const auto order = a.tag->value.compareNatural (b.tag->value, false);
        return order != 0 ? order < 0 : a.row < b.row;
    };
    const auto entryOf = [] (int row, const VTMediaLibTag& tag) {
        return Entry { row, tag.getLookupId(), &tag, nameTextOf (tag) };
    };

    std::vector<Entry> fresh;
    for (size_t i = 0; i < change.rows.size(); ++i)
        if (const auto& tag = change.tags[i]; tag != nullptr && m_tagTypes.count (tag->type) > 0)
            fresh.push_back (entryOf (change.rows[i], *tag));

    // The kept entries that stay, at their rows in the list now.
    std::vector<Entry> kept;
    kept.reserve (m_order.size());
    for (const auto& entry : m_order)
    {
        if (change.replaced (entry.row))
            continue;
        const auto row = change.newRow (entry.row);
        if (!change.renamed.empty() && std::binary_search (change.renamed.begin(), change.renamed.end(), row))
        {
            if (m_tagTypes.count (entry.tag->type) > 0)
                fresh.push_back (entryOf (row, *entry.tag));
            continue;
        }
        kept.push_back ({ row, entry.key, entry.tag, entry.name });
    }

    std::sort (fresh.begin(), fresh.end(), before);

    // Each new entry goes after the kept ones that come before it, found by a binary search from the last place.
    std::vector<Entry> order;
    order.reserve (kept.size() + fresh.size());
    auto from = kept.begin();
    for (const auto& entry : fresh)
    {
        const auto place = std::upper_bound (from, kept.end(), entry, before);
        order.insert (order.end(), from, place);
        order.push_back (entry);
        from = place;
    }
    order.insert (order.end(), from, kept.end());

    (stoppable ? m_comparisons : m_comparisonsOnCallers) += comparisons;
    return order;
}

void SortFilterTagsListModel::commit (Change& change, std::vector<Entry> order)
{
    const auto placedAny = !change.rows.empty() || !change.renamed.empty();

    if (change.sameLength)
    {
        for (size_t i = 0; i < change.rows.size(); ++i)
        {
            const auto row = (size_t)change.rows[i];
            m_keptRows[row] = std::move (change.tags[i]);
            m_lowerNameMade[row] = 0;
        }
    }
    else
    {
        const auto at = [] (auto& v, int i) { return v.begin() + i; };
        m_keptRows.erase (at (m_keptRows, change.first), at (m_keptRows, change.endOld));
        m_keptRows.insert (at (m_keptRows, change.first), std::make_move_iterator (change.tags.begin()),
                           std::make_move_iterator (change.tags.end()));
        m_lowerNames.erase (at (m_lowerNames, change.first), at (m_lowerNames, change.endOld));
        m_lowerNames.insert (at (m_lowerNames, change.first), (size_t)(change.endNew - change.first), std::string());
        m_lowerNameMade.erase (at (m_lowerNameMade, change.first), at (m_lowerNameMade, change.endOld));
        m_lowerNameMade.insert (at (m_lowerNameMade, change.first), (size_t)(change.endNew - change.first), 0);
    }
    for (const auto row : change.renamed)
        m_lowerNameMade[(size_t)row] = 0;

    m_order = std::move (order);
    m_orderMade = true;
    if (placedAny)
        ++m_sortCount;
    filterKeptOrder();
}

const std::string& SortFilterTagsListModel::lowerNameOf (const Entry& entry)
{
    const auto row = (size_t)entry.row;
    if (m_lowerNameMade[row] == 0)
    {
        m_lowerNames[row] = entry.tag->value.toLowerCase().toStdString();
        m_lowerNameMade[row] = 1;
    }
    return m_lowerNames[row];
}

void SortFilterTagsListModel::filterKeptOrder()
{
    const std::vector<int> keys (m_tagIds.begin(), m_tagIds.end());
    const bool anyKey = m_acceptAllWithoutIds && keys.empty();
    const auto needle = m_searchText.toLowerCase().toStdString();

    m_indices.clearQuick();
    m_indices.ensureStorageAllocated ((int)m_order.size());
    for (const auto& entry : m_order)
        if ((anyKey || std::binary_search (keys.begin(), keys.end(), entry.key))
            && (needle.empty() || lowerNameOf (entry).find (needle) != std::string::npos))
            m_indices.add (entry.row);
}

void SortFilterTagsListModel::bringUpToDate (Caller caller)
{
    if (caller != Caller::ownThread)
        stopRebuild();

    {
        const std::lock_guard<std::mutex> updating (m_updateLock);

        if (caller != Caller::ownThread)
        {
            const juce::ScopedLock sl (m_tagsModel->getLock());
            auto change = changeOfList (caller == Caller::filter, false);

            if (caller == Caller::report && change.isEmpty())
                return;

            // Until a first order is made every row is placed here, and later a small change; a larger one is placed
            // on the proxy's thread, a filter meanwhile applied to the order made last.
            if (!m_orderMade || (int)(change.rows.size() + change.renamed.size()) <= mostRowsPlacedAtOnce)
            {
                auto order = placed (change, false);
                commit (change, std::move (order));
                notifyModelChanged (true);
                return;
            }

            if (caller == Caller::filter)
            {
                filterKeptOrder();
                notifyModelChanged (true);
            }
        }
        else
        {
            for (;;)
            {
                Change change;
                {
                    const juce::ScopedLock sl (m_tagsModel->getLock());
                    change = changeOfList (false, true);
                    if (change.isEmpty())
                        return;
                }

                auto order = placed (change, true);
                const juce::ScopedLock sl (m_tagsModel->getLock());
                if (threadShouldExit())
                    return;
                if (m_tagsModel->changeCount() != change.count)
                    continue; // written meanwhile: placed again from what it holds now
                commit (change, std::move (order));
                notifyModelChanged (true);
                return;
            }
        }
    }

    startThread();
}

void SortFilterTagsListModel::run()
{
    try
    {
        bringUpToDate (Caller::ownThread);
    }
    catch (const Stopped&)
    {
    }
}

void SortFilterTagsListModel::filterChanged()
{
    if (getSource() == nullptr || getSource() != m_tagsModel)
    {
        VTSortFilterProxyListModel::filterChanged();
        return;
    }

    bringUpToDate (Caller::filter);
}

void SortFilterTagsListModel::modelChanged()
{
    if (getSource() == nullptr || getSource() != m_tagsModel)
    {
        VTSortFilterProxyListModel::modelChanged();
        return;
    }

    bringUpToDate (m_orderMade ? Caller::report : Caller::filter);
}

void SortFilterTagsListModel::itemAdded (int)
{
    modelChanged();
}

void SortFilterTagsListModel::itemRemoved (int)
{
    modelChanged();
}

juce::Array<std::shared_ptr<VTMediaLibTag>> SortFilterTagsListModel::getTags()
{
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;
    auto source = getSource();

    if (source == nullptr)
        return tags;

    const juce::ScopedLock sl (source->getLock());

    if (source != m_tagsModel)
    {
        const auto count = juce::jmin (m_indices.size(), source->size());
        tags.ensureStorageAllocated (count);

        for (int i = 0; i < count; ++i)
            tags.add (source->getDataPointer (m_indices.getUnchecked (i)));

        return tags;
    }

    // The list's rows read directly, under the one hold of its lock.
    const auto& items = m_tagsModel->m_items;
    tags.ensureStorageAllocated (m_indices.size());
    for (const auto row : m_indices)
        tags.add (juce::isPositiveAndBelow (row, items.size()) ? items.getReference (row) : nullptr);

    return tags;
}

bool SortFilterTagsListModel::isAccept (std::shared_ptr<VTMediaLibTag>& tag)
{
    if (tag == nullptr)
        return false;

    if (m_tagTypes.count (tag->type) == 0)
        return false;

    const bool textAccepted = m_searchText.isEmpty() || tag->value.containsIgnoreCase (m_searchText);

    if (!textAccepted)
        return false;

    if (m_acceptAllWithoutIds && m_tagIds.empty())
        return true;

    return m_tagIds.count (tag->getLookupId()) > 0;
}

int SortFilterTagsListModel::compareData (std::shared_ptr<VTMediaLibTag>& a, std::shared_ptr<VTMediaLibTag>& b) const
{
    if (a == nullptr || b == nullptr)
        return (a == nullptr ? 0 : 1) - (b == nullptr ? 0 : 1);

    return a->value.compareNatural (b->value, false);
}

//==============================================================================
TagsListboxModel::Item::Item (TagsListboxModel& model, int row) : m_model (model), m_row (row)
{
    setRepaintsOnMouseActivity (true);
    UIModel::VTUIModel::getInstance()->addListener (this);
}

void TagsListboxModel::Item::setRow (int row)
{
    if (row == m_row)
        return;

    m_row = row;
    repaint();
}

void TagsListboxModel::Item::mouseDown (const juce::MouseEvent&)
{
    m_model.setSelected (m_row, !m_model.isSelected (m_row));
}

void TagsListboxModel::Item::paint (juce::Graphics& g)
{
    const auto& colours = theme();
    auto inner = getLocalBounds().toFloat();
    inner = inner.reduced (juce::jmin (5.0f, inner.getWidth() / 2.0f), juce::jmin (5.0f, inner.getHeight() / 2.0f));
    const bool selected = m_model.isSelected (m_row);

    if (isMouseOver())
    {
        g.setColour (colours.getFilterPanelItemHighlightedBackgroundColour());
        g.fillRoundedRectangle (inner, 3.0f);

        if (!selected)
        {
            const auto side = juce::jmin (inner.getWidth(), inner.getHeight());
            const juce::Rectangle<float> square (inner.getRight() - side, inner.getY(), side, side);
            g.setFont (VTIcomoonIcons::getFont());
            g.setColour (juce::Colour (addGlyphColour));
            g.drawFittedText (juce::String::charToString (addGlyph), square.toNearestInt(), juce::Justification::centred, 1,
                              1.0f);
            inner.setWidth (inner.getWidth() - side);
        }
    }

    const auto tag = m_model.getTag (m_row);
    const auto text = tag != nullptr ? VTStringUtils::capitalizeWords (tag->value) : juce::String();
    g.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (15.5f));
    g.setColour (selected ? colours.getFilterPanelFontColourOn() : colours.getFilterPanelFontColourOff());
    g.drawText (text, inner.withTrimmedLeft (juce::jmin (inner.getWidth(), 5.0f)), juce::Justification::centredLeft, true);
}

//==============================================================================
TagsListboxModel::TagsListboxModel (SortFilterTagsListModel* sortFilterModel)
    : m_sortFilterModel (sortFilterModel), m_proxyReference (sortFilterModel)
{
    if (m_sortFilterModel != nullptr)
        m_sortFilterModel->addListener (this);
}

TagsListboxModel::~TagsListboxModel()
{
    if (auto* proxy = m_proxyReference.get())
        proxy->removeListener (this);

    masterReference.clear();
}

juce::Component* TagsListboxModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    if (itemAt (row) == nullptr)
    {
        delete existing;
        return nullptr;
    }

    if (existing == nullptr)
        return new Item (*this, row);

    if (auto* item = dynamic_cast<Item*> (existing))
        item->setRow (row);

    return existing;
}

bool TagsListboxModel::isSelected (int row) const
{
    auto* item = itemAt (row);
    return item != nullptr && item->selected;
}

std::shared_ptr<VTMediaLibTag> TagsListboxModel::getTag (int row) const
{
    auto* item = itemAt (row);
    return item != nullptr ? item->tag : nullptr;
}

void TagsListboxModel::setSelected (int row, bool selected)
{
    auto* item = itemAt (row);

    if (item == nullptr || item->selected == selected)
        return;

    if (selected && !m_multipleSelection)
        for (auto& other : m_items)
            other.selected = false;

    item->selected = selected;
    notifySelectedTagsChanged();
}

juce::Array<std::shared_ptr<VTMediaLibTag>> TagsListboxModel::getSelectedTags() const
{
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;

    for (const auto& item : m_items)
        if (item.selected)
            tags.add (item.tag);

    return tags;
}

bool TagsListboxModel::selectTags (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags, bool notify)
{
    bool changed = false;

    if (m_multipleSelection)
    {
        for (const auto& tag : tags)
        {
            const auto& rows = rowOfTag();
            const auto found = tag != nullptr ? rows.find (tag.get()) : rows.end();
            if (found == rows.end())
                continue;
            auto* item = itemAt (found->second);
            changed = changed || !item->selected;
            item->selected = true;
        }
    }
    else
    {
        int chosen = -1;
        for (const auto& tag : tags)
            if (const auto found = tag != nullptr ? rowOfTag().find (tag.get()) : rowOfTag().end(); found != rowOfTag().end())
                chosen = found->second;

        if (chosen >= 0)
        {
            for (int row = 0; row < getNumRows(); ++row)
            {
                auto* item = itemAt (row);
                const bool selected = row == chosen;
                changed = changed || item->selected != selected;
                item->selected = selected;
            }
        }
    }

    if (changed && notify)
        notifySelectedTagsChanged();

    return changed;
}

void TagsListboxModel::select (const juce::String& name)
{
    for (int row = 0; row < getNumRows(); ++row)
    {
        const auto& tag = itemAt (row)->tag;

        if (tag != nullptr && tag->value == name)
        {
            setSelected (row, true);
            return;
        }
    }
}

void TagsListboxModel::deselect (std::shared_ptr<VTMediaLibTag> tag)
{
    if (tag == nullptr)
        return;

    for (auto& item : m_items)
    {
        if (item.tag == tag)
        {
            if (item.selected)
            {
                item.selected = false;
                notifySelectedTagsChanged();
            }

            return;
        }
    }
}

void TagsListboxModel::clearSelection (bool notify)
{
    for (auto& item : m_items)
        item.selected = false;

    if (notify)
        notifySelectedTagsChanged();
}

void TagsListboxModel::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

void TagsListboxModel::removeListener (Listener* listener)
{
    m_listeners.removeAllInstancesOf (listener);
}

template <typename Call> void TagsListboxModel::callListeners (Call&& call)
{
    // Last added first; a listener may remove itself or others, or delete this model, during its call.
    const juce::WeakReference<TagsListboxModel> self (this);

    for (int i = m_listeners.size(); --i >= 0;)
    {
        if (i >= m_listeners.size())
        {
            i = m_listeners.size();
            continue;
        }

        call (*m_listeners.getUnchecked (i));

        if (self.get() == nullptr)
            return;
    }
}

void TagsListboxModel::notifySelectedTagsChanged()
{
    callListeners ([] (Listener& l) { l.selectedTagsChanged(); });
}

namespace
{
/** The identity of a tag's name text: a name given anew has another. */
const void* nameOf (const VTMediaLibTag& tag)
{
    return tag.value.getCharPointer().getAddress();
}
} // namespace

void TagsListboxModel::rebuildRows()
{
    auto* proxy = m_proxyReference.get();
    auto tags = proxy != nullptr ? proxy->getTags() : juce::Array<std::shared_ptr<VTMediaLibTag>>();

    // The proxy posts its change after every rebuild, also after one whose rows were taken at once: rows that are
    // the ones shown already are not made again, and no listener is told (which would choose thousands of tags
    // in every list again).
    const auto sameRows = [this, &tags]
    {
        if (tags.size() != getNumRows())
            return false;
        for (int row = 0; row < tags.size(); ++row)
        {
            const auto& tag = tags.getReference (row);
            const auto* item = itemAt (row);
            if (tag != item->tag || (tag != nullptr && nameOf (*tag) != item->name))
                return false;
        }
        return true;
    };
    if (sameRows())
        return;

    // The selection by tag object, looked up by hash: a reload of thousands of rows with thousands chosen stays
    // linear.
    std::unordered_set<const VTMediaLibTag*> previous;
    for (const auto& item : m_items)
        if (item.selected && item.tag != nullptr)
            previous.insert (item.tag.get());

    // The rows are values in one block, the look-up by tag made when first asked for: a list of 200,000 tags is made
    // again without as many allocations.
    // The rows shown until now may hold the last references to the tags a load replaced: a large list of them is let
    // go on a thread of its own rather than thousands of tags released on the message thread.
    if (m_items.size() > letGoElsewhereFrom)
    {
        auto shown = std::make_shared<std::vector<ItemData>> (std::move (m_items));
        DetachedJob::start ([shown]() mutable { shown.reset(); });
    }
    m_items.clear();
    m_rowOfTag.clear();
    m_rowOfTagMade = false;

    if (proxy != nullptr)
    {
        m_items.reserve ((size_t)tags.size());

        for (auto& tag : tags)
        {
            const auto* name = tag != nullptr ? nameOf (*tag) : nullptr;
            const bool selected = !previous.empty() && tag != nullptr && previous.count (tag.get()) > 0;
            m_items.push_back ({ selected, std::move (tag), name });
        }
    }

    callListeners ([] (Listener& l) { l.modelChanged(); });
}

const std::unordered_map<const VTMediaLibTag*, int>& TagsListboxModel::rowOfTag() const
{
    if (!m_rowOfTagMade)
    {
        m_rowOfTag.reserve (m_items.size());
        for (size_t row = 0; row < m_items.size(); ++row)
            if (m_items[row].tag != nullptr)
                m_rowOfTag.emplace (m_items[row].tag.get(), (int)row);
        m_rowOfTagMade = true;
    }
    return m_rowOfTag;
}

void TagsListboxModel::modelChanged()
{
    rebuildRows();
}

void TagsListboxModel::itemAdded (int)
{
    // The notification is posted: by the time it arrives the proxy may hold other rows than those the index
    // was counted against, so the rows are read again (a new tag comes unselected, the others keep their flags).
    rebuildRows();
}

void TagsListboxModel::itemRemoved (int)
{
    // As for itemAdded: a selected tag that went leaves the selection silently.
    rebuildRows();
}
} // namespace VTTagsPanelModels
