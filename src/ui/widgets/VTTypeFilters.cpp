/*
 * Lets the user narrow content by type through three components: a row of three toggles, a pair of
 * buttons that open a pop-out panel of types, and a pair of toggles for plugins. The two toggle
 * components share the template helpers below: each keeps a map from button to type, allows at
 * most one toggle on after a click, and reports the clicked type and its state to its listeners.
 * The pair with the pop-out has no such map; its buttons change glyph, text and colour through
 * updateReducedTypeFilters() and resetReducedTypeFilters(). All three take their colours from the
 * current app theme and apply them again when it changes.
 */
#include "ui/widgets/VTTypeFilters.h"

#include "app/VantrelleClientApplication.h"
#include "ui/lookandfeel/VTCallOutBoxLookAndFeels.h"
#include "ui/packs/VTMainTypeFiltersPanel.h"

namespace
{
constexpr int loopsGlyph = 0xE9CD, oneShotsGlyph = 0xE9BC, instrumentsGlyph = 0xE9C8;
constexpr int audioGlyph = 0xE995, pluginsGlyph = 0xE9D9, chevronDownGlyph = 0xE98A, effectsGlyph = 0xE9DA;

const UIModel::VTAppColourTheme& appTheme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

std::unique_ptr<VTIconWithTextToggleButton> makeToggle (const char* name, int glyph, const char* text)
{
    return std::make_unique<VTIconWithTextToggleButton> (name, (VTIcomoonIcons::ICON) glyph, 24.0f, text,
                                                        VTIconWithTextLookAndFeel::TEXT_RIGHT);
}

void setTextColours (juce::Button& button, juce::Colour on, juce::Colour off)
{
    button.setColour (juce::TextButton::textColourOnId, on);
    button.setColour (juce::TextButton::textColourOffId, off);
}

/** Listens to the toggle, adds it (visible or hidden) and records its type unless it is recorded already. */
template <typename Type>
void storeButton (juce::Component& owner, juce::Button::Listener& listener, std::map<juce::Button*, Type>& buttonTypes,
                  juce::Button* button, Type type, bool visible)
{
    // The map holds plain pointers, so the caller keeps ownership of the button. emplace() leaves
    // an existing entry alone: storing the same button again does not change its type.
    button->addListener (&listener);
    if (visible)
        owner.addAndMakeVisible (button);
    else
        owner.addChildComponent (button);
    buttonTypes.emplace (button, type);
}

// Called from the owners' destructors, whose bodies run before their button members are destroyed,
// so the pointers in the map are still valid here.
template <typename Type>
void stopListening (juce::Button::Listener& listener, std::map<juce::Button*, Type>& buttonTypes)
{
    for (auto& entry : buttonTypes)
        entry.first->removeListener (&listener);
}

/** Switches every other stored toggle off without notification; the clicked one's type and state. */
template <typename Type>
std::pair<Type, bool> makeExclusive (std::map<juce::Button*, Type>& buttonTypes, juce::Button* clicked)
{
    // The others change without notification, so switching them off does not come back as further
    // clicks. The clicked button's own state is left as it is: with Loops on, switching One Shots
    // on clears Loops and returns One Shots with true; switching One Shots off again returns it
    // with false and leaves none on.
    for (auto& [button, type] : buttonTypes)
        if (button != clicked)
            button->setToggleState (false, juce::dontSendNotification);
    // at() throws for a button that is not in the map, so callers check for it first.
    return { buttonTypes.at (clicked), clicked->getToggleState() };
}
} // namespace

//==============================================================================
VTTypeFilters::VTTypeFilters()
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    loopsButton = makeToggle ("loopsButton", loopsGlyph, "Loops");
    addAndStoreButton (loopsButton.get(), LOOPS);
    oneShotsButton = makeToggle ("oneShotsButton", oneShotsGlyph, "One Shots");
    addAndStoreButton (oneShotsButton.get(), ONE_SHOTS);
    instrumentButton = makeToggle ("instrumentButton", instrumentsGlyph, "Instruments");
    addAndStoreButton (instrumentButton.get(), INSTRUMENTS);

    // Needs all three buttons, as it dereferences each of them.
    updateColours();
}

VTTypeFilters::~VTTypeFilters()
{
    stopListening (*this, buttonTypes);
}

void VTTypeFilters::addAndStoreButton (juce::Button* button, FILTER_TYPE type)
{
    // Stored hidden: resized() decides from visibleFilters which toggles appear.
    storeButton (*this, *this, buttonTypes, button, type, false);
}

// The pointer must not be null, since buttonClicked() calls through it. A listener added twice is
// told twice.
void VTTypeFilters::addListener (VTTypeFiltersListener* listener)
{
    listeners.push_back (listener);
}

