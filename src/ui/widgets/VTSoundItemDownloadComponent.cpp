/*
 * Shows the download state of one media file or one sound pack and turns clicks into requests to
 * its listeners. Progress notifications from the bound item end in progressChanged, which derives
 * a state, tells the listeners if it changed, and then picks the visible children. The control
 * does not download anything itself: a click on download or retry moves it to PENDING and calls
 * the listeners, and later notifications from the item correct the state. Binding a file releases
 * the pack and the other way round, so the state is derived from one source at a time.
 */
#include "ui/widgets/VTSoundItemDownloadComponent.h"

#include "app/VTAppColours.h"
#include "app/VTUIModel.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/widgets/VTIconWithTextButton.h"

namespace
{
using Layout = VTIconWithTextLookAndFeel::TEXT_POSITION;

const juce::Colour emptyPackCircle { 0xFF8F8F8F };
const juce::Colour emptyPackLargeGlyph { 0xFF5C5C5E };
const juce::Colour completedCircle { 0xFF69D690 };
const juce::Colour plainTrack { 0xFF939393 };

struct StyledGlyph
{
    int codePoint;
    float height;
};

/** Glyphs and heights of one button in the three styles. */
struct ButtonGlyphs
{
    const char* name;
    // Indexed by the numeric style, so there must be an entry for each index makeButton is given,
    // 0 to 2.
    StyledGlyph byStyle[3];
};

const ButtonGlyphs downloadGlyphs { "ignDownloadButon", { { 0xE92A, 25 }, { 0xE92A, 16 }, { 0xE91F, 33 } } };
const ButtonGlyphs failedGlyphs { "ignFailedDownloadButton", { { 0xE90A, 25 }, { 0xE90A, 16 }, { 0xE90A, 33 } } };
const ButtonGlyphs cancelGlyphs { "ignCanceldButon", { { 0xE90F, 25 }, { 0xE95D, 14 }, { 0xE95D, 17 } } };
const ButtonGlyphs completedGlyphs { "ignCompletedButton", { { 0xE966, 27 }, { 0xE966, 18 }, { 0xE967, 33 } } };

// The style must be within 0 to 2, since it indexes the table directly; the constructor clamps it
// first.
std::unique_ptr<VTIconWithTextButton> makeButton (const ButtonGlyphs& glyphs, int style)
{
    const auto& glyph = glyphs.byStyle[style];
    return std::make_unique<VTIconWithTextButton> (glyphs.name, (VTIcomoonIcons::ICON) glyph.codePoint, glyph.height,
                                                   juce::String(), Layout::ICON_ONLY);
}

void setGlyphColours (juce::Button& button, juce::Colour off, juce::Colour on)
{
    button.setColour (juce::TextButton::textColourOffId, off);
    button.setColour (juce::TextButton::textColourOnId, on);
}

void setCircleColours (juce::Button& button, juce::Colour off, juce::Colour on)
{
    button.setColour (juce::TextButton::buttonColourId, off);
    button.setColour (juce::TextButton::buttonOnColourId, on);
}

// A default-constructed File stands for "no path" and is ruled out before the disk is asked.
bool existsOnDisk (const VTMediaLibFile& file)
{
    const auto onDisk = file.getItemAsFile();
    return onDisk != juce::File() && onDisk.exists();
}

// Offline items count too, so a pack is empty only if both numbers add up to 0. An empty pack
// cannot be downloaded or count as downloaded.
int packCount (const VTSoundPack& pack)
{
    return pack.items + pack.offlineItems;
}
} // namespace

/** The progress ring: a track circle and an arc from 12 o'clock over the value. */
class VTSoundItemDownloadComponent::CircularProgress : public juce::Component
{
public:
    // The ring lets clicks through, so it cannot block the component beneath it.
    CircularProgress() { setInterceptsMouseClicks (false, false); }

    void paint (juce::Graphics& g) override
    {
        const auto t = thickness;
        // With the initial ring size of 22 and thickness 1, the square's side is 20. In a 30 by 30
        // component it starts at (5, 5), and the arc's stroke of 2, centred on a radius of 10,
        // brings the outer diameter back to 22.
        const auto diameter = (float) ringSize * t;
        const auto side = juce::jmax (0.0f, diameter - 2.0f * t);
        const juce::Rectangle<float> square (((float) getWidth() - diameter) / 2.0f + t,
                                             ((float) getHeight() - diameter) / 2.0f + t, side, side);
        drawCircular (g, square, 1.5f * t, juce::MathConstants<float>::twoPi, trackColour);
        // The value is a percentage, so 25 gives a quarter turn, ending at 3 o'clock. The arc is
        // drawn after the track and slightly thicker, so it covers the track.
        drawCircular (g, square, 2.0f * t, (float) value / 100.0f * juce::MathConstants<float>::twoPi, arcColour);
    }

