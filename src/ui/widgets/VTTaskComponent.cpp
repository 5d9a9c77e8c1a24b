/*
 * Shows server tasks as rows in a scrolling list that builds child components only for the rows
 * near the visible area. Each row listens to its task and keeps a copy of the task's state, so it
 * can drop its labels, bar and button and rebuild them later. The list places all rows in
 * updateTasksBounds, then showRowsNearView attaches the near ones and strips the far ones.
 * Scrolling reaches the same method through the content component's moved(). While a batch is
 * open, both layout and attaching wait.
 */
#include "ui/widgets/VTTaskComponent.h"

#include "core/VTIcomoonIcons.h"
#include "ui/lookandfeel/AppLookAndFeel.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"

#include <functional>

namespace
{
std::unique_ptr<juce::Label> createLabel (const juce::String& name, const juce::String& text)
{
    auto label = std::make_unique<juce::Label> (name, text);
    label->setFont (juce::Font (14.0f));
    label->setJustificationType (juce::Justification::centredLeft);
    // Full scale keeps the text from being squeezed; text that does not fit is cut short instead.
    label->setMinimumHorizontalScale (1.0f);
    return label;
}

juce::String glyphText (int icon)
{
    return icon != 0 ? juce::String::charToString ((juce::juce_wchar)icon) : juce::String();
}

/** The one instance that the living rows share, made again when every row has gone. Message thread. */
template <typename LookAndFeelType> std::shared_ptr<juce::LookAndFeel> sharedLookAndFeel()
{
    // The weak pointer does not keep the instance alive; the shared pointers held by the rows do.
    // Each look-and-feel type has a static of its own.
    static std::weak_ptr<juce::LookAndFeel> shared;
    auto instance = shared.lock();
    if (instance == nullptr)
    {
        instance = std::make_shared<LookAndFeelType>();
        shared = instance;
    }
    return instance;
}

const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

/** The list's content, which tells when the viewport moves it. */
class TasksContent : public juce::Component
{
public:
    explicit TasksContent (std::function<void()> whenMoved) : onMoved (std::move (whenMoved)) { }
    void moved() override { onMoved(); }

private:
    std::function<void()> onMoved;
};
} // namespace

//==============================================================================
VTTaskComponent::VTTaskComponent (std::shared_ptr<VTServerTask> task) : m_task (std::move (task))
{
    // The task's state is copied because the row has no child components yet; makeChildren() fills
    // them from these copies. Registration comes last, once the copies are in place.
    m_icon = (int)m_task->m_icon.load();
    m_shownIcon = m_icon;
    m_pending = m_task->m_pending;
    m_progress = m_task->m_progress.load();
    m_message = m_task->m_message.get();
    m_filename = m_task->m_filename.get();
    m_task->addListener (this);
}

VTTaskComponent::~VTTaskComponent()
{
    m_task->removeListener (this);
    releaseChildren();
}

void VTTaskComponent::makeChildren()
{
    // The list calls this on every pass over a near row, so a row that has its children must
    // return unchanged.
    if (hasChildren())
        return;

    UIModel::VTUIModel::getInstance()->addListener (this);

    m_filenameLabel = createLabel ("m_filenameLabel", m_filename);
    addAndMakeVisible (*m_filenameLabel);

    m_progressBarLookAndFeel = sharedLookAndFeel<AppLookAndFeel>();
    // The bar keeps a reference to m_progress and reads it by itself, so the field must outlive
    // the bar.
    m_progressBar = std::make_unique<juce::ProgressBar> (m_progress);
    m_progressBar->setLookAndFeel (m_progressBarLookAndFeel.get());
    addAndMakeVisible (*m_progressBar);

    m_statusLabel = createLabel ("m_statusLabel", m_message);
    addAndMakeVisible (*m_statusLabel);

    m_closeButtonLookAndFeel = sharedLookAndFeel<CloseButtonLookAndFeel>();
    m_cancelButton = std::make_unique<juce::TextButton> ("Cancel task");
    m_cancelButton->setLookAndFeel (m_closeButtonLookAndFeel.get());
    m_cancelButton->addListener (this);
    addAndMakeVisible (*m_cancelButton);

    m_iconLabel = std::make_unique<juce::Label>();
    m_iconLabel->setFont (VTIcomoonIcons::getFont().withHeight (25.0f));
    m_iconLabel->setMinimumHorizontalScale (1.0f);
    m_iconLabel->setBorderSize ({ 0, 0, 0, 0 });
    m_iconLabel->setText (glyphText (m_shownIcon), juce::dontSendNotification);
    addAndMakeVisible (*m_iconLabel);

    // The row may have received its bounds while it had no children, when resized() returns early,
    // so colours and bounds are applied now.
    updateColours();
    resized();
}

