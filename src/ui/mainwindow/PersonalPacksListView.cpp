/*
 * Keeps three things in step: the favourites model's entries, the row components that show them,
 * and the JSON text in the settings. The constructor fills the model from the text before it
 * builds the rows. Later changes come either through modelChanged, which rebuilds the rows, or
 * through exchangeRows, which swaps rows and entries in place during a drag. A mouse listener on
 * the list and its rows handles reordering and removal, while itemDropped takes what is dragged in
 * from outside. A row's place in m_rows doubles as its entry's place in the model, with the drop
 * row last.
 */
#include "ui/mainwindow/PersonalPacksListView.h"

#include "app/MediaLibHelper.h"
#include "core/VTIcomoonIcons.h"
#include "core/VTJson.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "model/VTMediaLibFile.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/mainwindow/VTMainWindowConstants.h"
#include "ui/packs/VTMediaItemComponent.h"
#include "ui/packs/VTSoundPackComponent.h"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace
{
constexpr juce::juce_wchar rowGlyph = 0xE93F;

/** A stored number as a 64-bit integer: 0 for anything else (text, a fraction, a value beyond 64 bits). */
juce::int64 readInteger (const juce::var& value)
{
    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64> (value);
    if (value.isDouble())
    {
        // Whole doubles count as integers, so 12.0 reads as 12 while 12.5 reads as 0. The range
        // has to be checked before the cast, which is undefined for a value that does not fit.
        const double d = value;
        // 2^63 itself no longer fits.
        if (std::isfinite (d) && d == std::floor (d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return static_cast<juce::int64> (d);
    }
    return 0;
}

/** Whether a run of decimal digits (with an optional leading '-') names a 64-bit integer. */
bool fitsInt64 (std::string_view digits)
{
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative)
        digits.remove_prefix (1);
    // Leading zeros must go before the length is compared; "007" becomes "7", and a lone "0"
    // stays.
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix (1);
    // Both 64-bit limits have 19 digits, so a shorter number fits and a longer one does not.
    if (digits.size() != 19)
        return digits.size() < 19;
    // At equal length, text order is numeric order. The negative limit is one larger:
    // -9223372036854775808 fits, 9223372036854775808 does not.
    return digits.compare (negative ? "9223372036854775808" : "9223372036854775807") <= 0;
}

/** The text with every integer literal outside strings that no 64-bit integer holds replaced by 0: JUCE's
    reader would wrap it round into an unrelated id. */
juce::String withOversizedIntegersAsZero (const juce::String& text)
{
    // The scan works on UTF-8 bytes. Bytes of multi-byte characters match neither quote, digit nor
    // minus, so they are copied unchanged.
    const std::string in = text.toStdString();
    std::string out;
    out.reserve (in.size());
    bool inString = false, changed = false;
    for (size_t i = 0; i < in.size();)
    {
        const char c = in[i];
        if (inString)
        {
            out += c;
            // An escaped character is copied together with its backslash, so that \" does not end
            // the string and digits after it are not taken for a number.
            if (c == '\\' && i + 1 < in.size())
                out += in[++i];
            else if (c == '"')
                inString = false;
            ++i;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9'))
        {
            inString = c == '"';
            out += c;
            ++i;
            continue;
        }

        // Finds the end of the literal. A sign belongs to it only after a point or exponent has
        // been seen, so 1e-5 stays in one piece; such non-integers are copied as they are.
        size_t end = i + 1;
        bool integer = true;
        while (end < in.size())
        {
            const char d = in[end];
            if (d >= '0' && d <= '9')
                ++end;
            else if (d == '.' || d == 'e' || d == 'E' || ((d == '+' || d == '-') && !integer))
            {
                integer = false;
                ++end;
            }
            else
                break;
        }
        const std::string_view number (in.data() + i, end - i);
        // The whole literal is replaced, its minus sign included: {"id":99999999999999999999} has
        // 20 digits and becomes {"id":0}.
        if (integer && number != "-" && !fitsInt64 (number))
        {
            out += '0';
            changed = true;
        }
        else
        {
            out.append (number);
        }
        i = end;
    }
    return changed ? juce::String::fromUTF8 (out.data(), (int)out.size()) : text;
}

/** The mouse listener that moves rows of the list by dragging: up and down it exchanges the row with the
    one under the pointer, released outside the list's width it removes the entry. */
class ItemReorganizingListener : public juce::MouseListener
{
public:
    explicit ItemReorganizingListener (PersonalPacksListView& list) : m_list (list) { }

    void mouseDown (const juce::MouseEvent& e) override
    {
        // The listener is registered for nested components too, so events can come from the list
        // itself as well as from its rows; the cast lets just the rows through.
        auto* row = dynamic_cast<SideMenuComponent*> (e.eventComponent);
        if (row == nullptr || row->m_isDropRow || row->getParentComponent() != &m_list)
            return;
        m_pressedRow = row;
        m_dragger->startDraggingComponent (row, e.getEventRelativeTo (row));
        // From here on resized() leaves this row where the pointer puts it.
        m_list.m_movingRow = row;
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        auto* row = dynamic_cast<SideMenuComponent*> (e.eventComponent);
        if (!e.mouseWasDraggedSinceMouseDown() || row == nullptr || row->m_isDropRow || m_pressedRow == nullptr)
            return;

        const int y = e.getEventRelativeTo (&m_list).getPosition().y;
        // Exchange first, then move: the exchange lays out the other rows, and the dragger then
        // places the pressed one.
        exchangeAt (row, y);

        // No constrainer is passed, so the row can be pulled out past the list's sides, which is
        // the gesture for removal.
        m_dragger->dragComponent (m_pressedRow, e.getEventRelativeTo (m_pressedRow), nullptr);
        m_list.m_movingRow = m_pressedRow;
        m_pressedRow->toFront (true);
        // Set on real movement and not on the press, so that a plain press and release still
        // counts as a click.
        m_pressedRow->m_isDragged = true;
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        auto* row = dynamic_cast<SideMenuComponent*> (e.eventComponent);
        if (row == nullptr || row->m_isDropRow || m_pressedRow == nullptr)
            return;

        const auto position = e.getEventRelativeTo (&m_list).getPosition();
        // Rows are recycled and not deleted while the list exists, so this pointer stays good even
        // if the removal rebuilds the rows.
        auto* pressed = m_pressedRow;
        // Only the horizontal position decides: in a list 200 wide, releasing at x = 201 removes
        // the entry, at x = 200 it does not.
        if (position.x < 0 || position.x > m_list.getWidth())
        {
            removeEntry (*pressed);
            m_orderChanged = true;
        }
        else
        {
            exchangeAt (row, position.y);
        }

        // Must be cleared before resized(), which skips the moving row; otherwise the released row
        // would stay where it was let go.
        m_list.m_movingRow = nullptr;
        // JUCE calls a component's own mouseUp before those of its listeners, so the row has
        // already seen the flag and ignored the click.
        pressed->m_isDragged = false;
        m_pressedRow = nullptr;
        m_list.resized();
        m_list.repaint();

        // Exchanges during the drag only set the flag; the settings file is written once, on
        // release.
        if (m_orderChanged)
        {
            m_orderChanged = false;
            m_list.saveItemsOrder();
        }
    }

private:
    void exchangeAt (SideMenuComponent* row, int y)
    {
        // The pressed row lies under the pointer and has to be skipped. Dragging row 0 to y = 40
        // finds row 1 (32 to 64), which then moves to 0 to 32; at the same y no other row is
        // found, so the two do not swap back and forth.
        auto* other = m_list.findRowAt (y, m_pressedRow);
        // The drop row has to remain last, so it never takes part in an exchange.
        if (other == nullptr || other->m_isDropRow)
            return;
        if (m_list.exchangeRows (row, other))
        {
            m_list.resized();
            m_list.repaint();
            m_orderChanged = true;
        }
    }

    /** Takes the entry's favourite mark away (on the service too) and removes it from the model. */
    void removeEntry (const SideMenuComponent& row)
    {
        // Copied up front, because the row may be given to another entry if the model change
        // rebuilds the list.
        const FavoriteItem entry { row.m_id, row.m_kind, row.m_title };
        if (entry.kind == 3)
        {
            if (auto* item = MediaLibHelper::getFileById (entry.id); item != nullptr && item->m_favourite)
            {
                // Unlike setPackFav, performFavourite is told no wanted state. It is called here
                // only for an item that is marked, and in itemDropped only for one that is not.
                juce::Array<VTMediaLibFile*> items { item };
                MediaLibHelper::performFavourite (items);
            }
        }
        else if (auto pack = PersonalPacksListView::findPack (entry.id, entry.kind); pack != nullptr && pack->favourite)
        {
            MediaLibHelper::setPackFav (pack, false);
        }

        // Done even if no file or pack was found, so an entry whose target is gone can still be
        // dragged out.
        if (m_list.m_model != nullptr)
            m_list.m_model->removeItem (entry);
    }

    PersonalPacksListView& m_list;
    std::unique_ptr<juce::ComponentDragger> m_dragger = std::make_unique<juce::ComponentDragger>();
    // Null unless a press began on an entry row; drags and releases without it are ignored.
    SideMenuComponent* m_pressedRow = nullptr;
    bool m_orderChanged = false;
};
} // namespace

//==============================================================================
SideMenuComponent::SideMenuComponent (PersonalPacksListView* owner) : VTModelItemComponent (owner)
{
}

SideMenuComponent::~SideMenuComponent() = default;

void SideMenuComponent::mouseEnter (const juce::MouseEvent&)
{
    // paint() picks the colour by whether the mouse is over the row, so entering and leaving both
    // need a repaint.
    repaint();
}

void SideMenuComponent::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void SideMenuComponent::mouseUp (const juce::MouseEvent&)
{
    if (!m_isDropRow && !m_isDragged && m_owner != nullptr)
        m_owner->itemClicked (getItemIndex(), juce::sendNotification);
}

void SideMenuComponent::paint (juce::Graphics& g)
{
    const auto theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    const int w = getWidth(), h = getHeight();

    if (!m_isDropRow)
    {
        const auto colour = isMouseOver (true) ? theme->getSideMenuPackListIconAndFontColourOn()
                                               : theme->getSideMenuPackListIconAndFontColourOff();
        g.setColour (colour);

        // Glyph and title are clamped to the row's width: at w = 30 the glyph gets 10 pixels from
        // x = 20, at w = 10 it gets none.
        const int glyphX = juce::jmin (20, w);
        const int glyphWidth = juce::jmax (0, juce::jmin (21, w - 20));
        g.setFont (VTIcomoonIcons::getFont().withHeight (21.0f));
        g.drawText (juce::String::charToString (rowGlyph), glyphX, 0, glyphWidth, h, juce::Justification::centred, false);

        const int textX = juce::jmin (53, w);
        g.setFont (VTFonts::getInstance()->getFont (VTFonts::SFProTextRegular).withHeight (15.0f));
        g.drawText (m_title, textX, 0, juce::jmax (0, w - textX), h, juce::Justification::centredLeft, true);
    }

    // Drawn for the drop row too, where it marks the end of the list. The line is inset by 20 on
    // both sides, so 41 is the least width that leaves a pixel.
    if (m_isDropTarget && w >= 41)
    {
        g.setColour (theme->getSideMenuPackListIconAndFontColourOn());
        g.fillRect (20, 0, w - 40, 1);
    }
}

//==============================================================================
PersonalPacksListView::PersonalPacksListView (juce::PropertiesFile* properties)
    : juce::Component ("personalPacksList"), m_properties (properties)
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    m_model = MediaLibManager::getInstance()->m_favoritesModel;

    const auto stored = m_properties != nullptr ? m_properties->getValue (SIDE_MENU_KEY, {}) : juce::String();
    if (m_model != nullptr)
    {
        // The array is replaced before the list starts to listen; updateContent() below builds the
        // rows.
        m_model->m_items = parseStoredList (stored);
        m_model->addListener (this);
    }

    m_reorganizingListener = std::make_unique<ItemReorganizingListener> (*this);
    // The true asks for events of nested components, without which presses on the rows would not
    // reach the listener.
    addMouseListener (m_reorganizingListener.get(), true);
    updateContent();
}

PersonalPacksListView::~PersonalPacksListView()
{
    // Comes first, while the model is still held; the settings object must therefore outlive the
    // list.
    saveItemsOrder();
    // The model belongs to the media library manager and may outlive the list: it must not call it again.
    if (m_model != nullptr)
        m_model->removeListener (this);
    removeMouseListener (m_reorganizingListener.get());
    m_reorganizingListener.reset();
    m_listeners.clear();
    m_movingRow = nullptr;
    m_dropTargetRow = nullptr;
    m_freeRows.clear();
    m_rows.clear();
    m_model.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

juce::Array<FavoriteItem> PersonalPacksListView::parseStoredList (const juce::String& text)
{
    juce::Array<FavoriteItem> items;
    if (text.getNumBytesAsUTF8() > VTJson::maxBytes)
        return items;
    // Oversized ids are zeroed before parsing, since afterwards a wrapped value could not be told
    // from a real one.
    const auto value = VTJson::parse (withOversizedIntegersAsZero (text));
    if (auto* array = value.getProperty ("items", {}).getArray())
    {
        for (const auto& element : *array)
        {
            FavoriteItem item;
            item.id = readInteger (element.getProperty ("id", {}));
            const auto kind = readInteger (element.getProperty ("type", {}));
            // A kind beyond int becomes 0 instead of being cut down: 4294967297 would otherwise
            // turn into 1, a pack.
            item.kind = kind >= std::numeric_limits<int>::min() && kind <= std::numeric_limits<int>::max() ? (int)kind : 0;
            const auto title = element.getProperty ("title", {});
            item.name = title.isString() ? title.toString() : juce::String();
            items.add (item);
        }
    }
    return items;
}

juce::String PersonalPacksListView::toStoredList (const juce::Array<FavoriteItem>& items)
{
    juce::Array<juce::var> array;
    for (const auto& item : items)
    {
        // The var made from this pointer below takes shared ownership, so nothing has to be
        // deleted here.
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("id", item.id);
        entry->setProperty ("type", item.kind);
        entry->setProperty ("title", item.name);
        array.add (juce::var (entry));
    }
    auto* root = new juce::DynamicObject();
    root->setProperty ("items", array);
    return juce::JSON::toString (juce::var (root), true);
}

std::shared_ptr<VTSoundPack> PersonalPacksListView::findPack (juce::int64 id, int kind)
{
    // Looking up a pack does not bring the manager into being; without one the result is null.
    auto* packs = SoundPacksManager::getInstanceWithoutCreating();
    if (packs == nullptr)
        return {};
    if (kind == 1)
        return packs->getPackById ({ id, PackType::Pack });
    if (auto pack = packs->getPackById ({ id, PackType::Collection }))
        return pack;
    return packs->getPackById ({ id, PackType::FactoryCollection });
}

void PersonalPacksListView::saveItemsOrder()
{
    if (m_properties == nullptr || m_model == nullptr)
        return;
    // setValue changes the settings in memory; save() writes the file.
    m_properties->setValue (SIDE_MENU_KEY, toStoredList (m_model->m_items));
    m_properties->save();
}

SideMenuComponent* PersonalPacksListView::createComponent()
{
    // A reused row still carries its former id, kind and title, so the caller has to set them all,
    // and must put the row into m_rows, which then owns it.
    if (!m_freeRows.isEmpty())
        return m_freeRows.removeAndReturn (m_freeRows.size() - 1);
    return new SideMenuComponent (this);
}

void PersonalPacksListView::updateContent()
{
    // Rows go to the free list instead of being deleted, because a rebuild can happen while the
    // drag code still holds a pointer to one.
    for (int i = m_rows.size(); --i >= 0;)
    {
        auto* row = m_rows.removeAndReturn (i);
        row->setVisible (false);
        row->m_isDropRow = false;
        row->m_isDropTarget = false;
        row->setItemIndex (0);
        m_freeRows.add (row);
    }
    // The old target may come back as a different entry, so the pointer is dropped along with the
    // flag.
    m_dropTargetRow = nullptr;

    auto* dropRow = createComponent();
    dropRow->m_isDropRow = true;
    dropRow->m_id = 0;
    dropRow->m_kind = 0;
    dropRow->m_title = {};
    dropRow->setItemIndex (0);
    dropRow->setSize (getWidth(), SideMenuComponent::rowHeight);
    addAndMakeVisible (dropRow);
    m_rows.add (dropRow);

    const int count = m_model != nullptr ? m_model->m_items.size() : 0;
    for (int i = 0; i < count; ++i)
    {
        const auto& entry = m_model->m_items.getReference (i);
        auto* row = createComponent();
        row->m_id = entry.id;
        row->m_kind = entry.kind;
        row->m_title = entry.name;
        row->repaint();
        row->setItemIndex (i);
        row->setSize (getWidth(), SideMenuComponent::rowHeight);
        addAndMakeVisible (row);
        // The drop row is already in the array, so inserting at i pushes it along and it ends up
        // last.
        m_rows.insert (i, row);
    }
    // With three entries the drop row gets index 3, which is also the position for adding at the
    // end.
    m_rows.getLast()->setItemIndex (count);

    const int height = SideMenuComponent::rowHeight * m_rows.size();
    // setSize calls resized() only when the size changes, so an unchanged height needs the direct
    // call for the new rows to be laid out.
    if (getHeight() == height)
        resized();
    else
        setSize (getWidth(), height);
}

void PersonalPacksListView::resized()
{
    int y = 0, remaining = getHeight();
    for (auto* row : m_rows)
    {
        // Rows that do not fit are cut: a height of 80 gives 32, 32, 16 and then 0.
        const int h = juce::jmin (SideMenuComponent::rowHeight, remaining);
        if (row != m_movingRow)
            row->setBounds (0, y, getWidth(), juce::jmax (0, h));
        // The moving row's slot is counted although its bounds are left alone, which keeps a gap
        // open for it.
        y += h;
        remaining -= h;
    }
}

void PersonalPacksListView::modelChanged()
{
    updateContent();
}

void PersonalPacksListView::appColourThemeChanged()
{
    for (auto* row : m_rows)
        row->repaint();
}

void PersonalPacksListView::itemClicked (int index, juce::NotificationType)
{
    // OwnedArray gives null for an index out of range, so a stale index does nothing.
    auto* row = m_rows[index];
    if (row == nullptr || row->m_isDropRow)
        return;

    // Copied, so the listeners' argument does not depend on the row if one of them causes a
    // rebuild.
    const auto id = row->m_id;
    if (row->m_kind == 3)
    {
        m_listeners.call ([id] (Listener& l) { l.folderClicked (id); });
        return;
    }

    // A collection entry stands for a user's or a factory collection: the one the packs manager has.
    SoundPackId packId { id, row->m_kind == 1 ? PackType::Pack : PackType::Collection };
    // If the pack is not known, the assumed type stands and the listeners are still told.
    if (auto pack = findPack (id, row->m_kind))
        packId.type = pack->type;
    m_listeners.call ([packId] (Listener& l) { l.soundPackClicked (packId); });
}

SideMenuComponent* PersonalPacksListView::findRowAt (int y, const SideMenuComponent* skip) const
{
    for (auto* row : m_rows)
        if (row != skip && row->getY() < y && y < row->getBottom())
            return row;
    return nullptr;
}

bool PersonalPacksListView::exchangeRows (SideMenuComponent* a, SideMenuComponent* b)
{
    const int i = m_rows.indexOf (a), j = m_rows.indexOf (b);
    if (i < 0 || j < 0 || i == j || a->m_isDropRow || b->m_isDropRow)
        return false;

    m_rows.swap (i, j);
    // Item indices must follow the swap, since a click looks up its row by them.
    a->setItemIndex (j);
    b->setItemIndex (i);

    if (m_model != nullptr)
    {
        auto& items = m_model->m_items;
        // The entries are looked up by id and kind, not by row index. Swapping them directly in
        // the array sends no modelChanged, so the rows are not rebuilt in the middle of a drag.
        const int ia = items.indexOf (FavoriteItem { a->m_id, a->m_kind, {} });
        const int ib = items.indexOf (FavoriteItem { b->m_id, b->m_kind, {} });
        if (ia >= 0 && ib >= 0)
            items.swap (ia, ib);
    }
    return true;
}

bool PersonalPacksListView::isInterestedInDragSource (const SourceDetails& details)
{
    // The source is held weakly and may be gone; both casts then give null and the drag is
    // refused.
    auto* source = details.sourceComponent.get();
    return dynamic_cast<VTSoundPackComponent*> (source) != nullptr || dynamic_cast<VTMediaItemComponent*> (source) != nullptr;
}

void PersonalPacksListView::setDropTarget (SideMenuComponent* row)
{
    if (row == m_dropTargetRow)
        return;
    if (m_dropTargetRow != nullptr && m_rows.contains (m_dropTargetRow))
    {
        m_dropTargetRow->m_isDropTarget = false;
        m_dropTargetRow->repaint();
    }
    m_dropTargetRow = row;
    if (row != nullptr)
    {
        row->m_isDropTarget = true;
        row->repaint();
    }
}

void PersonalPacksListView::itemDragMove (const SourceDetails& details)
{
    const int y = details.localPosition.y;
    // At y = 32, the border between rows 0 and 1, no row is found and the previous target stays,
    // so the line does not flicker.
    if (auto* row = findRowAt (y, nullptr))
        setDropTarget (row);
}

void PersonalPacksListView::itemDragExit (const SourceDetails&)
{
    setDropTarget (nullptr);
}

void PersonalPacksListView::itemDropped (const SourceDetails& details)
{
    // Read before the insertion, which may rebuild the rows and clear the target. A target at
    // index 2 puts the new entry before the present third one; with no target the result is -1 and
    // nothing is added.
    const int position = m_rows.indexOf (m_dropTargetRow);
    if (position < 0)
        return;

    auto* source = details.sourceComponent.get();
    if (auto* tile = dynamic_cast<VTSoundPackComponent*> (source))
    {
        if (auto pack = tile->getPack(); pack != nullptr && m_model != nullptr)
        {
            // Kind 2 covers user and factory collections alike, which is why findPack tries both.
            const FavoriteItem entry { SoundPackId::keyOf (pack->id, pack->offline), pack->type == PackType::Pack ? 1 : 2,
                                       pack->name };
            // The favourite mark is set only after the model has accepted the entry, and not again
            // for a pack that has it.
            if (m_model->insertItem (entry, position) && !pack->favourite)
                MediaLibHelper::setPackFav (pack, true);
        }
    }
    else if (auto* itemRow = dynamic_cast<VTMediaItemComponent*> (source))
    {
        if (auto* item = itemRow->getData(); item != nullptr && m_model != nullptr)
        {
            // This is the id that removeEntry later hands to getFileById.
            const FavoriteItem entry { item->getLookupId(), 3, item->m_title };
            if (m_model->insertItem (entry, position) && !item->m_favourite)
            {
                juce::Array<VTMediaLibFile*> items { item };
                MediaLibHelper::performFavourite (items);
            }
        }
    }

    saveItemsOrder();
    setDropTarget (nullptr);
}
