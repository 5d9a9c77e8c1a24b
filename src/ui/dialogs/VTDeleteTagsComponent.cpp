/*
 * Lays out tags as a scrolling grid and runs their deletion. modelChanged copies the proxy model's
 * tags into the panel, and from then on the panel's own list decides the content height and which
 * cells exist. Scrolling, resizing and list changes all end in updateCells, which keeps a small
 * window of cells and hands them new tags. A click travels from the close button through the cell
 * to the panel, which drops the tag from its list before the owner starts the deletion. A failed
 * answer rebuilds the list from the model, which undoes that early removal.
 */
#include "ui/dialogs/VTDeleteTagsComponent.h"

#include "core/VTNotificationCenter.h"
#include "library/MediaLibManager.h"
#include "ui/widgets/VTIconWithTextButton.h"

namespace
{
constexpr int closeGlyph = 0xEA0D;

const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

// Looks the manager up without creating it, so building this list does not start the library; the
// result is null when there is no manager.
std::shared_ptr<TagsListModel> libraryTags()
{
    if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
        return manager->m_tagsModel;
    return {};
}
} // namespace

//==============================================================================
VTDeleteTagsComponent::TagLabel::TagLabel (std::shared_ptr<VTMediaLibTag> tag) : m_tag (std::move (tag))
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    const auto name = m_tag != nullptr ? m_tag->value : juce::String();
    m_closeButton = std::make_unique<VTIconWithTextButton> (name + "_closeButton", static_cast<VTIcomoonIcons::ICON> (closeGlyph),
                                                            13.0f, juce::String(), VTIconWithTextLookAndFeel::ICON_ONLY);
    m_closeButton->setColour (juce::TextButton::textColourOffId, theme().getAddTagsItemFontColourOff());
    m_closeButton->setColour (juce::TextButton::textColourOnId, theme().getAddTagsItemFontColourOn());
    m_closeButton->addListener (this);
    addAndMakeVisible (*m_closeButton);

    // Hovering the button keeps the cell highlighted.
    addMouseListener (this, true);
}

void VTDeleteTagsComponent::TagLabel::setTag (std::shared_ptr<VTMediaLibTag> tag)
{
    // Scrolling calls this for every reused cell, so an unchanged tag costs no repaint. The
    // highlight is left as it is, because it follows the mouse and not the tag.
    if (tag == m_tag)
        return;
    m_tag = std::move (tag);
    m_closeButton->setName ((m_tag != nullptr ? m_tag->value : juce::String()) + "_closeButton");
    repaint();
}

VTDeleteTagsComponent::TagLabel::~TagLabel()
{
    removeMouseListener (this);
    m_closeButton->removeListener (this);
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

juce::Button& VTDeleteTagsComponent::TagLabel::getCloseButton()
{
    return *m_closeButton;
}

void VTDeleteTagsComponent::TagLabel::setHighlighted (bool highlighted)
{
    m_highlighted = highlighted;
    const auto on = theme().getAddTagsItemFontColourOn(), off = theme().getAddTagsItemFontColourOff();
    // The button sits on the cell's background, so its resting colour has to change together with
    // the highlight.
    const auto shown = highlighted ? on : off;
    m_closeButton->setColour (juce::TextButton::textColourOffId, shown);
    m_closeButton->setColour (juce::TextButton::textColourOnId, shown.brighter());
    repaint();
}

void VTDeleteTagsComponent::TagLabel::mouseEnter (const juce::MouseEvent&)
{
    setHighlighted (true);
}

void VTDeleteTagsComponent::TagLabel::mouseExit (const juce::MouseEvent&)
{
    // Moving from the cell onto its button is no exit from the cell.
    setHighlighted (isMouseOver (true));
}

void VTDeleteTagsComponent::TagLabel::paint (juce::Graphics& g)
{
    if (m_highlighted)
    {
        g.setColour (theme().getAddTagsHighlightedBackgroundColour());
        g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (2.0f), 4.0f);
    }

    g.setColour (m_highlighted ? theme().getAddTagsItemFontColourOn() : theme().getAddTagsItemFontColourOff());
    // In a cell 90 wide the name gets 68 pixels on one line. The minimum scale of 1.0 forbids
    // squeezing, so a longer name ends in an ellipsis.
    if (m_tag != nullptr)
        g.drawFittedText (m_tag->value, 7, 0, getWidth() - 22, getHeight(), juce::Justification::topLeft, 1, 1.0f);
}

