/*
 * Shows the tags of one type as a scrolling row of picture buttons and turns a click into a
 * filtered library view. HomePageTagRow rebuilds its buttons from the shared tags model at each
 * notification and sizes itself to them; HomePageTagSection hosts the row in a viewport, sends its
 * clicks to the opener and glides it on the arrows. The section uses its title, row and viewport
 * directly, so a subclass has to call initializeUI() before the first layout, arrow click or theme
 * change.
 */
#include "ui/home/HomePageTagSection.h"
#include "ui/home/HomePagePaging.h"

#include "library/MediaLibManager.h"
#include "model/TagsListModel.h"
#include "ui/home/HomePageSoundLibraryOpener.h"
#include "ui/tags/VTSoundLibraryGridView.h"
#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"
#include "ui/widgets/VTViewportAutoScroller.h"

HomePageTagButton::HomePageTagButton (const juce::String& name, std::shared_ptr<VTThumbnail> thumbnail)
    : juce::TextButton (name), m_thumbnail (std::move (thumbnail))
{
    setBufferedToImage (true);
    // Only the load starts here; listening waits for setUp(), as the callback ends in
    // pictureArrived(), which the subclass supplies.
    if (m_thumbnail != nullptr)
        m_thumbnail->load (false);
}

HomePageTagButton::~HomePageTagButton()
{
    // The button must drop the look-and-feel before m_lookAndFeel deletes it.
    setLookAndFeel (nullptr);
    if (m_thumbnail != nullptr)
        m_thumbnail->removeListener (this);
    m_thumbnail.reset();
    m_lookAndFeel.reset();
}

juce::Image HomePageTagButton::getPicture() const
{
    return m_thumbnail != nullptr ? m_thumbnail->getImage() : juce::Image();
}

// The text is more than a caption: HomePageTagSection::buttonClicked() passes it on as the tag to
// filter by.
void HomePageTagButton::setUp (std::unique_ptr<juce::LookAndFeel> lookAndFeel, const juce::String& text)
{
    m_lookAndFeel = std::move (lookAndFeel);
    setLookAndFeel (m_lookAndFeel.get());
    setButtonText (text);
    if (m_thumbnail != nullptr)
        m_thumbnail->addListener (this);
}

void HomePageTagButton::loadingImageFinished (std::shared_ptr<VTThumbnail>)
{
    if (m_thumbnail == nullptr)
        return;
    m_thumbnail->load (false);
    pictureArrived (m_thumbnail->getImage());
    repaint();
}

HomePageTagRow::HomePageTagRow (const juce::String& componentName, juce::Button::Listener* listener, TagType type,
                                int buttonWidth, int buttonHeight, int gap)
    : juce::Component (componentName)
    , m_buttonListener (listener)
    , m_type (type)
    , m_buttonWidth (buttonWidth)
    , m_buttonHeight (buttonHeight)
    , m_gap (gap)
{
    // The row does not create a library manager; without one it has no model and stays empty.
    if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
        m_tagsModel = manager->m_tagsModel;
    if (m_tagsModel != nullptr)
        m_tagsModel->addListener (this);
}

HomePageTagRow::~HomePageTagRow()
{
    if (m_tagsModel != nullptr)
        m_tagsModel->removeListener (this);
    removeButtons();
    m_tagsModel.reset();
}

void HomePageTagRow::removeButtons()
{
    while (!m_buttons.isEmpty())
        m_buttons.removeLast();
}

bool HomePageTagRow::holds (const juce::Button* button) const
{
    for (auto* own : m_buttons)
        if (own == button)
            return true;
    return false;
}

void HomePageTagRow::modelChanged()
{
    removeButtons();

    // The loads fill the model on task threads: the rows are copied out under its lock.
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;
    if (m_tagsModel != nullptr)
    {
        const juce::ScopedLock lock (m_tagsModel->getLock());
        for (int i = 0; i < m_tagsModel->size(); ++i)
            tags.add (m_tagsModel->getDataPointer (i));
    }

    // The lock is released by now, so making the buttons does not hold up the loading threads.
    for (const auto& tag : tags)
    {
        if (tag == nullptr || !tag->isWithImage() || tag->type != m_type)
            continue;
        auto* button = m_buttons.add (makeButton (*tag));
        button->addListener (m_buttonListener);
        addAndMakeVisible (button);
    }
    buttonsRebuilt();

    // An unchanged size triggers no resized(), so it is called explicitly afterwards to place the
    // new buttons.
    parentSizeChanged();
    resized();
}