// Searches the map by value, as it is keyed by button; null when no button has the type.
juce::Button* VTTypeFilters::getButton (FILTER_TYPE type) const
{
    for (const auto& [button, t] : buttonTypes)
        if (t == type)
            return button;
    return nullptr;
}

// Sets the toggle without telling the listeners and without switching the others off; that
// exclusivity is applied only on a click. A type with no button is ignored.
void VTTypeFilters::setFilterToggleState (FILTER_TYPE type, bool isOn)
{
    if (auto* button = getButton (type))
        button->setToggleState (isOn, juce::dontSendNotification);
}

void VTTypeFilters::updateColours()
{
    const auto& theme = appTheme();
    for (auto* button : { loopsButton.get(), oneShotsButton.get(), instrumentButton.get() })
        setTextColours (*button, theme.getMainTopBarFontColourOn(), theme.getMainTopBarFontColourOff());
}

// The larger of the nominal width and the room the look-and-feel asks for with the button's
// present text. A button of another class has no such look-and-feel and keeps the nominal width.
int VTTypeFilters::widthHolding (juce::Button& button, int nominalWidth)
{
    auto* toggle = dynamic_cast<VTIconWithTextToggleButton*> (&button);
    if (toggle == nullptr)
        return nominalWidth;
    return juce::jmax (nominalWidth, toggle->getIconWithTextLookAndFeel().getWidthHolding (button.getButtonText(), glyphTextGap));
}

void VTTypeFilters::appColourThemeChanged()
{
    updateColours();
    repaint();
}

void VTTypeFilters::resized()
{
    // The vertical position follows the parent's height, not this component's own. Without a
    // parent the primary display's height stands in, and without a display it stays 0.
    int parentHeight = 0;
    if (auto* parent = getParentComponent())
        parentHeight = parent->getHeight();
    else if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        parentHeight = display->totalArea.getHeight();

    // Centres a toggle 24 high, then moves it down by 2: a parent height of 60 gives 18 + 2 = 20.
    const int y = (parentHeight - 24) / 2 + 2;
    int x = 10;

    // The nominal widths, widened where the glyph, a gap and the text need more room.
    const std::pair<juce::Button*, std::pair<int, int>> layout[] = {
        { loopsButton.get(), { LOOPS, widthHolding (*loopsButton, 74) } },
        { oneShotsButton.get(), { ONE_SHOTS, widthHolding (*oneShotsButton, 98) } },
        { instrumentButton.get(), { INSTRUMENTS, widthHolding (*instrumentButton, 107) } },
    };
    // The filter types serve as bits of visibleFilters. A hidden toggle takes no room, so those
    // after it move left. With all three shown at their nominal widths they start at 10, 107 (10 +
    // 74 + 23) and 228 (107 + 98 + 23); without Loops, One Shots starts at 10.
    for (const auto& [button, bitAndWidth] : layout)
    {
        const bool shown = (visibleFilters & bitAndWidth.first) != 0;
        button->setVisible (shown);
        if (!shown)
            continue;
        button->setBounds (x, y, bitAndWidth.second, 24);
        x += bitAndWidth.second + 23;
    }
}

void VTTypeFilters::buttonClicked (juce::Button* button)
{
    if (buttonTypes.count (button) == 0)
        return;

    const auto [type, isOn] = makeExclusive (buttonTypes, button);
    // Calls go through a copy, so a callback that adds a listener cannot invalidate the iteration;
    // the new one first hears of the next click.
    const auto copy = listeners;
    for (auto* listener : copy)
        listener->filterSelected (type, isOn);
}

//==============================================================================
const juce::String VTReducedTypeFilters::AUDIO_FILTERS_TEXT ("Audio");
const juce::String VTReducedTypeFilters::PLUGINS_FILTERS_TEXT ("Plugins");

VTReducedTypeFilters::VTReducedTypeFilters()
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    audioButton = std::make_unique<VTIconWithTextButton> ("m_audioButton", (VTIcomoonIcons::ICON) audioGlyph, 24.0f,
                                                          AUDIO_FILTERS_TEXT, VTIconWithTextLookAndFeel::TEXT_AFTER_ICON);
    pluginsButton = std::make_unique<VTIconWithTextButton> ("m_pluginsButton", (VTIcomoonIcons::ICON) pluginsGlyph, 24.0f,
                                                            PLUGINS_FILTERS_TEXT, VTIconWithTextLookAndFeel::TEXT_AFTER_ICON);
    for (auto* button : { audioButton.get(), pluginsButton.get() })
    {
        // The trailing chevron and the text position are fields of each button's own
        // look-and-feel, so they are set once here; setButton() later replaces only the leading
        // glyph.
        auto& look = button->getIconWithTextLookAndFeel();
        look.m_textX = 35;
        look.m_trailingIcon = (VTIcomoonIcons::ICON) chevronDownGlyph;
        look.m_trailingIconHeight = 16.0f;
        look.m_trailingIconGap = 5;
        button->repaint();
        button->addListener (this);
        addAndMakeVisible (button);
    }
    appColourThemeChanged();
}