void VTDeleteTagsComponent::TagLabel::resized()
{
    // Keeps a margin of 4 on the right: a cell 90 wide puts a button of 20 at x = 66. Below 24 the
    // button shrinks instead, so a cell 10 wide gives it 6 at x = 0, and the width never goes
    // negative.
    const int width = getWidth() < 24 ? juce::jmax (0, getWidth() - 4) : 20;
    m_closeButton->setBounds (getWidth() - 4 - width, 0, width, getHeight());
}

void VTDeleteTagsComponent::TagLabel::buttonClicked (juce::Button* button)
{
    if (button != m_closeButton.get())
        return;

    // A listener may destroy this cell: the panel drops its last cell when the list gets shorter,
    // and that can be the one clicked. The members must not be touched after that, hence the check
    // after each call. Counting down, with a null result for an index out of range, also allows
    // listeners to remove themselves.
    const juce::Component::SafePointer<TagLabel> self (this);
    for (int i = m_listeners.size(); --i >= 0;)
    {
        if (auto* listener = m_listeners[i])
            listener->deleteButtonClicked (this);
        if (self == nullptr)
            return;
    }
}

//==============================================================================
void VTDeleteTagsComponent::ViewPanel::resized()
{
    if (getWidth() < 1 || getHeight() < 1)
        return;

    for (int i = 0; i < m_cells.size(); ++i)
    {
        // Placement uses the tag's index in the whole list, not the cell's: tag 7 lands at x = 90,
        // y = 56, whichever cell shows it.
        const int index = m_firstIndex + i;
        m_cells.getReference (i)->setBounds ((index % 3) * cellWidth, (index / 3) * cellHeight, cellWidth, cellHeight);
    }
}

void VTDeleteTagsComponent::ViewPanel::updateCells()
{
    const int viewTop = m_owner.getViewPositionY();
    const int viewHeight = m_owner.getMaximumVisibleHeight();
    // Takes one spare row on either side. With the view at 100 and 140 high, the rows run from 2
    // to 9, so first is 6 and up to 24 cells are wanted; a list of 20 tags limits that to 14. When
    // the view lies past the end of a shortened list, first stops at the list size and count
    // becomes 0.
    const int firstRow = juce::jmax (0, viewTop / cellHeight - 1);
    const int lastRow = (viewTop + viewHeight) / cellHeight + 1;
    const int first = juce::jmin (firstRow * 3, m_tags.size());
    const int count = juce::jlimit (0, m_tags.size() - first, (lastRow - firstRow + 1) * 3);

    while (m_cells.size() > count)
    {
        // This copy keeps the cell alive until it has left the panel's children.
        auto cell = m_cells.getLast();
        m_cells.removeLast();
        removeChildComponent (cell.get());
    }

    for (int i = 0; i < count; ++i)
    {
        const auto& tag = m_tags.getReference (first + i);
        if (i < m_cells.size())
        {
            m_cells.getReference (i)->setTag (tag);
            continue;
        }
        auto cell = std::make_shared<TagLabel> (tag);
        cell->addListener (this);
        addAndMakeVisible (*cell);
        m_cells.add (cell);
    }

    // Must be set before resized, which derives the cell positions from it; getCell relies on it
    // too.
    m_firstIndex = first;
    resized();
}

void VTDeleteTagsComponent::ViewPanel::deleteButtonClicked (TagLabel* cell)
{
    // The cell goes at once: the tags after it move up one place.
    const auto tag = cell->getTag();
    // The removal has to come before deleteTag. With no manager the default deleter answers false
    // at once, and the rebuild that follows would otherwise be undone by this line. The cell
    // pointer is not used from here on, since the next call may destroy it.
    m_tags.removeFirstMatchingValue (tag);
    m_owner.updateContentHeight();
    repaint();
    m_owner.deleteTag (tag);
}

