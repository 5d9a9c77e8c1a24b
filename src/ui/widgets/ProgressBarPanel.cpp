/*
 * Shows background work as a counter, a bar and a spinner, driven by the task panel's updates, the
 * online state and the colour theme. A task panel update sets the count, picks bar or spinner, and
 * hides the strip when nothing is listed. The bar's value is pulled: a timer calls the source
 * function, the result lands in m_value, and the framework's bar displays it through the look and
 * feel. While tasks are listed, a change of visible children is followed by resized, since the
 * layout depends on which ones show.
 */
#include "ui/widgets/ProgressBarPanel.h"

#include "ui/lookandfeel/VTFonts.h"

namespace
{
constexpr int spinnerSize = 22;

/** The first row's progress, copied at the moment of asking: the rows come and go with their tasks. */
double firstTaskProgress()
{
    const auto* panel = TaskPanel::getInstanceWithoutCreating();
    return panel != nullptr ? panel->getCurrentProgress() : 0.0;
}
} // namespace

// The framework's bar is bound to one double for life: it is bound to m_value, which follows the source.
VTProgressBar::VTProgressBar() : juce::ProgressBar (m_value)
{
}

void VTProgressBar::setProgressSource (std::function<double()> source)
{
    m_source = std::move (source);
    // Read at once, so m_value does not keep the old source's value until the next timer tick, or
    // for as long as the bar is hidden.
    readSource();
}

void VTProgressBar::visibilityChanged()
{
    juce::ProgressBar::visibilityChanged();

    if (isVisible())
        m_reader.startTimer (30);
    else
        m_reader.stopTimer();
}

//==============================================================================
void ProgressBarPanel::ProgressBarPanelLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width,
                                                                     int height, double progress, const juce::String&)
{
    const auto background = bar.findColour (juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);
    g.fillAll (juce::Colours::transparentBlack);

    // The cast cuts the fraction off: 0.996 shows as 99%, and 100% appears only once progress
    // reaches 1.
    const auto text = juce::String ((int) (progress * 100.0)) + "%";
    const auto font = VTFonts::getInstance()->getFont (VTFonts::SFProTextRegular);
    const int textWidth = juce::jmin (width, (int) std::ceil (font.getStringWidthFloat (text)));

    g.setFont (font);
    g.setColour (foreground);
    g.drawText (text, width - textWidth, 0, textWidth, height, juce::Justification::centred, true);

    const int y = (height - 6) / 2;
    // Leaves 12 pixels between track and text: a width of 200 with text 30 wide gives a track of
    // 158. Narrow bars stop at 0 rather than going negative.
    const int trackWidth = juce::jmax (0, width - textWidth - 12);
    juce::Path track;
    track.addRoundedRectangle (0.0f, (float) y, (float) trackWidth, 6.0f, 3.0f);

    juce::Graphics::ScopedSaveState state (g);
    // The fill below is a plain rectangle; clipping to the track gives it the rounded ends.
    g.reduceClipRegion (track);
    g.setColour (background);
    g.fillPath (track);

    if (progress >= 0.0 && progress <= 1.0)
    {
        g.setColour (foreground);
        g.fillRect (0, y, (int) (trackWidth * progress), 6);
    }
}

void ProgressBarPanel::ProgressBarPanelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const int m = juce::jmin (label.getWidth(), label.getHeight());
    // The ring sits in a centred square one pixel inside the shorter side: a 35 by 22 label gives
    // m = 22, s = 20 and a square at (7, 1). Sides under 3 give an empty square.
    const int s = m < 3 ? 0 : m - 2;
    const juce::Rectangle<int> square ((label.getWidth() - m) / 2 + 1, (label.getHeight() - m) / 2 + 1, s, s);

    g.setColour (label.findColour (juce::Label::textColourId));
    g.drawEllipse (square.toFloat().reduced (1.0f), 2.0f);
    g.drawText (label.getText(), square, juce::Justification::centred, true);
}

