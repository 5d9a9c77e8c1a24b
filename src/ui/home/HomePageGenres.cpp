#include "ui/home/HomePageGenres.h"

#include "ui/lookandfeel/VTFonts.h"

#include <atomic>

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
std::atomic<int> greyCopiesMade { 0 };

/** The grey copies of the cards' pictures, kept by the row across its rebuilds: each picture is made grey once,
    when a card first draws it at rest (most cards of a long row are never scrolled into view), not again when
    the tags model notifies and the cards are made anew. */
class GreyCopies
{
public:
    /** A card shows the picture: its grey copy, made or not yet, outlives the next sweep. */
    void keep (const juce::Image& picture)
    {
        if (!picture.isValid())
            return;
        auto& entry = m_copies[picture.getPixelData()];
        // The entry keeps the picture, so that its pixel data (the key) lives as long as the entry.
        entry.picture = picture;
        entry.asked = true;
    }

    /** The grey copy of a picture, made on the first request; an invalid picture has none. */
    juce::Image greyOf (const juce::Image& picture)
    {
        if (!picture.isValid())
            return {};
        auto& entry = m_copies[picture.getPixelData()];
        entry.picture = picture;
        if (!entry.grey.isValid())
        {
            entry.grey = picture.createCopy();
            entry.grey.desaturate();
            ++greyCopiesMade;
        }
        entry.asked = true;
        return entry.grey;
    }

    /** Forgets the copies of the pictures no card kept or asked for since the last sweep. */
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
    The grey copy comes from the row's copies, asked for when the card is first drawn at rest. */
class GenreButtonLookAndFeel : public juce::LookAndFeel_V3
{
public:
    GenreButtonLookAndFeel (juce::Image image, GreyCopies& greyCopies, GenreIcon iconAndColour)
        : m_greyCopies (greyCopies), m_iconAndColour (iconAndColour)
    {
        setImage (image);
    }

    void setImage (const juce::Image& image)
    {
        m_image = image;
        m_desaturatedImage = {};
        m_greyCopies.keep (image);
    }

    const juce::Image& getImage() const { return m_image; }

    /** The grey copy shown at rest (made now when the row has none yet); invalid without a picture. */
    const juce::Image& getGreyImage()
    {
        if (!m_desaturatedImage.isValid())
            m_desaturatedImage = m_greyCopies.greyOf (m_image);
        return m_desaturatedImage;
    }

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool) override
    {
        static const juce::Colour defaultBgColour (0xFF2C2D30);
        const auto w = (float)button.getWidth(), h = (float)button.getHeight();

        m_path.clear();
        m_path.addRoundedRectangle (0.0f, 0.0f, w, h, 5.0f, 5.0f, true, true, true, true);
        g.reduceClipRegion (m_path);
        g.setColour (highlighted ? m_iconAndColour.second : defaultBgColour);
        g.fillAll();

        const auto& picture = highlighted ? m_image : getGreyImage();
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
    GreyCopies& m_greyCopies;
    juce::Image m_image, m_desaturatedImage;
    juce::Path m_path;
    GenreIcon m_iconAndColour;
};

/** One instrument card over its tag's picture. */
class GenreButton : public HomePageTagButton
{
public:
    GenreButton (const juce::String& tagName, std::shared_ptr<VTThumbnail> thumbnail, GenreIcon iconAndColour,
                 GreyCopies& greyCopies)
        : HomePageTagButton (tagName, std::move (thumbnail))
    {
        auto lookAndFeel = std::make_unique<GenreButtonLookAndFeel> (getPicture(), greyCopies, iconAndColour);
        m_lookAndFeel = lookAndFeel.get();
        setUp (std::move (lookAndFeel), tagName);
    }

    GenreButtonLookAndFeel& getCardLookAndFeel() const { return *m_lookAndFeel; }

private:
    void pictureArrived (const juce::Image& image) override
    {
        // A picture that did not change keeps its grey copy: the copy is made once per picture.
        if (image != m_lookAndFeel->getImage())
            m_lookAndFeel->setImage (image);
    }

    GenreButtonLookAndFeel* m_lookAndFeel = nullptr;
};
} // namespace

/** The row of cards over the library's tags model. */
class HomePageGenres::GenresGridView : public HomePageTagRow
{
public:
    GenresGridView (const juce::String& componentName, juce::Button::Listener* listener)
        : HomePageTagRow (componentName, listener, TagType::Type, cardWidth, cardHeight, cardGap)
    {
    }

    // The cards go before the grey copies they use.
    ~GenresGridView() override { removeButtons(); }

private:
    HomePageTagButton* makeButton (VTMediaLibTag& tag) override
    {
        return new GenreButton (tag.value, tag.getThumbnail(), genreIconFor (tag.value), m_greyCopies);
    }

    void buttonsRebuilt() override { m_greyCopies.sweep(); }

    GreyCopies m_greyCopies;
};

HomePageGenres::HomePageGenres (const juce::String& componentName, HomePageSoundLibraryOpener* opener)
    : HomePageTagSection (componentName, opener, 0)
{
    initializeUI();
}

HomePageGenres::~HomePageGenres() = default;

void HomePageGenres::initializeUI()
{
    HomePageTagSection::initializeUI ("Instruments", std::make_unique<GenresGridView> ("genresGridView", this),
                                      "genresGridViewport");
}

juce::Image HomePageGenres::getRestPictureOf (const juce::Button& card)
{
    if (auto* genreButton = dynamic_cast<const GenreButton*> (&card))
        return genreButton->getCardLookAndFeel().getGreyImage();
    return {};
}

int HomePageGenres::getGreyCopiesMade()
{
    return greyCopiesMade.load();
}