// Five buttons of 100 with gaps of 10 need 5 * 100 + 4 * 10 = 540: a parent 400 wide gets a row of
// 540 to scroll, one 800 wide a row of 800. An unchanged size is left alone, because setBounds()
// at (0, 0) would also scroll the row back to its start.
void HomePageTagRow::parentSizeChanged()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;
    const int n = m_buttons.size();
    const int w = n > 0 ? n * m_buttonWidth + (n - 1) * m_gap : 0;
    const int r = n > 0 ? m_buttonHeight : 0;
    const int width = juce::jmax (w, parent->getWidth()), height = juce::jmax (r, parent->getHeight());
    if (width != getWidth() || height != getHeight())
        setBounds (0, 0, width, height);
}

void HomePageTagRow::resized()
{
    for (int k = 0; k < m_buttons.size(); ++k)
        m_buttons[k]->setBounds (k * getPitch(), 0, m_buttonWidth, m_buttonHeight);
}

HomePageTagSection::HomePageTagSection (const juce::String& componentName, HomePageSoundLibraryOpener* opener, int bottomMargin)
    : m_opener (opener), m_bottomMargin (bottomMargin)
{
    setName (componentName);
    UIModel::VTUIModel::getInstance()->addListener (this);
}

HomePageTagSection::~HomePageTagSection()
{
    stopTimer();
    m_onChildrenShown = nullptr;
    // The viewport shows the row without owning it, so it has to let go before the row is deleted.
    if (m_gridViewport != nullptr)
        m_gridViewport->setViewedComponent (nullptr, false);
    m_gridViewport.reset();
    m_gridView.reset();
    m_autoScroller.reset();
    m_arrowsButton.reset();
    m_title.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void HomePageTagSection::initializeUI (const juce::String& title, std::unique_ptr<HomePageTagRow> row,
                                       const juce::String& viewportName)
{
    m_title.reset (createTitleSectionLabel ("m_title", title));
    addAndMakeVisible (*m_title);

    m_arrowsButton = std::make_unique<VTTwoWaysArrowButton> ("arrowsButton");
    m_arrowsButton->addListener (this);
    addAndMakeVisible (*m_arrowsButton);

    m_gridView = std::move (row);

    m_gridViewport = std::make_unique<VTAutoShowHideHorizontalScrollbarViewport> (viewportName);
    m_gridViewport->setViewedComponent (m_gridView.get(), false);
    addAndMakeVisible (*m_gridViewport);
    addChildToHideOnResize (m_gridViewport.get());

    // The viewport is placed here and not in resized(), with 25 free at each side: a section of
    // 600 by 200 with a margin of 10 gives it (25, 50, 550, 140).
    m_onChildrenShown = [this]
    {
        const int w = getWidth(), h = getHeight() - m_bottomMargin;
        const int y = juce::jmin (h, 50);
        m_gridViewport->setBounds (25, y, w - 50, h - y);
    };
}

juce::Component* HomePageTagSection::getGridView() const
{
    return m_gridView.get();
}

void HomePageTagSection::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    const int band = juce::jmin (h - m_bottomMargin, 30);
    const int titleWidth = juce::jmin (w - 50, getTitleLabelAppropriateWidth (*m_title));
    m_title->setBounds (25, 0, titleWidth, band);
    // The title takes its width first and the arrows get what is left, 42 at most: a section 200
    // wide with a title of 120 leaves them 30.
    const int arrowsWidth = juce::jmin (w - 50 - titleWidth, 42);
    m_arrowsButton->setBounds (w - arrowsWidth - 25, 0, arrowsWidth, band);
    VTHideChildrenOnResizeComponent::resized();
}

void HomePageTagSection::buttonClicked (juce::Button* button)
{
    if (m_opener == nullptr || m_gridView == nullptr || !m_gridView->holds (button))
        return;
    m_opener->openSoundLibraryTabAndFilter ("Factory", false, button->getButtonText());
}

void HomePageTagSection::leftArrowClicked()
{
    doHorizontalScroll (false);
}

void HomePageTagSection::rightArrowClicked()
{
    doHorizontalScroll (true);
}

bool HomePageTagSection::isScrolling() const
{
    // A finished scroller stays in place until the next paging, so its timer tells whether a glide
    // runs.
    return m_autoScroller != nullptr && m_autoScroller->isTimerRunning();
}

void HomePageTagSection::doHorizontalScroll (bool forward)
{
    // A second glide begun midway would compute its target from a position the first one was only
    // passing.
    if (isScrolling())
        return;
    const int target = HomePagePaging::scrollTarget (m_gridViewport->getViewPositionX(), m_gridViewport->getWidth(),
                                                     m_gridView->getWidth(), m_gridView->getPitch(), forward);
    m_autoScroller = std::make_unique<VTViewportAutoScroller> (*m_gridViewport, true, target, 10);
}

void HomePageTagSection::appColourThemeChanged()
{
    m_title->setColour (juce::Label::textColourId,
                        UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainTitleFontColour());
}
