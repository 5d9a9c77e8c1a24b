#include "ui/tags/VTTagsPanelModels.h"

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

/** Sorts rows of the list (each holding a tag) stably by their tags' names in natural order, ignoring case, as
    SortFilterTagsListModel::compareData orders them. The names are read from the tags once, into one contiguous
    list, so that the comparisons do not go back to the tag objects (a cache miss each, for a large list). */
template <typename Rows> void sortByName (Rows& rows, const juce::Array<std::shared_ptr<VTMediaLibTag>>& items)
{
    std::vector<juce::String> names;
    names.reserve ((size_t)rows.size());
    for (const int row : rows)
        names.push_back (items.getReference (row)->value);

    std::vector<int> order ((size_t)rows.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = (int)k;
    std::stable_sort (order.begin(), order.end(),
                      [&names] (int a, int b) { return names[(size_t)a].compareNatural (names[(size_t)b], false) < 0; });

    std::vector<int> sorted;
    sorted.reserve (order.size());
    for (const int k : order)
        sorted.push_back (*(std::begin (rows) + k));
    std::copy (sorted.begin(), sorted.end(), std::begin (rows));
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

    m_searchText = text;

    if (&tagIds != &m_tagIds)
        m_tagIds = tagIds;

    filterChanged();
}

void SortFilterTagsListModel::filterChanged()
{
    auto source = getSource();

    if (source == nullptr || source != m_tagsModel)
    {
        VTSortFilterProxyListModel::filterChanged();
        return;
    }

    const juce::ScopedLock sl (m_tagsModel->getLock());
    auto& items = m_tagsModel->m_items;
    const int size = items.size();

    // The sorted rows without the text are reused when they are still exactly the accepted rows, in order (the
    // stable sort's order: by name, then by row); otherwise they are sorted again. The accepted rows are collected in
    // storage kept from the last rebuild.
    auto& rows = m_acceptedRows;
    rows.clear();
    for (int i = 0; i < size; ++i)
        if (isAcceptedWithoutText (items.getReference (i)))
            rows.push_back (i);
    const int accepted = (int)rows.size();

    bool reusable = (int)m_sortedWithoutText.size() == accepted;
    for (size_t k = 0; reusable && k < m_sortedWithoutText.size(); ++k)
    {
        const auto& entry = m_sortedWithoutText[k];
        const auto* tag = entry.row >= 0 && entry.row < size ? items.getReference (entry.row).get() : nullptr;
        reusable = tag != nullptr && tag == entry.tag && tag->value.getCharPointer().getAddress() == entry.name
            && isAcceptedWithoutText (items.getReference (entry.row));
    }

    if (!reusable && m_searchText.isNotEmpty())
    {
        // The list changed since the sort (a load appending pages, say): only the rows with the text are sorted
        // now; the whole list is sorted again when the text is cleared.
        m_sortedWithoutText.clear();
        m_indices.clearQuick();
        for (const int row : rows)
            if (items.getReference (row)->value.containsIgnoreCase (m_searchText))
                m_indices.add (row);
        ++m_sortCount;
        sortByName (m_indices, items);
        notifyModelChanged (true);
        return;
    }

    if (!reusable)
    {
        ++m_sortCount;
        sortByName (rows, items);

        // Cleared, its storage kept: a rebuild fills the same memory again instead of fresh pages.
        m_sortedWithoutText.clear();
        for (const int row : rows)
        {
            const auto* tag = items.getReference (row).get();
            m_sortedWithoutText.push_back ({ row, tag, tag->value.getCharPointer().getAddress(), {} });
        }
    }

    m_indices.clearQuick();
    m_indices.ensureStorageAllocated ((int)m_sortedWithoutText.size());
    if (!reusable)
        m_lowerNamesMade = false;

    if (m_searchText.isNotEmpty() && !m_lowerNamesMade)
    {
        for (auto& entry : m_sortedWithoutText)
            entry.lowerName = entry.tag->value.toLowerCase().toStdString();
        m_lowerNamesMade = true;
    }

    const auto needle = m_searchText.toLowerCase().toStdString();
    for (const auto& entry : m_sortedWithoutText)
        if (needle.empty() || entry.lowerName.find (needle) != std::string::npos)
            m_indices.add (entry.row);

    notifyModelChanged (true);
}

bool SortFilterTagsListModel::isAcceptedWithoutText (const std::shared_ptr<VTMediaLibTag>& tag) const
{
    if (tag == nullptr || m_tagTypes.count (tag->type) == 0)
        return false;

    if (m_acceptAllWithoutIds && m_tagIds.empty())
        return true;

    return m_tagIds.count (tag->getLookupId()) > 0;
}

juce::Array<std::shared_ptr<VTMediaLibTag>> SortFilterTagsListModel::getTags()
{
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;
    auto source = getSource();

    if (source == nullptr)
        return tags;

    const juce::ScopedLock sl (source->getLock());
    const auto count = juce::jmin (m_indices.size(), source->size());
    tags.ensureStorageAllocated (count);

    for (int i = 0; i < count; ++i)
        tags.add (source->getDataPointer (m_indices.getUnchecked (i)));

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
    if (row < 0 || row >= m_items.size())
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
    auto* item = m_items[row];
    return item != nullptr && item->selected;
}

std::shared_ptr<VTMediaLibTag> TagsListboxModel::getTag (int row) const
{
    auto* item = m_items[row];
    return item != nullptr ? item->tag : nullptr;
}

void TagsListboxModel::setSelected (int row, bool selected)
{
    auto* item = m_items[row];

    if (item == nullptr || item->selected == selected)
        return;

    if (selected && !m_multipleSelection)
        for (auto* other : m_items)
            other->selected = false;

    item->selected = selected;
    notifySelectedTagsChanged();
}

juce::Array<std::shared_ptr<VTMediaLibTag>> TagsListboxModel::getSelectedTags() const
{
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;

    for (auto* item : m_items)
        if (item->selected)
            tags.add (item->tag);

    return tags;
}

bool TagsListboxModel::selectTags (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags, bool notify)
{
    bool changed = false;

    if (m_multipleSelection)
    {
        for (const auto& tag : tags)
        {
            const auto found = tag != nullptr ? m_rowOfTag.find (tag.get()) : m_rowOfTag.end();
            if (found == m_rowOfTag.end())
                continue;
            auto* item = m_items.getUnchecked (found->second);
            changed = changed || !item->selected;
            item->selected = true;
        }
    }
    else
    {
        int chosen = -1;
        for (const auto& tag : tags)
            if (const auto found = tag != nullptr ? m_rowOfTag.find (tag.get()) : m_rowOfTag.end(); found != m_rowOfTag.end())
                chosen = found->second;

        if (chosen >= 0)
        {
            for (int row = 0; row < m_items.size(); ++row)
            {
                auto* item = m_items.getUnchecked (row);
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
    for (int row = 0; row < m_items.size(); ++row)
    {
        const auto& tag = m_items.getUnchecked (row)->tag;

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

    for (auto* item : m_items)
    {
        if (item->tag == tag)
        {
            if (item->selected)
            {
                item->selected = false;
                notifySelectedTagsChanged();
            }

            return;
        }
    }
}

void TagsListboxModel::clearSelection (bool notify)
{
    for (auto* item : m_items)
        item->selected = false;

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
    const auto tags = proxy != nullptr ? proxy->getTags() : juce::Array<std::shared_ptr<VTMediaLibTag>>();

    // The proxy posts its change after every rebuild, also after one whose rows were taken at once: rows that are
    // the ones shown already are not made again, and no listener is told (which would choose thousands of tags
    // in every list again).
    const auto sameRows = [this, &tags]
    {
        if (tags.size() != m_items.size())
            return false;
        for (int row = 0; row < tags.size(); ++row)
        {
            const auto& tag = tags.getReference (row);
            const auto* item = m_items.getUnchecked (row);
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
    previous.reserve (m_rowOfTag.size());
    for (auto* item : m_items)
        if (item->selected && item->tag != nullptr)
            previous.insert (item->tag.get());

    m_items.clear();
    m_rowOfTag.clear();

    if (proxy != nullptr)
    {
        m_items.ensureStorageAllocated (tags.size());
        m_rowOfTag.reserve ((size_t)tags.size());

        for (auto& tag : tags)
        {
            auto* item = m_items.add (new ItemData());
            item->tag = tag;
            item->name = tag != nullptr ? nameOf (*tag) : nullptr;
            item->selected = tag != nullptr && previous.count (tag.get()) > 0;
            if (tag != nullptr)
                m_rowOfTag.emplace (tag.get(), m_items.size() - 1);
        }
    }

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