//==============================================================================
VTDeleteTagsComponent::VTDeleteTagsComponent (std::shared_ptr<TagsListModel> tags) : juce::Viewport (juce::String())
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_viewPanel = std::make_unique<ViewPanel> (*this);
    // False leaves ownership with m_viewPanel, so the destructor detaches the panel before freeing
    // it.
    setViewedComponent (m_viewPanel.get(), false);
    setScrollBarsShown (true, false, false, false);
    m_scrollbarLookAndFeel = std::make_unique<VTWhiteModalScrollbarLookAndFeel>();
    getVerticalScrollBar().setLookAndFeel (m_scrollbarLookAndFeel.get());
    setScrollBarThickness (m_scrollbarLookAndFeel->getDefaultScrollbarWidth());
    applyScrollbarColours();

    m_deleter = [] (std::shared_ptr<VTMediaLibTag> tag, std::function<void (bool)> done)
    {
        if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
            manager->deleteTagAsync (std::move (tag), std::move (done));
        else
            done (false);
    };
    onDeleteFailed = [] (const juce::String& message) { VTNotificationCenter::displayMessage ("Delete tags", message, {}, 0); };

    m_tagsModel = std::make_shared<TagsListProxyModel> (tags != nullptr ? tags : libraryTags(), true);
    m_tagsModel->addListener (this);
    modelChanged();
}

VTDeleteTagsComponent::~VTDeleteTagsComponent()
{
    // Listening stops first, so no model change can reach a panel that is being taken down. The
    // scroll bar then lets go of its look and feel before that object is destroyed.
    m_tagsModel->removeListener (this);
    m_tagsModel.reset();
    getVerticalScrollBar().setLookAndFeel (nullptr);
    setViewedComponent (nullptr, false);
    m_viewPanel.reset();
    m_scrollbarLookAndFeel.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

juce::String VTDeleteTagsComponent::failureMessage (const juce::String& tagName)
{
    return "The tag \"" + tagName + "\" could not be deleted.";
}

void VTDeleteTagsComponent::deleteTag (std::shared_ptr<VTMediaLibTag> tag)
{
    if (tag == nullptr)
        return;

    // The answer may come after this component is gone, so the callback holds a weak reference. It
    // also holds the tag, whose name the failure message needs.
    juce::WeakReference<VTDeleteTagsComponent> self (this);
    m_deleter (tag,
               [self, tag] (bool deleted)
               {
                   if (deleted || self == nullptr)
                       return;

                   // The tag is still the user's: its cell comes back at once, and the user hears why.
                   self->modelChanged();
                   if (self->onDeleteFailed)
                       self->onDeleteFailed (failureMessage (tag->value));
               });
}

void VTDeleteTagsComponent::modelChanged()
{
    auto& panel = *m_viewPanel;
    const int count = m_tagsModel->size();
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;
    tags.ensureStorageAllocated (count);
    for (int i = 0; i < count; ++i)
        if (auto tag = m_tagsModel->getDataPointer (i))
            tags.add (tag);
    // Null entries were skipped above, so the panel's indices can differ from the model's; cells
    // work with the panel's list alone.
    panel.m_tags = std::move (tags);

    // The panel needs its new height before the scroll below, because the viewport limits the
    // position to the content's size.
    updateContentHeight();
    panel.repaint();
    // After every rebuild the list shows its last rows.
    setViewPosition (0, m_contentHeight);
    panel.updateCells();
}

void VTDeleteTagsComponent::updateContentHeight()
{
    const int count = m_viewPanel->m_tags.size();
    // Rounds up to whole rows: 6 tags give 56, 7 give 84, and an empty list gives 0.
    m_contentHeight = cellHeight * (count / 3) + (count % 3 != 0 ? cellHeight : 0);
    resized();
    m_viewPanel->updateCells();
}

void VTDeleteTagsComponent::visibleAreaChanged (const juce::Rectangle<int>&)
{
    if (m_viewPanel != nullptr)
        m_viewPanel->updateCells();
}

void VTDeleteTagsComponent::resized()
{
    // The panel takes its height from the content, not from the viewport, and this difference is
    // what makes the list scroll. Its size is set before the base class works out the scroll bar
    // and visible area.
    if (getWidth() >= 1 && getHeight() >= 1)
        m_viewPanel->setBounds (0, 0, getWidth(), m_contentHeight);
    juce::Viewport::resized();
    m_viewPanel->updateCells();
}

void VTDeleteTagsComponent::appColourThemeChanged()
{
    // The scroll bar holds copies of the theme's colours, so a repaint alone would keep the old
    // ones.
    applyScrollbarColours();
    repaint();
}

void VTDeleteTagsComponent::applyScrollbarColours()
{
    auto& bar = getVerticalScrollBar();
    bar.setColour (juce::ScrollBar::thumbColourId, theme().getAddTagsScrollbarThumbColour());
    bar.setColour (juce::ScrollBar::trackColourId, theme().getAddTagsScrollbarTrackColour());
    bar.setColour (juce::ScrollBar::backgroundColourId, theme().getAddTagsScrollbarTrackOutlineColour());
}
