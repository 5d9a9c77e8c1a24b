#include "ui/home/HomePageMoods.h"
#include "ui/home/HomePagePaging.h"

#include "library/MediaLibManager.h"
#include "model/TagsListModel.h"
#include "model/VTThumbnail.h"
#include "ui/home/HomePageSoundLibraryOpener.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/tags/VTSoundLibraryGridView.h"
#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"
#include "ui/widgets/VTViewportAutoScroller.h"

namespace
{
/** Draws a whole mood button: the picture stretched into a rounded outline and the white caption over it. */
class MoodButtonLookAndFeel : public juce::LookAndFeel_V3
{
public:
    explicit MoodButtonLookAndFeel (juce::Image image) : m_image (std::move (image)) { }

    juce::Image m_image;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool) override
    {
        const auto w = (float)button.getWidth(), h = (float)button.getHeight();
        m_path.clear();
        m_path.addRoundedRectangle (0.0f, 0.0f, w, h, 7.0f, 7.0f, true, true, true, true);
        g.reduceClipRegion (m_path);
        if (m_image.isValid())
            g.drawImage (m_image, m_path.getBounds(), juce::RectanglePlacement::stretchToFit);

        g.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (25.0f));
        g.setColour (juce::Colours::white);
        g.drawFittedText (button.getButtonText(), 0, 0, (int)w, (int)h, juce::Justification::centred, 1, 0.0f);
    }

    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override { }

private:
    juce::Path m_path;
};

/** One mood over its tag's picture. */
class MoodButton : public juce::TextButton, public VTThumbnail::Listener
{
public:
    MoodButton (const juce::String& name, const juce::String& text, std::shared_ptr<VTThumbnail> thumbnail)
        : juce::TextButton (name), m_thumbnail (std::move (thumbnail))
    {
        setBufferedToImage (true);
        juce::Image image;
        if (m_thumbnail != nullptr)
        {
            m_thumbnail->load (false);
            image = m_thumbnail->getImage();
        }
        m_lookAndFeel = std::make_unique<MoodButtonLookAndFeel> (image);
        setLookAndFeel (m_lookAndFeel.get());
        setButtonText (text);
        if (m_thumbnail != nullptr)
            m_thumbnail->addListener (this);
    }

    ~MoodButton() override
    {
        setLookAndFeel (nullptr);
        if (m_thumbnail != nullptr)
            m_thumbnail->removeListener (this);
        m_thumbnail.reset();
        m_lookAndFeel.reset();
    }

    void loadingImageFinished (std::shared_ptr<VTThumbnail>) override
    {
        if (m_thumbnail == nullptr)
            return;
        m_thumbnail->load (false);
        const auto image = m_thumbnail->getImage();
        if (image != m_lookAndFeel->m_image)
            m_lookAndFeel->m_image = image;
        repaint();
    }

private:
    std::unique_ptr<MoodButtonLookAndFeel> m_lookAndFeel;
    std::shared_ptr<VTThumbnail> m_thumbnail;
};
} // namespace

/** The row of mood buttons over the library's tags model. */
class HomePageMoods::MoodsGridView : public juce::Component, public ListModelListener
{
public:
    MoodsGridView (const juce::String& componentName, juce::Button::Listener* listener)
        : juce::Component (componentName), m_buttonListener (listener)
    {
        if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
            m_tagsModel = manager->m_tagsModel;
        if (m_tagsModel != nullptr)
            m_tagsModel->addListener (this);
    }

    ~MoodsGridView() override
    {
        if (m_tagsModel != nullptr)
            m_tagsModel->removeListener (this);
        while (!m_buttons.isEmpty())
            m_buttons.removeLast();
        m_tagsModel.reset();
    }

    void modelChanged() override
    {
        while (!m_buttons.isEmpty())
            m_buttons.removeLast();

        // The loads fill the model on task threads: the rows are copied out under its lock.
        juce::Array<std::shared_ptr<VTMediaLibTag>> tags;
        if (m_tagsModel != nullptr)
        {
            const juce::ScopedLock lock (m_tagsModel->getLock());
            for (int i = 0; i < m_tagsModel->size(); ++i)
                tags.add (m_tagsModel->getDataPointer (i));
        }

        for (const auto& tag : tags)
        {
            if (tag == nullptr || !tag->isWithImage() || tag->type != TagType::Mood)
                continue;
            auto* button = m_buttons.add (new MoodButton (tag->value, tag->value, tag->getThumbnail()));
            button->addListener (m_buttonListener);
            addAndMakeVisible (button);
        }

        parentSizeChanged();
        resized();
    }

