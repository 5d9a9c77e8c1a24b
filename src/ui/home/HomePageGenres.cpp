#include "ui/home/HomePageGenres.h"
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
GenreIcon entry (int codePoint, juce::uint32 argb)
{
    return { (VTIcomoonIcons::ICON)codePoint, juce::Colour (argb) };
}
} // namespace

const std::map<juce::String, GenreIcon> GENRE_ICONS = {
    { "Bass", entry (0xE965, 0xFFD63F5B) }, { "Bells", entry (0xE95F, 0xFF6061F7) },   { "Brass", entry (0xE960, 0xFFECBE6A) },
    { "Fx", entry (0xE961, 0xFF565C6B) },   { "Keys", entry (0xE962, 0xFF63ADF9) },    { "Mallet", entry (0xE95E, 0xFF817C79) },
    { "Pad", entry (0xE963, 0xFF465D9C) },  { "Strings", entry (0xE964, 0xFFB88368) },
};

GenreIcon genreIconFor (const juce::String& tagName)
{
    for (const auto& [name, icon] : GENRE_ICONS)
        if (name.compare (tagName) == 0)
            return icon;
    return { (VTIcomoonIcons::ICON)0, juce::Colours::black };
}

namespace
{
/** The grey copies of the cards' pictures, kept by the row across its rebuilds: each picture is made grey once,
    not again when the tags model notifies and the cards are made anew. */
class GreyCopies
{
public:
    /** The grey copy of a picture, made on the first request; an invalid picture has none. */
    juce::Image greyOf (const juce::Image& picture)
    {
        if (!picture.isValid())
            return {};
        auto& entry = m_copies[picture.getPixelData()];
        if (!entry.grey.isValid())
        {
            // The entry keeps the picture, so that its pixel data (the key) lives as long as the entry.
            entry.picture = picture;
            entry.grey = picture.createCopy();
            entry.grey.desaturate();
        }
        entry.asked = true;
        return entry.grey;
    }

    /** Forgets the copies nobody asked for since the last sweep. */
    void sweep()
    {
        for (auto it = m_copies.begin(); it != m_copies.end();)
        {
            if (!it->second.asked)
            {
                it = m_copies.erase (it);
                continue;
            }
            it->second.asked = false;
            ++it;
        }
    }

private:
    struct Copy
    {
        juce::Image picture, grey;
        bool asked = false;
    };
    std::map<const juce::ImagePixelData*, Copy> m_copies;
};

/** Draws a whole card: the fill, the picture (grey at rest, in colour while highlighted), the glyph and the name.
    The grey copy comes from the row's copies, made once per picture. */
class GenreButtonLookAndFeel : public juce::LookAndFeel_V3
{
public:
    GenreButtonLookAndFeel (juce::Image image, juce::Image grey, GenreIcon iconAndColour) : m_iconAndColour (iconAndColour)
    {
        setImage (image, grey);
    }

    void setImage (const juce::Image& image, const juce::Image& grey)
    {
        m_image = image;
        m_desaturatedImage = grey;
    }

    const juce::Image& getImage() const { return m_image; }
    const juce::Image& getGreyImage() const { return m_desaturatedImage; }

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool) override
    {
        static const juce::Colour defaultBgColour (0xFF2C2D30);
        const auto w = (float)button.getWidth(), h = (float)button.getHeight();

        m_path.clear();
        m_path.addRoundedRectangle (0.0f, 0.0f, w, h, 5.0f, 5.0f, true, true, true, true);
        g.reduceClipRegion (m_path);
        g.setColour (highlighted ? m_iconAndColour.second : defaultBgColour);
        g.fillAll();

        const auto& picture = highlighted ? m_image : m_desaturatedImage;
        if (picture.isValid() && picture.getWidth() > 0 && picture.getHeight() > 0)
        {
            const auto iw = (float)picture.getWidth(), ih = (float)picture.getHeight();
            const auto s = juce::jmin (w / iw, w / ih);
            g.drawImageTransformed (picture, juce::AffineTransform::scale (s).translated ((w - iw * s) / 2.0f, 140.0f));
        }

        g.setColour (juce::Colours::white);
        g.setFont (VTIcomoonIcons::getFont().withHeight (24.0f));
        const auto glyph = (int)m_iconAndColour.first;
        g.drawFittedText (glyph != 0 ? juce::String::charToString ((juce::juce_wchar)glyph) : juce::String(), 0, 50, (int)w,
                          (int)h, juce::Justification::centredTop, 1, 0.0f);
        g.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (25.0f));
        g.drawFittedText (button.getButtonText(), 0, 74, (int)w, (int)h, juce::Justification::centredTop, 1, 0.0f);
    }

    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override { }

private:
    juce::Image m_image, m_desaturatedImage;
    juce::Path m_path;
    GenreIcon m_iconAndColour;
};

/** One instrument card over its tag's picture. */
class GenreButton : public juce::TextButton, public VTThumbnail::Listener
{
public:
    GenreButton (const juce::String& tagName, std::shared_ptr<VTThumbnail> thumbnail, GenreIcon iconAndColour,
                 GreyCopies& greyCopies)
        : juce::TextButton (tagName), m_thumbnail (std::move (thumbnail)), m_greyCopies (greyCopies)
    {
        setBufferedToImage (true);
        juce::Image image;
        if (m_thumbnail != nullptr)
        {
            m_thumbnail->load (false);
            image = m_thumbnail->getImage();
        }
        m_lookAndFeel = std::make_unique<GenreButtonLookAndFeel> (image, m_greyCopies.greyOf (image), iconAndColour);
        setLookAndFeel (m_lookAndFeel.get());
        setButtonText (tagName);
        if (m_thumbnail != nullptr)
            m_thumbnail->addListener (this);
    }

