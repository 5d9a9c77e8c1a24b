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
    if (m_tag != nullptr)
        g.drawFittedText (m_tag->value, 7, 0, getWidth() - 22, getHeight(), juce::Justification::topLeft, 1, 1.0f);
}

void VTDeleteTagsComponent::TagLabel::resized()
{
    const int width = getWidth() < 24 ? juce::jmax (0, getWidth() - 4) : 20;
    m_closeButton->setBounds (getWidth() - 4 - width, 0, width, getHeight());
}

void VTDeleteTagsComponent::TagLabel::buttonClicked (juce::Button* button)
{
    if (button != m_closeButton.get())
        return;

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
        m_cells.getReference (i)->setBounds ((i % 3) * cellWidth, (i / 3) * cellHeight, cellWidth, cellHeight);
}

void VTDeleteTagsComponent::ViewPanel::deleteButtonClicked (TagLabel* cell)
{
    const auto tag = cell->getTag();
    for (int i = 0; i < m_cells.size(); ++i)
    {
        if (m_cells.getReference (i).get() != cell)
            continue;

        removeChildComponent (cell);
        m_cells.remove (i); // deletes the cell (its last reference)
        break;
    }

    resized();
    repaint();
    m_owner.deleteTag (tag);
}

//==============================================================================
VTDeleteTagsComponent::VTDeleteTagsComponent() : juce::Viewport (juce::String())
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_viewPanel = std::make_unique<ViewPanel> (*this);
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

    m_tagsModel = std::make_shared<TagsListProxyModel> (libraryTags(), true);
    m_tagsModel->addListener (this);
    modelChanged();
}

VTDeleteTagsComponent::~VTDeleteTagsComponent()
{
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
    const int count = m_tagsModel->size();
    m_contentHeight = cellHeight * (count / 3) + (count % 3 != 0 ? cellHeight : 0);
    resized();

    auto& panel = *m_viewPanel;
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;
    for (int i = 0; i < count; ++i)
        if (auto tag = m_tagsModel->getDataPointer (i))
            tags.add (tag);
    panel.m_tags = tags;

    for (auto& cell : panel.m_cells)
        panel.removeChildComponent (cell.get());
    panel.m_cells.clear();

    for (const auto& tag : tags)
    {
        auto cell = std::make_shared<TagLabel> (tag);
        cell->addListener (&panel);
        panel.addAndMakeVisible (*cell);
        panel.m_cells.add (cell);
    }

    panel.resized();
    panel.repaint();
    setViewPosition (0, m_contentHeight);
}

void VTDeleteTagsComponent::resized()
{
    if (getWidth() >= 1 && getHeight() >= 1)
        m_viewPanel->setBounds (0, 0, getWidth(), m_contentHeight);
    juce::Viewport::resized();
}

void VTDeleteTagsComponent::appColourThemeChanged()
{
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
