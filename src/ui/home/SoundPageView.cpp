/*
 * Stacks the packs row, a title and the sounds list into one page, with an empty-screen view over
 * the whole. Size runs in two steps: parentSizeChanged sets a height from the parent and from what
 * is visible, and that change brings resized, which shares the height out from the top down. The
 * page starts in the loading state until setEmptyScreen is called again. Either borrowed component
 * may be null.
 */
#include "ui/home/SoundPageView.h"

#include "app/VTAppColours.h"
#include "ui/collections/VTViewForEmptyScreenComponent.h"
#include "ui/home/SoundPagePacks.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/packs/VTMediaItemsListBox.h"

namespace
{
const juce::String LOADING_MESSAGE ("Loading...");
const juce::String EMPTY_MESSAGE ("There are no items to show in this view");
const juce::String NO_ITEM_MESSAGE ("No result has been found for");
constexpr int emptyGlyph = 0xE943;
} // namespace

SoundPageView::SoundPageView (SoundPagePacks* packs, VTMediaItemsListBox* listBox) : m_packs (packs), m_listBox (listBox)
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_emptyScreen = std::make_unique<VTViewForEmptyScreenComponent>();
    auto& screen = *m_emptyScreen;
    // The screen is added before its siblings, so this flag keeps it in front of them; as it does
    // not intercept clicks, the mouse still reaches what lies below.
    screen.setAlwaysOnTop (true);
    screen.m_button->setVisible (false);
    screen.setInterceptsMouseClicks (false, false);
    addChildComponent (screen);
    setEmptyScreen (true, true, {});

    m_soundsTitle = std::make_unique<juce::Label> ("m_soundsTitle", "Sounds");
    m_soundsTitle->setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (32.0f));
    m_soundsTitle->setJustificationType (juce::Justification::topLeft);
    m_soundsTitle->setColour (juce::Label::textColourId, VTAppColours::GlobalDarkBlue);
    appColourThemeChanged();

    addAndMakeVisible (*m_soundsTitle);
    if (m_packs != nullptr)
        addAndMakeVisible (*m_packs);
    if (m_listBox != nullptr)
        addAndMakeVisible (*m_listBox);
    addMouseListener (this, true);
}

SoundPageView::~SoundPageView()
{
    removeMouseListener (this);
    // The packs row and the list are the panel's.
    if (m_packs != nullptr)
        removeChildComponent (m_packs);
    if (m_listBox != nullptr)
        removeChildComponent (m_listBox);
    m_emptyScreen.reset();
    m_soundsTitle.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void SoundPageView::setEmptyScreen (bool show, bool loading, const juce::String& filterText)
{
    auto& screen = *m_emptyScreen;
    if (!show)
    {
        screen.setVisible (false);
        return;
    }

    // Loading wins over a filter text: with loading true, "kick" is dropped. With loading false,
    // "kick" turns on the two extra labels, and an empty text leaves them hidden.
    const auto text = loading ? juce::String() : filterText;
    screen.m_isLoading = loading;
    screen.m_mainTextOnly = text.isEmpty();
    screen.m_subLabel->setVisible (text.isNotEmpty());
    screen.m_infoLabel->setVisible (text.isNotEmpty());
    screen.resized();
    screen.m_mainLabel->setText (loading              ? LOADING_MESSAGE
                                     : text.isEmpty() ? EMPTY_MESSAGE
                                                      : NO_ITEM_MESSAGE,
                                 juce::dontSendNotification);
    screen.setFilterText (text);
    screen.m_loadingAnimation->setVisible (loading);
    screen.setCentredIcon ((VTIcomoonIcons::ICON)emptyGlyph, loading);
    screen.setVisible (true);
}

void SoundPageView::mouseEnter (const juce::MouseEvent& e)
{
    if (m_listBox == nullptr || !m_listBox->isShowing())
        return;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == m_listBox || (focused != nullptr && m_listBox->isParentOf (focused)))
        return;
    // The page also listens to its nested children, so the event may carry a child's coordinates
    // and is converted before the comparison.
    if (e.getEventRelativeTo (this).getPosition().y >= m_soundsTitle->getY())
        m_listBox->grabKeyboardFocus();
}

void SoundPageView::resized()
{
    // Each jmin takes from what is left, so no height goes below zero. A 990 high page with packs
    // gives 340, 50 and 600; a 360 high one gives 340, 20 and 0.
    const int w = getWidth(), h = getHeight();
    m_emptyScreen->setBounds (0, 0, w, h);
    const int p = m_packs != nullptr && m_packs->isVisible() ? juce::jmin (h, packsHeight) : 0;
    if (m_packs != nullptr && m_packs->isVisible())
        m_packs->setBounds (0, 0, w, p);
    const int x = m_packs != nullptr ? m_packs->getLeftMargin() : 32;
    const int t = juce::jmin (h - p, titleHeight);
    m_soundsTitle->setBounds (x, p, juce::jmax (0, w - x), t);
    if (m_listBox != nullptr)
    {
        m_listBox->setBounds (0, p + t, w, h - p - t);
        // The list's own empty screen covers only what shows of it while the page is scrolled to its top.
        if (m_listBox->m_emptyScreenBottomInset != p + t)
        {
            // setBounds may have laid the list out with the old inset, or not at all if its size
            // is unchanged, hence the explicit resized.
            m_listBox->m_emptyScreenBottomInset = p + t;
            m_listBox->resized();
        }
    }
}

void SoundPageView::parentSizeChanged()
{
    auto size = getParentComponent() != nullptr ? getParentComponent()->getLocalBounds() : getLocalBounds();
    // With a parent 600 high, the page becomes 990 with the packs row, 650 without it and 600
    // while the list is hidden. Visibility is read at the time of the call, so showing or hiding
    // either one needs another call.
    int height = size.getHeight();
    if (m_listBox != nullptr && m_listBox->isVisible())
        height += (m_packs != nullptr && m_packs->isVisible()) ? packsHeight + titleHeight : titleHeight;
    setSize (size.getWidth(), height);
}

void SoundPageView::appColourThemeChanged()
{
    m_soundsTitle->setColour (juce::Label::textColourId,
                              UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainTitleFontColour());
}