    ~GenreButton() override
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
        // A picture that did not change keeps its grey copy: the copy is made once per picture.
        if (image != m_lookAndFeel->getImage())
            m_lookAndFeel->setImage (image, m_greyCopies.greyOf (image));
        repaint();
    }

    const GenreButtonLookAndFeel& getCardLookAndFeel() const { return *m_lookAndFeel; }

private:
    std::unique_ptr<GenreButtonLookAndFeel> m_lookAndFeel;
    std::shared_ptr<VTThumbnail> m_thumbnail;
    GreyCopies& m_greyCopies;
};
} // namespace

/** The row of cards over the library's tags model. */
class HomePageGenres::GenresGridView : public juce::Component, public ListModelListener
{
public:
    GenresGridView (const juce::String& componentName, juce::Button::Listener* listener)
        : juce::Component (componentName), m_buttonListener (listener)
    {
        if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
            m_tagsModel = manager->m_tagsModel;
        if (m_tagsModel != nullptr)
            m_tagsModel->addListener (this);
    }

    ~GenresGridView() override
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
            if (tag == nullptr || !tag->isWithImage() || tag->type != TagType::Type)
                continue;
            auto* button = new GenreButton (tag->value, tag->getThumbnail(), genreIconFor (tag->value), m_greyCopies);
            button->addListener (m_buttonListener);
            addAndMakeVisible (button);
            m_buttons.add (button);
        }
        m_greyCopies.sweep();

        parentSizeChanged();
        resized();
    }

    void parentSizeChanged() override
    {
        auto* parent = getParentComponent();
        if (parent == nullptr)
            return;
        const int n = m_buttons.size();
        const int w = n > 0 ? n * cardWidth + (n - 1) * cardGap : 0;
        const int r = n > 0 ? cardHeight : 0;
        const int width = juce::jmax (w, parent->getWidth()), height = juce::jmax (r, parent->getHeight());
        if (width != getWidth() || height != getHeight())
            setBounds (0, 0, width, height);
    }

    void resized() override
    {
        for (int k = 0; k < m_buttons.size(); ++k)
            m_buttons[k]->setBounds (k * (cardWidth + cardGap), 0, cardWidth, cardHeight);
    }

private:
    std::shared_ptr<TagsListModel> m_tagsModel;
    /** Before the buttons: they use it until they go. */
    GreyCopies m_greyCopies;
    juce::OwnedArray<GenreButton> m_buttons;
    juce::Button::Listener* m_buttonListener;
};

HomePageGenres::HomePageGenres (const juce::String& componentName, HomePageSoundLibraryOpener* opener) : m_opener (opener)
{
    setName (componentName);
    UIModel::VTUIModel::getInstance()->addListener (this);
    initializeUI();
}

HomePageGenres::~HomePageGenres()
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

void HomePageGenres::initializeUI()
{
    m_title.reset (createTitleSectionLabel ("m_title", "Instruments"));
    addAndMakeVisible (*m_title);

    m_arrowsButton = std::make_unique<VTTwoWaysArrowButton> ("arrowsButton");
    m_arrowsButton->addListener (this);
    addAndMakeVisible (*m_arrowsButton);

    m_gridView = std::make_unique<GenresGridView> ("genresGridView", this);

    m_gridViewport = std::make_unique<VTAutoShowHideHorizontalScrollbarViewport> ("genresGridViewport");
    m_gridViewport->setViewedComponent (m_gridView.get(), false);
    addAndMakeVisible (*m_gridViewport);
    addChildToHideOnResize (m_gridViewport.get());

    m_onChildrenShown = [this]
    {
        const int w = getWidth(), h = getHeight();
        const int y = juce::jmin (h, 50);
        m_gridViewport->setBounds (25, y, w - 50, h - y);
    };
}

juce::Component* HomePageGenres::getGridView() const
{
    return m_gridView.get();
}

void HomePageGenres::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    const int band = juce::jmin (h, 30);
    const int titleWidth = juce::jmin (w - 50, getTitleLabelAppropriateWidth (*m_title));
    m_title->setBounds (25, 0, titleWidth, band);
    const int arrowsWidth = juce::jmin (w - 50 - titleWidth, 42);
    m_arrowsButton->setBounds (w - arrowsWidth - 25, 0, arrowsWidth, band);
    VTHideChildrenOnResizeComponent::resized();
}

void HomePageGenres::buttonClicked (juce::Button* button)
{
    if (m_opener == nullptr || button == nullptr || dynamic_cast<GenreButton*> (button) == nullptr)
        return;
    m_opener->openSoundLibraryTabAndFilter ("Factory", false, button->getButtonText());
}

void HomePageGenres::leftArrowClicked()
{
    doHorizontalScroll (false);
}

void HomePageGenres::rightArrowClicked()
{
    doHorizontalScroll (true);
}

bool HomePageGenres::isScrolling() const
{
    return m_autoScroller != nullptr && m_autoScroller->isTimerRunning();
}

void HomePageGenres::doHorizontalScroll (bool forward)
{
    if (isScrolling())
        return;
    const int target = HomePagePaging::scrollTarget (m_gridViewport->getViewPositionX(), m_gridViewport->getWidth(),
                                                     m_gridView->getWidth(), cardWidth + cardGap, forward);
    m_autoScroller = std::make_unique<VTViewportAutoScroller> (*m_gridViewport, true, target, 10);
}

void HomePageGenres::appColourThemeChanged()
{
    m_title->setColour (juce::Label::textColourId,
                        UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainTitleFontColour());
}

juce::Image HomePageGenres::getRestPictureOf (const juce::Button& card)
{
    if (auto* genreButton = dynamic_cast<const GenreButton*> (&card))
        return genreButton->getCardLookAndFeel().getGreyImage();
    return {};
}