//==============================================================================
ProgressBarPanel::ProgressBarPanel()
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_bar.setLookAndFeel (&m_lookAndFeel);
    m_bar.addMouseListener (this, true);
    addChildComponent (m_bar);

    m_counter.setFont (juce::Font (15.0f));
    m_counter.setJustificationType (juce::Justification::centred);
    m_counter.setMinimumHorizontalScale (1.0f);
    m_counter.setLookAndFeel (&m_lookAndFeel);
    m_counter.addMouseListener (this, false);
    addAndMakeVisible (m_counter);

    m_spinner.setSize (spinnerSize, spinnerSize);
    addChildComponent (m_spinner);

    auto* checker = OnlineChecker::getInstance();
    // Must be set before applyColours, which picks the bar's foreground by it.
    m_online = checker->isOnline();
    applyColours();
    checker->addListener (this);
    TaskPanel::getInstance()->addListener (this);
}

ProgressBarPanel::~ProgressBarPanel()
{
    // The singletons are reached without creating them, so that tearing down this strip cannot
    // bring one back to life.
    OnlineChecker::removeListenerWithoutCreating (this);
    if (auto* panel = TaskPanel::getInstanceWithoutCreating())
        panel->removeListener (this);
    onClick = nullptr;
    m_bar.setLookAndFeel (nullptr);
    m_counter.setLookAndFeel (nullptr);
}

void ProgressBarPanel::applyColours()
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    m_counter.setColour (juce::Label::textColourId, theme->getDownloadPanelCounterColour());
    // Offline, the filled part takes the track's own base colour, so it hardly stands out.
    m_bar.setColour (juce::ProgressBar::foregroundColourId,
                     m_online ? theme->getSliderTrackForegroundColour() : theme->getSliderTrackBackgroundColour());
    m_bar.setColour (juce::ProgressBar::backgroundColourId, theme->getSliderTrackBackgroundColour().withAlpha ((juce::uint8) 0xFC));
}

void ProgressBarPanel::taskPanelUpdated()
{
    auto* panel = TaskPanel::getInstanceWithoutCreating();
    if (panel == nullptr)
    {
        // The panel is being deleted: its rows' progress goes with it.
        m_bar.setProgressSource (nullptr);
        m_bar.setVisible (false);
        m_spinner.setVisible (false);
        setVisible (false);
        return;
    }

    const int tasks = panel->getNumTasks();
    m_counter.setText (juce::String (tasks), juce::dontSendNotification);

    if (tasks < 1)
    {
        // The last row has gone with its task: the bar stops reading (its timer runs while it is visible).
        m_bar.setProgressSource (nullptr);
        m_bar.setVisible (false);
        m_spinner.setVisible (false);
        setVisible (false);
    }
    else
    {
        if (panel->getNumTaskComponents() > 0)
        {
            // Asked again at every read, never kept: the first row may be deleted at the next tick.
            m_bar.setProgressSource (firstTaskProgress);
            m_spinner.setVisible (!m_online);
            m_bar.setVisible (true);
        }
        else
        {
            // Without a row there is no progress to read, so the spinner takes the bar's place;
            // hiding the bar also stops its reading timer.
            m_bar.setVisible (false);
            m_spinner.setVisible (true);
        }

        setVisible (true);
        // The framework calls this only when the size changes, but here the children's visibility
        // may have changed instead.
        resized();
    }

    repaint();
}

void ProgressBarPanel::appColourThemeChanged()
{
    applyColours();
    repaint();
}

void ProgressBarPanel::onlineStateChanged (bool online)
{
    m_online = online;
    m_counter.setVisible (online);
    m_spinner.setVisible (!online);
    applyColours();
    resized();
    repaint();
}

void ProgressBarPanel::resized()
{
    const int w = getWidth(), h = getHeight();

    if (m_bar.isVisible())
    {
        // The left slot holds the counter, or the spinner when the counter is hidden. A width of
        // 200 gives a slot of 35, a gap of 4 and a bar of 161; at 37 the gap shrinks to 2 and the
        // bar to 0, never below.
        const int c = juce::jmin (w, 35);
        const int gap = juce::jmin (w - c, 4);
        (m_counter.isVisible() ? static_cast<juce::Component&> (m_counter) : m_spinner).setBounds (0, 0, c, h);
        m_bar.setBounds (c + gap, 0, w - c - gap, h);
    }
    else
    {
        m_spinner.setBounds (0, 0, w, h);
    }
}

void ProgressBarPanel::mouseUp (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();
    const bool inside = event.eventComponent == this
                        || (position.x >= 0 && position.y >= 0 && position.x < getWidth() && position.y < getHeight());

    // Clicks do nothing while only the spinner shows. Calling an unset onClick would throw, hence
    // the test.
    if (inside && m_bar.isVisible() && onClick != nullptr)
        onClick (true);
}
