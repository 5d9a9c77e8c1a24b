/*
 * Lays out a centred row of text buttons that act as tabs and slides a bar under the selected one.
 * The buttons form a radio group, so a click reaches buttonClicked, which tells the listeners and
 * then starts the slide. The constructor gives each tab a width from its text; resized() remembers
 * it as the natural width and shrinks the tabs only while they do not fit.
 */
#include "ui/widgets/VTTabsHeader.h"

#include "app/VTAppColours.h"
#include "ui/lookandfeel/VTFonts.h"

#include <cmath>

namespace
{
class TabsHeaderLookAndFeel : public juce::LookAndFeel_V3
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override { }

    juce::Font getTextButtonFont (juce::TextButton&, int) override
    {
        return VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (17.5f * sizeFactor);
    }

    float sizeFactor = 1.0f;
};

class MarkComponent : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    juce::Colour colour;
};
} // namespace

VTTabsHeader::VTTabsHeader (const juce::String& componentName, const std::vector<juce::String>& tabNames)
{
    setName (componentName);
    UIModel::VTUIModel::getInstance()->addListener (this);
    lookAndFeel = std::make_unique<TabsHeaderLookAndFeel>();

    for (const auto& name : tabNames)
    {
        auto* tab = tabs.add (new juce::TextButton (name));
        tab->setButtonText (name);
        tab->setClickingTogglesState (true);
        // The shared group id keeps one tab on: selecting a tab turns the others off, and clicking
        // the selected one leaves it on.
        tab->setRadioGroupId (1);
        tab->setLookAndFeel (lookAndFeel.get());
        tab->addListener (this);
        addAndMakeVisible (tab);
    }

    // This calls buttonClicked at once, before the mark exists and before a listener can have
    // registered, so it only sets the selection.
    if (!tabs.isEmpty())
        tabs.getFirst()->setToggleState (true, juce::sendNotification);

    auto markComponent = std::make_unique<MarkComponent>();
    markComponent->colour = VTAppColours::DefaultHighlightColour;
    mark = std::move (markComponent);
    addAndMakeVisible (*mark);

    auto& laf = static_cast<TabsHeaderLookAndFeel&> (*lookAndFeel);
    for (auto* tab : tabs)
    {
        // Measured in the font the tabs are drawn with: a text 61.3 wide gives 62 + 40 = 102
        // pixels.
        const auto width = laf.getTextButtonFont (*tab, tabHeight).getStringWidthFloat (tab->getButtonText());
        tab->setSize ((int)(std::ceil (width) + 40.0f * sizeFactor), (int)(36.0f * sizeFactor));
    }
    updateColours();
}

VTTabsHeader::~VTTabsHeader()
{
    // The tabs must let go of the look-and-feel before it is destroyed, and a running slide must
    // end before the mark goes.
    for (auto* tab : tabs)
    {
        tab->removeListener (this);
        tab->setLookAndFeel (nullptr);
    }
    juce::Desktop::getInstance().getAnimator().cancelAnimation (mark.get(), false);
    listeners.clear();
    mark.reset();
    tabs.clear();
    lookAndFeel.reset();
}

juce::TextButton* VTTabsHeader::getTab (const juce::String& tabName) const
{
    for (auto* tab : tabs)
        if (tab->getName() == tabName)
            return tab;
    return nullptr;
}

void VTTabsHeader::updateColours()
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    for (auto* tab : tabs)
    {
        tab->setColour (juce::TextButton::textColourOnId, theme->getFilterFontColourOn());
        tab->setColour (juce::TextButton::textColourOffId, theme->getFilterFontColourOff());
    }
    if (auto* m = dynamic_cast<MarkComponent*> (mark.get()))
        m->colour = VTAppColours::DefaultHighlightColour;
}

void VTTabsHeader::appColourThemeChanged()
{
    updateColours();
    repaint();
}

void VTTabsHeader::setTabState (const juce::String& tabName, bool visible, bool enabled)
{
    // An unknown name changes nothing. The new layout closes the gap of a hidden tab or makes room
    // for a shown one; the selection stays as it was.
    if (auto* tab = getTab (tabName))
    {
        tab->setVisible (visible);
        tab->setEnabled (enabled);
        resized();
    }
}

void VTTabsHeader::paint (juce::Graphics& g)
{
    g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getDefaultHeaderBarBackground());
    g.setColour (juce::Colours::grey.withAlpha ((juce::uint8)0x1A));
    g.drawRect (juce::Rectangle<int> (0, getHeight() - 1, getWidth(), 1), 1);
}

juce::Rectangle<int> VTTabsHeader::markBoundsFor (const juce::Button& tab) const
{
    const auto mw = (int)(34.0f * sizeFactor), mh = (int)(4.0f * sizeFactor);
    // Centred on the tab along its bottom edge: a tab at x 100 and y 0, 90 wide and 36 high, gives
    // x 100 - 17 + 45 = 128 and y 32.
    return { tab.getX() - mw / 2 + tab.getWidth() / 2, tab.getY() + tab.getHeight() - mh, mw, mh };
}

void VTTabsHeader::resized()
{
    const auto w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    // A tab's own width is its natural one unless it is the width this layout gave it (an owner may size a tab).
    naturalWidths.resize ((size_t)tabs.size(), 0);
    // No real width equals -1, so the first layout takes the width each tab came with. Later, a
    // tab squeezed from 102 to 60 still measures 60, and its natural 102 is kept.
    laidWidths.resize ((size_t)tabs.size(), -1);
    for (int i = 0; i < tabs.size(); ++i)
        if (tabs[i]->getWidth() != laidWidths[(size_t)i])
            naturalWidths[(size_t)i] = tabs[i]->getWidth();

    int total = 0;
    for (int i = 0; i < tabs.size(); ++i)
        if (tabs[i]->isVisible())
            total += naturalWidths[(size_t)i];

    // Tabs wider together than the header share its width in proportion, rather than running off its edges.
    const bool squeeze = total > w;
    // Tabs of 120, 80 and 100 total 300: in a header 500 wide they start at x 100, in one 200 wide
    // they become 80, 53 and 66. The division rounds down, so the row stays within the right edge.
    auto x = squeeze ? 0 : (w - total) / 2;
    for (int i = 0; i < tabs.size(); ++i)
        if (auto* tab = tabs[i]; tab->isVisible())
        {
            const auto natural = naturalWidths[(size_t)i];
            const auto width = squeeze ? natural * w / total : natural;
            tab->setBounds (x, 0, width, h);
            laidWidths[(size_t)i] = width;
            x += width;
        }

    for (auto* tab : tabs)
        if (tab->getToggleState() && mark != nullptr)
            mark->setBounds (markBoundsFor (*tab));
}

void VTTabsHeader::buttonClicked (juce::Button* button)
{
    // Selecting a tab turns the former one off, which arrives here as a click too and must not
    // count as a selection.
    if (!button->getToggleState())
        return;

    listeners.call (&Listener::tabSelected, button->getButtonText());

    if (mark != nullptr)
        juce::Desktop::getInstance().getAnimator().animateComponent (mark.get(), markBoundsFor (*button), 1.0f, 100, false, 0.0,
                                                                     0.0);
}