VTReducedTypeFilters::~VTReducedTypeFilters()
{
    // The pop-out (and the panel it owns) goes before the look-and-feel it is drawn with.
    callOutBox.reset();
    callOutLookAndFeel.reset();
    audioButton->removeListener (this);
    pluginsButton->removeListener (this);
}

// The glyph belongs to the look-and-feel rather than the button, hence the explicit repaint.
// Selection is shown through the off colour: callers pass the theme's on colour here to make a
// button look chosen.
void VTReducedTypeFilters::setButton (VTIconWithTextButton& button, int glyph, const juce::String& text, juce::Colour offColour)
{
    button.getIconWithTextLookAndFeel().m_icon = (VTIcomoonIcons::ICON) glyph;
    button.repaint();
    if (button.getButtonText() != text)
        button.setButtonText (text);
    button.setColour (juce::TextButton::textColourOffId, offColour);
}

// The button whose category holds the type takes that type's glyph, name and on colour, while the
// other returns to its default. Loops gives the first button the loops glyph and name and sets the
// second back to "Plugins". Any other type leaves both as they were.
void VTReducedTypeFilters::updateReducedTypeFilters (MediaMainType type)
{
    const auto& theme = appTheme();
    const auto name = VTMediaLibFile::getMainTypeName (type);

    switch (type)
    {
        case MediaMainType::Loops:
        case MediaMainType::OneShots:
            setButton (*audioButton, type == MediaMainType::Loops ? loopsGlyph : oneShotsGlyph, name, theme.getFilterFontColourOn());
            setButton (*pluginsButton, pluginsGlyph, PLUGINS_FILTERS_TEXT, theme.getFilterFontColourOff());
            break;
        case MediaMainType::Instruments:
            setButton (*audioButton, audioGlyph, AUDIO_FILTERS_TEXT, theme.getFilterFontColourOff());
            setButton (*pluginsButton, instrumentsGlyph, name, theme.getFilterFontColourOn());
            break;
        default:
            break;
    }
}

void VTReducedTypeFilters::resetReducedTypeFilters()
{
    const auto off = appTheme().getFilterFontColourOff();
    setButton (*audioButton, audioGlyph, AUDIO_FILTERS_TEXT, off);
    setButton (*pluginsButton, pluginsGlyph, PLUGINS_FILTERS_TEXT, off);
}

void VTReducedTypeFilters::appColourThemeChanged()
{
    const auto& theme = appTheme();
    for (auto* button : { audioButton.get(), pluginsButton.get() })
        setTextColours (*button, theme.getFilterFontColourOn(), theme.getFilterFontColourOff());
}

void VTReducedTypeFilters::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The limits keep both widths from going negative. A width of 300 gives 120, a gap of 5 and
    // 175; 122 gives 120, a gap of 2 and 0; 100 gives the first button everything.
    const auto audioWidth = juce::jmin (w, 120);
    audioButton->setBounds (0, 0, audioWidth, h);
    const auto gap = juce::jmin (w - audioWidth, 5);
    pluginsButton->setBounds (audioWidth + gap, 0, w - audioWidth - gap, h);
}

void VTReducedTypeFilters::buttonClicked (juce::Button* button)
{
    if (button == audioButton.get())
        showPanel (audioButton.get(), { MediaMainType::Loops, MediaMainType::OneShots }, AUDIO_FILTERS_TEXT,
                   (VTIcomoonIcons::ICON) audioGlyph);
    else if (button == pluginsButton.get())
        showPanel (pluginsButton.get(), { MediaMainType::Instruments }, PLUGINS_FILTERS_TEXT, (VTIcomoonIcons::ICON) pluginsGlyph);
}

