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

/** Lets go of rows no longer shown, on a thread of their own when they are many: they may hold the last references to
    the tags a load replaced, whose release costs as much as the load's change. The reference is moved there, so that
    the caller keeps none: one kept until the caller's scope ends would be the last whenever that thread is done
    first, and the tags would be freed on the caller's thread after all. */
void letGo (std::shared_ptr<const SortFilterTagsListModel::ShownRows> rows)
{
    if (rows != nullptr && rows->tags.size() > letGoElsewhereFrom)
        DetachedJob::start ([rows = std::move (rows)]() mutable { rows.reset(); });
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
    if (!stoppable)
        m_rowsOnCallers += (std::uint64_t)std::max (count, keptCount) + (checkNames ? m_order.size() : 0);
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
    if (!m_orderMade)
        m_orderMade = true;
    if (placedAny)
        ++m_sortCount;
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

SortFilterTagsListModel::Filter SortFilterTagsListModel::currentFilter() const
{
    return { std::vector<int> (m_tagIds.begin(), m_tagIds.end()), m_acceptAllWithoutIds && m_tagIds.empty(),
             m_searchText.toLowerCase().toStdString() };
}

juce::Array<int> SortFilterTagsListModel::filtered (const Filter& filter, bool stoppable)
{
    juce::Array<int> rows;
    rows.ensureStorageAllocated ((int)m_order.size());
    int seen = 0;
    for (const auto& entry : m_order)
    {
        if (stoppable && (++seen & 4095) == 0 && threadShouldExit())
            throw Stopped();
        if ((filter.anyKey || std::binary_search (filter.keys.begin(), filter.keys.end(), entry.key))
            && (filter.needle.empty() || lowerNameOf (entry).find (filter.needle) != std::string::npos))
            rows.add (entry.row);
    }
    if (!stoppable)
        m_rowsOnCallers += m_order.size();
    return rows;
}

void SortFilterTagsListModel::filterKeptOrder()
{
    auto rows = filtered (currentFilter(), false);
    auto shown = shownFor (rows, false);
    show (rows, std::move (shown));
}

std::shared_ptr<const SortFilterTagsListModel::ShownRows> SortFilterTagsListModel::shownFor (const juce::Array<int>& rows,
                                                                                             bool stoppable)
{
    auto shown = std::make_shared<ShownRows>();
    shown->tags.reserve ((size_t)rows.size());
    shown->names.reserve ((size_t)rows.size());
    int seen = 0;
    for (const auto row : rows)
    {
        if (stoppable && (++seen & 4095) == 0 && threadShouldExit())
            throw Stopped();
        const auto& tag = m_keptRows[(size_t)row];
        shown->tags.push_back (tag);
        shown->names.push_back (tag != nullptr ? nameTextOf (*tag) : nullptr);
    }
    if (!stoppable)
        m_rowsOnCallers += (std::uint64_t)rows.size();
    if (m_shown != nullptr && m_shown->sameAs (*shown))
        return m_shown;
    if (stoppable)
        shown->rowOf (nullptr); // the look-up made here rather than at its first use on the message thread
    return shown;
}

void SortFilterTagsListModel::show (juce::Array<int>& rows, std::shared_ptr<const ShownRows> shown)
{
    m_indices.swapWith (rows);
    std::swap (m_shown, shown);
    if (shown != m_shown)
        letGo (std::move (shown));
}

int SortFilterTagsListModel::ShownRows::rowOf (const VTMediaLibTag* tag) const
{
    std::call_once (m_rowsMade,
                    [this]
                    {
                        m_rowOfTag.reserve (tags.size());
                        for (size_t row = 0; row < tags.size(); ++row)
                            if (tags[row] != nullptr)
                                m_rowOfTag.emplace (tags[row].get(), (int)row);
                    });
    if (tag == nullptr)
        return -1;
    const auto found = m_rowOfTag.find (tag);
    return found != m_rowOfTag.end() ? found->second : -1;
}

std::shared_ptr<const SortFilterTagsListModel::ShownRows> SortFilterTagsListModel::getShownRows()
{
    auto source = getSource();
    if (source != nullptr && source == m_tagsModel)
    {
        const juce::ScopedLock sl (source->getLock());
        if (m_shown != nullptr)
            return m_shown;
    }
    auto shown = std::make_shared<ShownRows>();
    for (auto& tag : getTags())
    {
        shown->names.push_back (tag != nullptr ? nameTextOf (*tag) : nullptr);
        shown->tags.push_back (std::move (tag));
    }
    return shown;
}

void SortFilterTagsListModel::startPlacing()
{
    {
        const std::lock_guard<std::mutex> held (m_placingLock);
        if (m_placing)
        {
            m_placingAsked = true;
            return;
        }
        m_placing = true;
    }

    // A run that has just ended may not have left its thread yet: it is past its last look at the list.
    waitForThreadToExit (-1);
    startThread();
}

void SortFilterTagsListModel::bringUpToDate (Caller caller)
{
    if (caller == Caller::report)
    {
        // The list's rows are compared with the kept ones, placed and filtered on the proxy's thread, off the list's
        // lock but for the comparison; the thread that reports the change does nothing more.
        startPlacing();
        return;
    }

    if (caller == Caller::filter)
    {
        stopRebuild();
        {
            const std::lock_guard<std::mutex> updating (m_updateLock);
            const juce::ScopedLock sl (m_tagsModel->getLock());
            auto change = changeOfList (true, false);

            // Until a first order is made every row is placed here, and later a small change; a larger one is placed
            // on the proxy's thread, the filter meanwhile applied to the order made last.
            if (!m_orderMade || (int)(change.rows.size() + change.renamed.size()) <= mostRowsPlacedAtOnce)
            {
                auto order = placed (change, false);
                commit (change, std::move (order));
                filterKeptOrder();
                notifyModelChanged (true);
                return;
            }

            filterKeptOrder();
            notifyModelChanged (true);
        }
        startPlacing();
        return;
    }

    // The proxy's thread: the rows the list holds now are placed and filtered off its lock; under it, the rows shown
    // are swapped for them when the list was not written meanwhile (else placed again from what it holds then, the
    // order kept already being that of the rows compared).
    const std::lock_guard<std::mutex> updating (m_updateLock);
    juce::Array<int> ready;
    std::shared_ptr<const ShownRows> readyShown;
    bool haveReady = false;
    for (;;)
    {
        Change change;
        Filter filter;
        {
            const juce::ScopedLock sl (m_tagsModel->getLock());
            change = changeOfList (false, true);
            if (change.isEmpty())
            {
                if (haveReady)
                {
                    show (ready, std::move (readyShown));
                    notifyModelChanged (true);
                }
                return;
            }
            filter = currentFilter();
        }

        auto order = placed (change, true);
        commit (change, std::move (order));
        ready = filtered (filter, true);
        readyShown = shownFor (ready, true);
        haveReady = true;

        const juce::ScopedLock sl (m_tagsModel->getLock());
        if (m_tagsModel->changeCount() == change.count)
        {
            show (ready, std::move (readyShown));
            notifyModelChanged (true);
            return;
        }
    }
}

void SortFilterTagsListModel::run()
{
    for (;;)
    {
        try
        {
            bringUpToDate (Caller::ownThread);
        }
        catch (const Stopped&)
        {
        }

        const std::lock_guard<std::mutex> held (m_placingLock);
        if (threadShouldExit() || !m_placingAsked)
        {
            m_placing = false;
            m_placingAsked = false;
            return;
        }
        m_placingAsked = false;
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
    if (tagAt (row) == nullptr)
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
    const auto* tag = tagAt (row);
    return tag != nullptr && *tag != nullptr && m_selected.count (tag->get()) > 0;
}

std::shared_ptr<VTMediaLibTag> TagsListboxModel::getTag (int row) const
{
    const auto* tag = tagAt (row);
    return tag != nullptr ? *tag : nullptr;
}

void TagsListboxModel::setSelected (int row, bool selected)
{
    const auto* tag = tagAt (row);

    if (tag == nullptr || *tag == nullptr || isSelected (row) == selected)
        return;

    if (selected && !m_multipleSelection)
        m_selected.clear();

    if (selected)
        m_selected.emplace (tag->get(), *tag);
    else
        m_selected.erase (tag->get());

    notifySelectedTagsChanged();
}

juce::Array<std::shared_ptr<VTMediaLibTag>> TagsListboxModel::getSelectedTags() const
{
    std::vector<std::pair<int, std::shared_ptr<VTMediaLibTag>>> rows;
    rows.reserve (m_selected.size());
    for (const auto& [object, tag] : m_selected)
        if (const auto row = m_shown != nullptr ? m_shown->rowOf (object) : -1; row >= 0)
            rows.emplace_back (row, tag);
    std::sort (rows.begin(), rows.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;
    tags.ensureStorageAllocated ((int)rows.size());
    for (auto& row : rows)
        tags.add (std::move (row.second));
    return tags;
}

bool TagsListboxModel::selectTags (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags, bool notify)
{
    bool changed = false;

    if (m_multipleSelection)
    {
        for (const auto& tag : tags)
            if (showsTag (tag.get()) && m_selected.emplace (tag.get(), tag).second)
                changed = true;
    }
    else
    {
        std::shared_ptr<VTMediaLibTag> chosen;
        for (const auto& tag : tags)
            if (showsTag (tag.get()))
                chosen = tag;

        if (chosen != nullptr)
        {
            changed = m_selected.size() != 1 || m_selected.count (chosen.get()) == 0;
            m_selected.clear();
            m_selected.emplace (chosen.get(), chosen);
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
        const auto& tag = *tagAt (row);

        if (tag != nullptr && tag->value == name)
        {
            setSelected (row, true);
            return;
        }
    }
}

void TagsListboxModel::deselect (std::shared_ptr<VTMediaLibTag> tag)
{
    if (tag != nullptr && m_selected.erase (tag.get()) > 0)
        notifySelectedTagsChanged();
}

void TagsListboxModel::clearSelection (bool notify)
{
    m_selected.clear();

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

void TagsListboxModel::rebuildRows()
{
    auto* proxy = m_proxyReference.get();
    auto shown = proxy != nullptr ? proxy->getShownRows() : nullptr;

    // The proxy posts its change after every rebuild, also after one that ends with the rows shown already (it then
    // hands out the same rows again): no listener is told (which would choose thousands of tags in every list again).
    const auto rowsOf = [] (const auto& rows) { return rows != nullptr ? rows->tags.size() : 0; };
    if (shown == m_shown || (rowsOf (shown) == 0 && rowsOf (m_shown) == 0))
    {
        m_shown = std::move (shown);
        return;
    }

    // A selected tag the rows no longer show leaves the selection silently: one look-up per selected tag.
    for (auto it = m_selected.begin(); it != m_selected.end();)
        it = shown != nullptr && shown->rowOf (it->first) >= 0 ? std::next (it) : m_selected.erase (it);
    m_rowsRead += m_selected.size();

    // The rows shown until now may hold the last references to the tags a load replaced.
    std::swap (m_shown, shown);
    letGo (std::move (shown));

    callListeners ([] (Listener& l) { l.modelChanged(); });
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