    int value = 0;
    juce::Colour trackColour { juce::Colours::transparentBlack };
    juce::Colour arcColour { juce::Colours::transparentBlack };
    int ringSize = 22;
    float thickness = 1.0f;

private:
    static void drawCircular (juce::Graphics& g, juce::Rectangle<float> square, float strokeWidth, float endAngle, juce::Colour colour)
    {
        juce::Path arc;
        arc.addCentredArc (square.getCentreX(), square.getCentreY(), square.getWidth() / 2.0f, square.getHeight() / 2.0f,
                           0.0f, 0.0f, endAngle, true);
        g.setColour (colour);
        g.strokePath (arc, juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
};

VTSoundItemDownloadComponent::VTSoundItemDownloadComponent (const juce::String& componentName, Style style)
    : juce::Component (componentName), m_style (style), m_baseColour (VTAppColours::GlobalGrey)
{
    // Clamped because it indexes tables of three entries.
    const int column = juce::jlimit (0, 2, (int) style);
    m_downloadButton = makeButton (downloadGlyphs, column);
    m_failedDownloadButton = makeButton (failedGlyphs, column);
    m_cancelButton = makeButton (cancelGlyphs, column);
    m_completedButton = makeButton (completedGlyphs, column);

    // The cancel button is left out of the circle backgrounds because in this style it is shown
    // together with the ring while downloading.
    if (m_style == CIRCLED)
        for (auto* button : { m_downloadButton.get(), m_failedDownloadButton.get(), m_completedButton.get() })
        {
            auto& look = button->getIconWithTextLookAndFeel();
            look.m_drawBackground = true;
            look.m_backgroundIsEllipse = true;
            look.m_backgroundFollowsState = true;
        }

    for (auto* button : { m_downloadButton.get(), m_failedDownloadButton.get(), m_completedButton.get() })
        button->setWantsKeyboardFocus (false);
    // The completed button gets no listener, so clicking it requests nothing.
    for (auto* button : { m_downloadButton.get(), m_failedDownloadButton.get(), m_cancelButton.get() })
        button->addListener (this);

    m_progress = std::make_unique<CircularProgress>();
    m_loading = std::make_unique<LoadingAnimating> (22, 22, juce::Image());
    m_loading->setUseFixedColour (true);

    // The order of adding is also the stacking order: the cancel button comes after the ring and
    // so lies above it. Until the first refresh just the download button is visible.
    addAndMakeVisible (*m_downloadButton);
    addChildComponent (*m_failedDownloadButton);
    addChildComponent (*m_progress);
    addChildComponent (*m_cancelButton);
    addChildComponent (*m_completedButton);
    addChildComponent (*m_loading);

    // Passing true includes events of nested children. The children fill the whole control, so
    // without it the pointer entering or leaving a button would go unnoticed here.
    addMouseListener (this, true);
    updateColours();
}

// The control leaves the file and the pack first, so neither can call back while the buttons and
// the ring are being destroyed.
VTSoundItemDownloadComponent::~VTSoundItemDownloadComponent()
{
    removeMouseListener (this);
    unbindFile();
    unbindPack();
    m_listeners.clear();
    for (auto* button : { m_downloadButton.get(), m_failedDownloadButton.get(), m_cancelButton.get() })
        button->removeListener (this);
    m_loading.reset();
    m_progress.reset();
    m_completedButton.reset();
    m_cancelButton.reset();
    m_failedDownloadButton.reset();
    m_downloadButton.reset();
}

void VTSoundItemDownloadComponent::unbindFile()
{
    if (auto* file = m_file.get())
        file->removeListener (this);
    m_file = nullptr;
}

void VTSoundItemDownloadComponent::unbindPack()
{
    if (m_pack != nullptr)
        m_pack->removeListener (this);
    m_pack.reset();
}

bool VTSoundItemDownloadComponent::isEmptyPack() const
{
    return m_pack != nullptr && packCount (*m_pack) == 0;
}

// Setting the same file again does not register a second time, but its progress is still read
// anew, which makes this usable as a refresh.
void VTSoundItemDownloadComponent::updateMediaFile (VTMediaLibFile* file)
{
    unbindPack();
    if (file != m_file.get())
    {
        unbindFile();
        m_file = file;
        if (file != nullptr)
            file->addListener (this);
    }
    if (file != nullptr)
        VTMediaLibFileProgressChanged (file);
}

// The control shares ownership of the pack, so the pack stays alive while it is bound.
void VTSoundItemDownloadComponent::updatePack (std::shared_ptr<VTSoundPack> pack)
{
    unbindFile();
    if (pack != m_pack)
    {
        unbindPack();
        m_pack = pack;
        if (m_pack != nullptr)
            m_pack->addListener (this);
    }
    // Colours depend on whether the pack is empty, so they are renewed before the progress is
    // shown.
    updateColours();
    if (pack != nullptr)
        downloadPackProgressChanged (pack.get());
}

void VTSoundItemDownloadComponent::VTMediaLibFileProgressChanged (VTMediaLibFile* file)
{
    // Ignores notifications from a file that is no longer bound here.
    if (file == nullptr || file != m_file.get())
        return;
    // Must be set before progressChanged, which reads it to tell FAILED from NOT_DOWNLOADED.
    // Negative progress alone means no download is running; a non-empty cancel id beside it marks
    // a failure.
    m_failed = file->getProgress() < 0.0f && file->m_cancelId.get().isNotEmpty();
    progressChanged (file->getProgress());
}

void VTSoundItemDownloadComponent::downloadPackProgressChanged (VTSoundPack* pack)
{
    if (pack == nullptr || pack != m_pack.get())
        return;
    progressChanged (pack->getProgress());
}

// Listeners hear about real changes only, and the new state is stored before they are called. The
// children are not touched, so callers have to refresh them afterwards.
void VTSoundItemDownloadComponent::setState (DownloadState state)
{
    if (state == m_state)
        return;
    m_state = state;
    for (int i = m_listeners.size(); --i >= 0;)
        m_listeners.getUnchecked (i)->downloadStateChanged (m_state);
}

// The order of the tests matters. A file at exactly 0 is PENDING before the disk is looked at,
// while a pack at 0 falls through to DOWNLOADING unless it is already complete. A file found on
// disk is DOWNLOADED whatever other progress it reports, and a file at 1.0 that is not on disk yet
// still counts as DOWNLOADING.
void VTSoundItemDownloadComponent::progressChanged (float progress)
{
    auto* file = m_file.get();
    DownloadState state;

    if (progress == 0.0f && file != nullptr)
        state = PENDING;
    else if (file != nullptr && existsOnDisk (*file))
        state = DOWNLOADED;
    else if (m_pack != nullptr && packCount (*m_pack) > 0
             && (m_pack->isAllMediaFilesLocal (false) || m_pack->getProgress() == 1.0f))
        state = DOWNLOADED;
    else if (progress >= 0.0f)
        state = DOWNLOADING;
    else
        state = m_failed ? FAILED : NOT_DOWNLOADED;

    setState (state);
    // The fraction is cut to a whole percentage: 0.425 becomes 42. Listeners were called just
    // above, so during downloadStateChanged getProgressValue still returns the previous number.
    // Negative progress gives a negative value, in states where the ring is hidden.
    m_progress->value = (int) (progress * 100.0f);
    m_progress->repaint();
    refreshDownloadComponent();
}

int VTSoundItemDownloadComponent::getProgressValue() const
{
    return m_progress->value;
}

void VTSoundItemDownloadComponent::refreshDownloadComponent()
{
    const bool hovered = m_hovered;
    juce::Array<juce::Component*> shown;

    switch (m_state)
    {
        case NOT_DOWNLOADED: shown.add (m_downloadButton.get()); break;
        // Hovering swaps the loading animation for the cancel button, so a pending request can be
        // cancelled as well.
        case PENDING: shown.add (hovered ? (juce::Component*) m_cancelButton.get() : m_loading.get()); break;
        case DOWNLOADING:
            // In the plain style ring and cancel button take turns, depending on the pointer; the
            // other styles show both at once, with the cancel glyph inside the ring.
            if (m_style == PLAIN)
                shown.add (hovered ? (juce::Component*) m_cancelButton.get() : m_progress.get());
            else
                shown.addArray (juce::Array<juce::Component*> { m_progress.get(), m_cancelButton.get() });
            break;
        case DOWNLOADED: shown.add (m_completedButton.get()); break;
        case FAILED: shown.add (m_failedDownloadButton.get()); break;
    }

    // Children that stay visible are left out of the hiding pass, so a refresh during a download
    // does not hide and show the button under the pointer.
    for (auto* child : { (juce::Component*) m_downloadButton.get(), (juce::Component*) m_failedDownloadButton.get(),
                         (juce::Component*) m_progress.get(), (juce::Component*) m_cancelButton.get(),
                         (juce::Component*) m_completedButton.get(), (juce::Component*) m_loading.get() })
        if (! shown.contains (child))
            child->setVisible (false);
    for (auto* child : shown)
        child->setVisible (true);
}

// The flag changes the picture while PENDING, and while DOWNLOADING in the plain style; elsewhere
// the refresh picks the same children.
void VTSoundItemDownloadComponent::setHovered (bool hovered)
{
    m_hovered = hovered;
    refreshDownloadComponent();
}

void VTSoundItemDownloadComponent::mouseExit (const juce::MouseEvent& e)
{
    // The component the pointer went to is known at an exit; asking whether the pointer is over the control
    // would look at the place it left.
    auto* now = e.source.getComponentUnderMouse();
    // Moving from the control to one of its children, or between two children, keeps it hovered.
    // If the pointer is over no component, the result is null and both tests give false.
    setHovered (now == this || isParentOf (now));
}

// Accepts a file that is neither marked local nor found on disk, or a pack with at least one item.
// Otherwise it returns with state and listeners untouched.
void VTSoundItemDownloadComponent::downloadItem()
{
    bool accepted = false;
    if (auto* file = m_file.get())
        accepted = ! file->m_local && ! existsOnDisk (*file);
    if (! accepted && m_pack != nullptr)
        accepted = packCount (*m_pack) > 0;
    if (! accepted)
        return;

    // PENDING is shown at once, before the listeners start anything, so the click has a visible
    // effect without waiting for the first progress. setState does not update the children, hence
    // the refresh.
    setState (PENDING);
    refreshDownloadComponent();
    for (int i = m_listeners.size(); --i >= 0;)
        m_listeners.getUnchecked (i)->downloadButtonClicked();
}

void VTSoundItemDownloadComponent::buttonClicked (juce::Button* button)
{
    if (button == m_downloadButton.get() || button == m_failedDownloadButton.get())
        downloadItem();
    else if (button == m_cancelButton.get())
        for (int i = m_listeners.size(); --i >= 0;)
            m_listeners.getUnchecked (i)->cancelButtonClicked();
}

// A listener added twice is kept once, so it gets one call per event; null is ignored.
void VTSoundItemDownloadComponent::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

void VTSoundItemDownloadComponent::resized()
{
    // All children share the full bounds, so they can replace one another in place and the cancel
    // glyph lies in the middle of the ring.
    for (auto* child : getChildren())
        child->setBounds (getLocalBounds());
    if (m_style != PLAIN)
        m_progress->ringSize = m_progressSize == -1 ? getWidth() : m_progressSize;
}

// Copies the theme's accent and the base colour into the children, so it has to run again after
// either changes, or after a pack is bound.
void VTSoundItemDownloadComponent::updateColours()
{
    const auto accent = UIModel::VTUIModel::getInstance()->getAppColourTheme()->getDefaultFontIconColourOn();
    const auto base = m_baseColour;
    const auto black = juce::Colours::black;

    switch (m_style)
    {
        case PLAIN:
            setGlyphColours (*m_downloadButton, base, accent);
            setGlyphColours (*m_failedDownloadButton, juce::Colours::red, accent);
            setGlyphColours (*m_cancelButton, base, accent);
            // Equal colours for both states keep the completed glyph from reacting to the pointer,
            // in line with its having no action.
            setGlyphColours (*m_completedButton, accent, accent);
            m_progress->trackColour = plainTrack;
            break;
        case CIRCLED:
            // An empty pack gets the same colours with and without the pointer, so the button does
            // not look clickable; downloadItem refuses such a pack.
            if (isEmptyPack())
            {
                setGlyphColours (*m_downloadButton, black, black);
                setCircleColours (*m_downloadButton, emptyPackCircle, emptyPackCircle);
            }
            else
            {
                setGlyphColours (*m_downloadButton, black, base);
                setCircleColours (*m_downloadButton, base, accent);
            }
            setGlyphColours (*m_cancelButton, accent, accent);
            setGlyphColours (*m_completedButton, base, base);
            setCircleColours (*m_completedButton, completedCircle, completedCircle);
            m_progress->trackColour = base;
            break;
        case LARGE:
            if (isEmptyPack())
                setGlyphColours (*m_downloadButton, emptyPackLargeGlyph, emptyPackLargeGlyph);
            else
                setGlyphColours (*m_downloadButton, base, accent);
            setGlyphColours (*m_cancelButton, accent, accent);
            setGlyphColours (*m_completedButton, accent, accent);
            m_progress->trackColour = juce::Colours::white;
            break;
    }
    m_progress->arcColour = accent;
    m_loading->setFixedColour (base);
    repaint();
}
