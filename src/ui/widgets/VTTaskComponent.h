#pragma once

#include "app/VTUIModel.h"
#include "server/VTServerTask.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VTAutoShowHideScrollbarViewport;

/** One row of the task list: the task's glyph, status text, progress, current file name and a
    "Cancel task" button. It follows the task's posted notifications on the message thread. Its progress bar
    reads a copy of the task's progress that the task panel refreshes on the message thread.

    A row keeps its task's state from the start, but makes its child components only when the list shows it
    (on screen or near it) or when one of them is asked for, and lets them go when the list scrolls far from
    it: a list of a thousand rows holds children for the few it shows. */
class VTTaskComponent : public juce::Component,
                        public UIModel::VTUIModelDefaultListener,
                        public VTServerTask::Listener,
                        public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void pendingChanged (VTTaskComponent* row) = 0;
    };

    explicit VTTaskComponent (std::shared_ptr<VTServerTask> task);
    ~VTTaskComponent() override;

    void addListener (Listener* listener) { m_listeners.addIfNotAlreadyThere (listener); }
    void removeListener (Listener* listener) { m_listeners.removeFirstMatchingValue (listener); }
    bool hasListener (Listener* listener) const { return m_listeners.contains (listener); }

    void updateColours();

    /** Copies the task's progress for the bar (message thread). */
    void refreshProgress() { m_progress = m_task->m_progress.load(); }
    /** The copy the bar shows; valid while the row lives. */
    const double& getProgress() const { return m_progress; }

    const std::shared_ptr<VTServerTask>& getTask() const { return m_task; }
    bool isPending() const { return m_pending; }
    int getIcon() const { return m_icon; }

    /** The children, made first when the row has none. */
    juce::Label& getIconLabel() { return makeChildren(), *m_iconLabel; }
    juce::Label& getStatusLabel() { return makeChildren(), *m_statusLabel; }
    juce::Label& getFilenameLabel() { return makeChildren(), *m_filenameLabel; }
    juce::ProgressBar& getProgressBar() { return makeChildren(), *m_progressBar; }
    juce::TextButton& getCancelButton() { return makeChildren(), *m_cancelButton; }

    /** Makes the children (with the task's current texts, the theme's colours and the row's layout) when the
        row has none. */
    void makeChildren();
    /** Lets the children go (the row keeps its state and makes them again when shown). */
    void releaseChildren();
    bool hasChildren() const noexcept { return m_iconLabel != nullptr; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void appColourThemeChanged() override { updateColours(); }
    void taskMessageChanged (std::shared_ptr<VTServerTask> task) override;
    void taskPendingStateChanged (std::shared_ptr<VTServerTask> task) override;
    void buttonClicked (juce::Button* button) override;

    static constexpr int rowHeight = 106;

private:
    std::shared_ptr<VTServerTask> m_task;
    double m_progress = 0.0;
    juce::String m_filename;
    // Shared by all rows (made with the first, gone with the last): a list of a thousand rows would
    // otherwise build two thousand look-and-feels in one tick.
    std::shared_ptr<juce::LookAndFeel> m_closeButtonLookAndFeel;
    std::shared_ptr<juce::LookAndFeel> m_progressBarLookAndFeel;
    std::unique_ptr<juce::Label> m_filenameLabel;
    std::unique_ptr<juce::ProgressBar> m_progressBar;
    std::unique_ptr<juce::Label> m_statusLabel;
    std::unique_ptr<juce::TextButton> m_cancelButton;
    std::unique_ptr<juce::Label> m_iconLabel;
    juce::String m_message;
    bool m_pending = false;
    int m_icon = 0;
    /** The glyph the row shows: the last one a message came with. */
    int m_shownIcon = 0;
    juce::Array<Listener*> m_listeners;

    JUCE_DECLARE_NON_COPYABLE (VTTaskComponent)
};

/** The text-only look of the row's cancel button: the on colour while hovered or pressed. */
class CloseButtonLookAndFeel : public juce::LookAndFeel_V3
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override { }
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
};

/** A thin line between two rows. */
class SeparatorComponent : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;
};

/** The rows stacked in a scrolling viewport, a separator between neighbours. The task panel adds, removes
    and owns the rows. */
class TasksListComponent : public juce::Component, public VTTaskComponent::Listener, public UIModel::VTUIModelDefaultListener
{
public:
    TasksListComponent();
    ~TasksListComponent() override;

    /** While a batch is open, adding and removing rows defers the layout to the batch's end (one pass for
        the rows a tick takes over at once). */
    struct Batch
    {
        explicit Batch (TasksListComponent& l) : list (l) { ++list.m_batchDepth; }
        ~Batch()
        {
            if (--list.m_batchDepth == 0 && list.m_layoutDeferred)
                list.updateTasksBounds();
        }
        TasksListComponent& list;
    };

    void addTaskComponent (VTTaskComponent* row);
    void removeTaskComponent (VTTaskComponent* row);
    void updateTasksBounds();

    /** Rows within this distance of the visible area have their children and are painted; the others are
        kept without children, off the content. */
    static constexpr int shownMargin = 2 * VTTaskComponent::rowHeight;

    int getContentHeight() const { return m_contentHeight; }
    int getNumShown() const { return m_shownComponents.size(); }
    VTTaskComponent* getShown (int index) const { return m_shownComponents[index]; }
    int getNumSeparators() const { return m_separators.size(); }
    juce::Component* getSeparator (int index) const { return m_separators[index]; }
    juce::Component& getContentComponent() { return *m_contentComponent; }
    VTAutoShowHideScrollbarViewport& getViewport() { return *m_viewport; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void pendingChanged (VTTaskComponent*) override { updateTasksBounds(); }
    void appColourThemeChanged() override;

    static constexpr int topMargin = 10, leftMargin = 15, separatorHeight = 5;

private:
    /** Puts the rows and separators near the visible area on the content with their children, and takes the
        others off. */
    void showRowsNearView();

    int m_contentHeight = 20;
    juce::Array<VTTaskComponent*> m_shownComponents;
    juce::OwnedArray<juce::Component> m_separators;
    std::unique_ptr<juce::Component> m_contentComponent;
    std::unique_ptr<VTAutoShowHideScrollbarViewport> m_viewport;
    int m_batchDepth = 0;
    bool m_layoutDeferred = false;

    JUCE_DECLARE_NON_COPYABLE (TasksListComponent)
};