    void parentSizeChanged() override
    {
        auto* parent = getParentComponent();
        if (parent == nullptr)
            return;
        const int n = m_buttons.size();
        const int w = n > 0 ? n * buttonWidth + (n - 1) * buttonGap : 0;
        const int r = n > 0 ? buttonHeight : 0;
        const int width = juce::jmax (w, parent->getWidth()), height = juce::jmax (r, parent->getHeight());
        if (width != getWidth() || height != getHeight())
            setBounds (0, 0, width, height);
    }

    void resized() override
    {
        int x = 0, y = 0;
        for (auto* button : m_buttons)
        {
            if (x + buttonWidth > getWidth())
            {
                x = 0;
                y += buttonHeight + buttonGap;
            }
            button->setBounds (x, y, buttonWidth, buttonHeight);
            x += buttonWidth + buttonGap;
        }
    }

private:
    std::shared_ptr<TagsListModel> m_tagsModel;
    juce::OwnedArray<MoodButton> m_buttons;
    juce::Button::Listener* m_buttonListener;
};

HomePageMoods::HomePageMoods (const juce::String& componentName, HomePageSoundLibraryOpener* opener) : m_opener (opener)
{
    setName (componentName);
    UIModel::VTUIModel::getInstance()->addListener (this);
    initializeUI();
}

HomePageMoods::~HomePageMoods()
{
    stopTimer();
    m_onChildrenShown = nullptr;
    if (m_gridViewport != nullptr)
        m_gridViewport->setViewedComponent (nullptr, false);
    m_gridViewport.reset();
    m_gridView.reset();
    m_autoScroller.reset();
    m_arrowsButton.reset();
    m_title.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void HomePageMoods::initializeUI()
{
    m_title.reset (createTitleSectionLabel ("m_title", "Moods"));
    addAndMakeVisible (*m_title);

    m_arrowsButton = std::make_unique<VTTwoWaysArrowButton> ("arrowsButton");
    m_arrowsButton->addListener (this);
    addAndMakeVisible (*m_arrowsButton);

    m_gridView = std::make_unique<MoodsGridView> ("moodsGridView", this);

    m_gridViewport = std::make_unique<VTAutoShowHideHorizontalScrollbarViewport> ("moodsGridViewport");
    m_gridViewport->setViewedComponent (m_gridView.get(), false);
    addAndMakeVisible (*m_gridViewport);
    addChildToHideOnResize (m_gridViewport.get());

    m_onChildrenShown = [this]
    {
        const int w = getWidth(), h = getHeight() - 10;
        const int y = juce::jmin (h, 50);
        m_gridViewport->setBounds (25, y, w - 50, h - y);
    };
}

juce::Component* HomePageMoods::getGridView() const
{
    return m_gridView.get();
}

void HomePageMoods::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    const int band = juce::jmin (h, 40) - 10;
    const int titleWidth = juce::jmin (w - 50, getTitleLabelAppropriateWidth (*m_title));
    m_title->setBounds (25, 0, titleWidth, band);
    const int arrowsWidth = juce::jmin (w - 50 - titleWidth, 42);
    m_arrowsButton->setBounds (w - arrowsWidth - 25, 0, arrowsWidth, band);
    VTHideChildrenOnResizeComponent::resized();
}

void HomePageMoods::buttonClicked (juce::Button* button)
{
    if (m_opener == nullptr || button == nullptr || dynamic_cast<MoodButton*> (button) == nullptr)
        return;
    m_opener->openSoundLibraryTabAndFilter ("Factory", false, button->getButtonText());
}

void HomePageMoods::leftArrowClicked()
{
    doHorizontalScroll (false);
}

void HomePageMoods::rightArrowClicked()
{
    doHorizontalScroll (true);
}

bool HomePageMoods::isScrolling() const
{
    return m_autoScroller != nullptr && m_autoScroller->isTimerRunning();
}

void HomePageMoods::doHorizontalScroll (bool forward)
{
    if (isScrolling())
        return;
    const int target = HomePagePaging::scrollTarget (m_gridViewport->getViewPositionX(), m_gridViewport->getWidth(),
                                                     m_gridView->getWidth(), buttonWidth + buttonGap, forward);
    m_autoScroller = std::make_unique<VTViewportAutoScroller> (*m_gridViewport, true, target, 10);
}

void HomePageMoods::appColourThemeChanged()
{
    m_title->setColour (juce::Label::textColourId,
                        UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainTitleFontColour());
}