void VTReducedTypeFilters::showPanel (VTIconWithTextButton* anchor, const juce::Array<MediaMainType>& types,
                                      const juce::String& defaultText, VTIcomoonIcons::ICON defaultIcon)
{
    // The panel is set up fully before the pop-out takes it over. Both colours are assigned ahead
    // of updateColours(), and the width is read now because the local pointer is empty after the
    // move.
    auto panel = std::make_unique<VTMainTypeFiltersPanel> (headerBar, anchor, types);
    const auto& theme = appTheme();
    panel->m_colourOn = theme.getFilterFontColourOn();
    panel->m_colourOff = theme.getFilterFontColourOff();
    panel->updateColours();
    panel->m_defaultText = defaultText;
    panel->m_defaultIcon = defaultIcon;
    const auto panelWidth = panel->getWidth();

    // The main window holds the pop-out; outside the application (a test, the gallery) the anchor's window does.
    juce::Component* parent = nullptr;
    if (auto* app = VantrelleClientApplication::getApp())
        parent = app->getMainWindow();
    // A main window that does not contain the anchor is passed over too, so the anchor's bounds
    // can be converted to the parent's coordinates. getTopLevelComponent() returns the anchor
    // itself when it has no parent, so the result is not null.
    if (parent == nullptr || !parent->isParentOf (anchor))
        parent = anchor->getTopLevelComponent();

    const auto b = parent->getLocalArea (anchor, anchor->getLocalBounds());
    const juce::Rectangle<int> target (b.getX() - b.getWidth() / 2, b.getY() + 10, b.getWidth(), b.getHeight());

    // The earlier pop-out and its panel go first.
    callOutBox.reset();
    callOutBox = std::make_unique<VTCallOutBox> (std::move (panel), target, parent, VTCallOutBox::BELOW);
    // enterModalState() makes the component visible, so it starts transparent to avoid showing at
    // full strength before the fade.
    callOutBox->setAlpha (0.0f);
    // Replaces the position the box took from the target area. For an anchor at (200, 20) sized
    // 120 by 40 and a panel 180 wide, x is 200 + 120 - 120 - 44 = 156 and y is 20 + 20 + 5 = 45.
    callOutBox->setTopLeftPosition (b.getX() + b.getWidth() - (2 * panelWidth) / 3 - 44, b.getY() + b.getHeight() / 2 + 5);
    callOutBox->setArrowSize (16.0f);

    if (callOutLookAndFeel == nullptr)
        callOutLookAndFeel = std::make_unique<VTSoftCallOutBoxLookAndFeel>();
    // A component does not own its look-and-feel. This one is made with the first pop-out, reused
    // by later ones and must outlive the box.
    callOutBox->setLookAndFeel (callOutLookAndFeel.get());
    // The last argument keeps the modal manager from deleting the box on dismissal; it stays owned
    // here until the next pop-out or the destructor.
    callOutBox->enterModalState (true, nullptr, false);

    if (!(callOutBox->isVisible() && callOutBox->getAlpha() >= 1.0f))
    {
        callOutBox->setAlpha (0.0f);
        callOutBox->setVisible (true);
        // The target bounds are the present ones, so only the opacity changes, over 100 ms.
        juce::Desktop::getInstance().getAnimator().animateComponent (callOutBox.get(), callOutBox->getBounds(), 1.0f, 100,
                                                                     false, 1.0, 1.0);
    }
}

//==============================================================================
VTPluginsFilters::VTPluginsFilters()
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    effectsButton = makeToggle ("m_effectsButton", effectsGlyph, "Effects");
    addAndStoreButton (effectsButton.get(), EFFECTS);
    instrumentsButton = makeToggle ("m_instrumentsButton", instrumentsGlyph, "Instruments");
    addAndStoreButton (instrumentsButton.get(), INSTRUMENTS);
    applyColours();
}

VTPluginsFilters::~VTPluginsFilters()
{
    stopListening (*this, buttonTypes);
}

void VTPluginsFilters::addAndStoreButton (juce::Button* button, FILTER_TYPE type)
{
    // Stored visible, since resized() only places these two toggles and does not choose among
    // them.
    storeButton (*this, *this, buttonTypes, button, type, true);
}

void VTPluginsFilters::applyColours()
{
    const auto& theme = appTheme();
    for (auto* button : { effectsButton.get(), instrumentsButton.get() })
        setTextColours (*button, theme.getFilterFontColourOn(), theme.getFilterFontColourOff());
}

void VTPluginsFilters::appColourThemeChanged()
{
    applyColours();
}

void VTPluginsFilters::resized()
{
    // 204 is the width of the pair: 77, a gap of 20 and 107, hence the second toggle's offset of
    // 97. In a width of 300 they start at 48 and 145.
    const auto x0 = (getWidth() - 204) / 2, y = (getHeight() - 24) / 2 + 2;
    effectsButton->setBounds (x0, y, 77, 24);
    instrumentsButton->setBounds (x0 + 97, y, 107, 24);
}

void VTPluginsFilters::buttonClicked (juce::Button* button)
{
    // Guards makeExclusive(), whose lookup throws for a button that was not stored.
    if (buttonTypes.count (button) == 0)
        return;

    const auto [type, isOn] = makeExclusive (buttonTypes, button);
    listeners.call (&VTPluginsFiltersListener::filterSelected, type, isOn);
}