void VTTaskComponent::releaseChildren()
{
    if (!hasChildren())
        return;

    UIModel::VTUIModel::getInstance()->removeListener (this);
    m_cancelButton->removeListener (this);
    m_cancelButton->setLookAndFeel (nullptr);
    m_progressBar->setLookAndFeel (nullptr);
    m_iconLabel.reset();
    m_cancelButton.reset();
    m_statusLabel.reset();
    m_progressBar.reset();
    m_filenameLabel.reset();
    // Released after the children that used them. When no other row holds an instance, it is
    // destroyed here.
    m_closeButtonLookAndFeel.reset();
    m_progressBarLookAndFeel.reset();
}

void VTTaskComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::transparentWhite);
}

void VTTaskComponent::resized()
{
    if (!hasChildren())
        return;

    // The fixed heights add up to 5 + 14 + 40 + 5 + 14 + 8 + 20 = 106; in a lower row the cancel
    // button gets only what is left. The texts start at x 37, after the glyph column of 27 and a
    // gap of 10.
    auto area = getLocalBounds();
    area.removeFromTop (5);
    m_iconLabel->setBounds (area.removeFromLeft (27).removeFromTop (27));
    area.removeFromLeft (10);
    m_statusLabel->setBounds (area.removeFromTop (14));
    m_progressBar->setBounds (area.removeFromTop (40));
    area.removeFromTop (5);
    m_filenameLabel->setBounds (area.removeFromTop (14));
    area.removeFromTop (8);
    m_cancelButton->setBounds (area.removeFromBottom (20));
}

void VTTaskComponent::taskMessageChanged (std::shared_ptr<VTServerTask> task)
{
    // The copies are updated even without children, so that a row built later shows the latest
    // message.
    m_message = task->m_message.get();
    m_icon = (int)task->m_icon.load();
    m_filename = task->m_filename.get();

    // A message without a glyph keeps the glyph shown.
    if (m_icon != 0)
        m_shownIcon = m_icon;

    if (!hasChildren())
        return;

    m_statusLabel->setText (m_message, juce::dontSendNotification);
    m_iconLabel->setText (glyphText (m_shownIcon), juce::dontSendNotification);
    m_filenameLabel->setText (m_filename, juce::dontSendNotification);
}

void VTTaskComponent::taskPendingStateChanged (std::shared_ptr<VTServerTask> task)
{
    if (task->m_pending == m_pending)
        return;

    m_pending = task->m_pending;
    repaint();

    for (int i = m_listeners.size(); --i >= 0;)
    {
        // A callback may remove several listeners, so the index is pulled back into range. With
        // four listeners, if the call at index 3 removes three, the next index 2 is past the new
        // size 1 and becomes 0; with none left it becomes -1 and the loop ends.
        if (i >= m_listeners.size())
            i = m_listeners.size() - 1;
        if (i < 0)
            break;
        m_listeners.getUnchecked (i)->pendingChanged (this);
    }
}

void VTTaskComponent::buttonClicked (juce::Button*)
{
    m_task->abort (juce::sendNotification);
}

