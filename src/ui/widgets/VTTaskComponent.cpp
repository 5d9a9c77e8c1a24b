#include "ui/widgets/VTTaskComponent.h"

#include "core/VTIcomoonIcons.h"
#include "ui/lookandfeel/AppLookAndFeel.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"

namespace
{
std::unique_ptr<juce::Label> createLabel (const juce::String& name, const juce::String& text)
{
    auto label = std::make_unique<juce::Label> (name, text);
    label->setFont (juce::Font (14.0f));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setMinimumHorizontalScale (1.0f);
    return label;
}

juce::String glyphText (int icon)
{
    return icon != 0 ? juce::String::charToString ((juce::juce_wchar) icon) : juce::String();
}

/** The one instance that the living rows share, made again when every row has gone. Message thread. */
template <typename LookAndFeelType>
std::shared_ptr<juce::LookAndFeel> sharedLookAndFeel()
{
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
} // namespace

//==============================================================================
VTTaskComponent::VTTaskComponent (std::shared_ptr<VTServerTask> task) : m_task (std::move (task))
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    m_icon = (int) m_task->m_icon.load();
    m_pending = m_task->m_pending;
    m_progress = m_task->m_progress.load();

    m_filenameLabel = createLabel ("m_filenameLabel", m_task->m_filename.get());
    addAndMakeVisible (*m_filenameLabel);

    m_progressBarLookAndFeel = sharedLookAndFeel<AppLookAndFeel>();
    m_progressBar = std::make_unique<juce::ProgressBar> (m_progress);
    m_progressBar->setLookAndFeel (m_progressBarLookAndFeel.get());
    addAndMakeVisible (*m_progressBar);

    m_statusLabel = createLabel ("m_statusLabel", m_task->m_message.get());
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
    m_iconLabel->setText (glyphText (m_icon), juce::dontSendNotification);
    addAndMakeVisible (*m_iconLabel);

    m_task->addListener (this);
    updateColours();
}

VTTaskComponent::~VTTaskComponent()
{
    m_task->removeListener (this);
    m_cancelButton->removeListener (this);
    m_cancelButton->setLookAndFeel (nullptr);
    m_progressBar->setLookAndFeel (nullptr);
    m_iconLabel.reset();
    m_cancelButton.reset();
    m_statusLabel.reset();
    m_progressBar.reset();
    m_filenameLabel.reset();
}

void VTTaskComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::transparentWhite);
}

void VTTaskComponent::resized()
{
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
    m_message = task->m_message.get();
    m_icon = (int) task->m_icon.load();
    m_statusLabel->setText (m_message, juce::dontSendNotification);

    if (m_icon != 0)
        m_iconLabel->setText (glyphText (m_icon), juce::dontSendNotification);

    m_filenameLabel->setText (task->m_filename.get(), juce::dontSendNotification);
}

void VTTaskComponent::taskPendingStateChanged (std::shared_ptr<VTServerTask> task)
{
    if (task->m_pending == m_pending)
        return;

    m_pending = task->m_pending;
    repaint();

    for (int i = m_listeners.size(); --i >= 0;)
    {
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
    g.setColour (button.findColour (highlighted || down ? juce::TextButton::textColourOnId
                                                        : juce::TextButton::textColourOffId));
    g.setFont (VTFonts::getInstance()->getFont (VTFonts::RobotoRegular).withHeight (14.0f));
    g.drawText (button.getButtonText(), juce::Rectangle<int> (5, 0, button.getWidth(), button.getHeight()),
                juce::Justification::centredLeft, true);
}

//==============================================================================
void SeparatorComponent::paint (juce::Graphics& g)
{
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

    m_contentComponent = std::make_unique<juce::Component>();
    m_viewport = std::make_unique<VTAutoShowHideScrollbarViewport> ("tasksViewport");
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

    m_viewport.reset();
    m_contentComponent.reset();

    while (! m_separators.isEmpty())
        m_separators.removeLast();
}

void TasksListComponent::addTaskComponent (VTTaskComponent* row)
{
    if (row == nullptr || m_shownComponents.contains (row))
        return;

    m_shownComponents.add (row);
    row->addListener (this);
    m_contentComponent->addAndMakeVisible (row);

    if (m_shownComponents.size() >= 2)
        m_contentComponent->addAndMakeVisible (m_separators.add (new SeparatorComponent()));

    updateTasksBounds();
}

void TasksListComponent::removeTaskComponent (VTTaskComponent* row)
{
    m_shownComponents.removeAllInstancesOf (row);
    row->removeListener (this);

    if (! m_separators.isEmpty())
        m_separators.removeLast();

    updateTasksBounds();
    m_contentComponent->removeChildComponent (row);
}

void TasksListComponent::updateTasksBounds()
{
    m_layoutDeferred = m_batchDepth > 0;
    if (m_layoutDeferred)
        return;

    const int w = m_viewport->getWidth();
    m_contentHeight = topMargin;

    for (int i = 0; i < m_shownComponents.size(); ++i)
    {
        auto* row = m_shownComponents.getUnchecked (i);
        row->setInterceptsMouseClicks (false, true);
        row->setVisible (true);
        row->setBounds (leftMargin, m_contentHeight, w - leftMargin, VTTaskComponent::rowHeight);
        m_contentHeight += VTTaskComponent::rowHeight;

        if (auto* separator = m_separators[i])
        {
            separator->setBounds (leftMargin, m_contentHeight, w - leftMargin, separatorHeight);
            m_contentHeight += separatorHeight;
        }
    }

    m_contentHeight = m_shownComponents.isEmpty() ? 20 : m_contentHeight + 10;
    m_contentComponent->setBounds (m_contentComponent->getX(), m_contentComponent->getY(), w, m_contentHeight);
}

void TasksListComponent::resized()
{
    m_viewport->setBounds (getLocalBounds());

    if (m_contentComponent->getWidth() != m_viewport->getWidth())
        updateTasksBounds();
}

void TasksListComponent::paint (juce::Graphics& g)
{
    g.fillAll (theme().getNotificationPanelBackgroundColour());
}

void TasksListComponent::appColourThemeChanged()
{
    m_viewport->setColour (juce::ScrollBar::thumbColourId, theme().getScrollbarThumbColour());
    m_viewport->setBackgroundColour (juce::Colours::transparentWhite);
    m_viewport->repaint();
    repaint();
}