void VTTaskComponent::updateColours()
{
    if (!hasChildren())
        return;

    const auto& t = theme();
    m_progressBar->setColour (juce::ProgressBar::foregroundColourId, t.getSliderTrackForegroundColour());
    m_progressBar->setColour (juce::ProgressBar::backgroundColourId, juce::Colours::transparentWhite);
    m_filenameLabel->setColour (juce::Label::textColourId, t.getMainTitleFontColour());
    m_statusLabel->setColour (juce::Label::textColourId, t.getMainTitleFontColour());
    m_iconLabel->setColour (juce::Label::textColourId, t.getDownloadPopupFontColour());
    m_cancelButton->setColour (juce::TextButton::textColourOffId, t.getNotificationPanelActionButtonColourOff());
    m_cancelButton->setColour (juce::TextButton::textColourOnId, t.getNotificationPanelActionButtonColourOn());
}

//==============================================================================
void CloseButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    g.setColour (button.findColour (highlighted || down ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.setFont (VTFonts::getInstance()->getFont (VTFonts::RobotoRegular).withHeight (14.0f));
    g.drawText (button.getButtonText(), juce::Rectangle<int> (5, 0, button.getWidth(), button.getHeight()),
                juce::Justification::centredLeft, true);
}

//==============================================================================
void SeparatorComponent::paint (juce::Graphics& g)
{
    // The line keeps 12 pixels free at each end: it is 276 long in a width of 300, and nothing
    // remains at 24 or less.
    if (getWidth() <= 24)
        return;

    g.setColour (theme().getLineSeparatorColour());
    g.fillRect (12, getHeight() / 2, getWidth() - 24, 1);
}

//==============================================================================
TasksListComponent::TasksListComponent()
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setAlwaysOnTop (true);

    // Scrolling moves the content inside the viewport, and each move has to bring the rows coming
    // into reach to life.
    m_contentComponent = std::make_unique<TasksContent> ([this] { showRowsNearView(); });
    m_viewport = std::make_unique<VTAutoShowHideScrollbarViewport> ("tasksViewport");
    // Passing false leaves the ownership of the content with m_contentComponent.
    m_viewport->setViewedComponent (m_contentComponent.get(), false);
    addAndMakeVisible (*m_viewport);

    m_viewport->setColour (juce::ScrollBar::thumbColourId, theme().getScrollbarThumbColour());
    m_viewport->setBackgroundColour (juce::Colours::transparentWhite);
    updateTasksBounds();
}

TasksListComponent::~TasksListComponent()
{
    for (auto* row : m_shownComponents)
        row->removeListener (this);

    // The viewport goes first, as it refers to the content.
    m_viewport.reset();
    m_contentComponent.reset();

    while (!m_separators.isEmpty())
        m_separators.removeLast();
}

void TasksListComponent::addTaskComponent (VTTaskComponent* row)
{
    // A row in the list listens to it (a short list of its own to search, not the list's rows).
    if (row == nullptr || row->hasListener (this))
        return;

    // The list keeps one separator fewer than rows: the first row adds none, each later one adds
    // one.
    m_shownComponents.add (row);
    row->addListener (this);

    // Rows and separators go on the content when the layout finds them near the visible area.
    if (m_shownComponents.size() >= 2)
        m_separators.add (new SeparatorComponent());

    updateTasksBounds();
}

void TasksListComponent::removeTaskComponent (VTTaskComponent* row)
{
    // The row must be in the list, because a separator is dropped with it whenever one exists:
    // three rows and two separators become two and one. The row is let go here, not deleted.
    m_shownComponents.removeAllInstancesOf (row);
    row->removeListener (this);

    if (!m_separators.isEmpty())
        m_separators.removeLast();

    updateTasksBounds();
    // The layout no longer reaches the removed row, so it is taken off the content here. For a row
    // that was not attached this does nothing.
    m_contentComponent->removeChildComponent (row);
}

void TasksListComponent::updateTasksBounds()
{
    // While a batch is open the layout is only marked as owed; a layout that runs clears the mark.
    m_layoutDeferred = m_batchDepth > 0;
    if (m_layoutDeferred)
        return;

    const int w = m_viewport->getWidth();
    m_contentHeight = topMargin;

    for (int i = 0; i < m_shownComponents.size(); ++i)
    {
        auto* row = m_shownComponents.getUnchecked (i);
        // Clicks on the row's own area fall through to what lies behind it, while its cancel
        // button still receives them.
        row->setInterceptsMouseClicks (false, true);
        row->setVisible (true);
        row->setBounds (leftMargin, m_contentHeight, w - leftMargin, VTTaskComponent::rowHeight);
        m_contentHeight += VTTaskComponent::rowHeight;

        // An index past the end gives null, so the last row has no separator below it.
        if (auto* separator = m_separators[i])
        {
            separator->setBounds (leftMargin, m_contentHeight, w - leftMargin, separatorHeight);
            m_contentHeight += separatorHeight;
        }
    }

    m_contentHeight = m_shownComponents.isEmpty() ? 20 : m_contentHeight + 10;
    // Keeping the content's position keeps the scroll offset. A change of size alone does not call
    // moved(), so the rows are refreshed explicitly afterwards.
    m_contentComponent->setBounds (m_contentComponent->getX(), m_contentComponent->getY(), w, m_contentHeight);
    showRowsNearView();
}

void TasksListComponent::showRowsNearView()
{
    if (m_viewport == nullptr || m_batchDepth > 0)
        return;

    // The rows that overlap the visible area widened by the margin above and below. The area comes from the
    // content's place: the viewport learns of a move only after the content itself.
    auto& content = *m_contentComponent;
    const juce::Rectangle<int> view (-content.getX(), -content.getY(), m_viewport->getViewWidth(), m_viewport->getViewHeight());
    const int top = view.getY() - shownMargin;
    const int bottom = view.getBottom() + shownMargin;
    constexpr int pitch = VTTaskComponent::rowHeight + separatorHeight;
    // Rows repeat at a fixed pitch, so the range follows by division, with end exclusive. With a
    // pitch of 120 and a top margin of 10, say, top 250 gives 240 / 120 = 2 and bottom 730 gives
    // 720 / 120 + 1 = 7, thus rows 2 to 6. Near the start of the list top can be negative, hence
    // the limit at 0; an empty view selects no rows.
    const int first = view.isEmpty() ? 0 : juce::jmax (0, (top - topMargin) / pitch);
    const int end = view.isEmpty() ? 0 : juce::jlimit (0, m_shownComponents.size(), (bottom - topMargin) / pitch + 1);

    for (int i = 0; i < m_shownComponents.size(); ++i)
    {
        auto* row = m_shownComponents.getUnchecked (i);
        auto* separator = m_separators[i];
        const bool near = i >= first && i < end;

        if (near)
        {
            // The children are made before the row is attached, so that it appears complete.
            row->makeChildren();

            if (row->getParentComponent() != &content)
                content.addAndMakeVisible (row);

            if (separator != nullptr && separator->getParentComponent() != &content)
                content.addAndMakeVisible (separator);
        }
        else
        {
            // A row out of reach also gives up its child components, which bounds their number in
            // a long list. The row keeps its bounds and its copied state for its return.
            if (row->getParentComponent() == &content)
            {
                content.removeChildComponent (row);
                row->releaseChildren();
            }

            if (separator != nullptr && separator->getParentComponent() == &content)
                content.removeChildComponent (separator);
        }
    }
}

void TasksListComponent::resized()
{
    m_viewport->setBounds (getLocalBounds());

    // The bounds of rows and separators depend on the width but not on the height, so a change of
    // height alone needs no new layout.
    if (m_contentComponent->getWidth() != m_viewport->getWidth())
        updateTasksBounds();
}

void TasksListComponent::paint (juce::Graphics& g)
{
    g.fillAll (theme().getNotificationPanelBackgroundColour());
}

void TasksListComponent::appColourThemeChanged()
{
    // The scrollbar colour is stored in the viewport and must be set again, while the list's
    // background is read from the theme at each paint and needs only the repaint.
    m_viewport->setColour (juce::ScrollBar::thumbColourId, theme().getScrollbarThumbColour());
    m_viewport->setBackgroundColour (juce::Colours::transparentWhite);
    m_viewport->repaint();
    repaint();
}
