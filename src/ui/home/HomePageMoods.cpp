/*
 * Fills in a generic tag section with mood buttons. The constructor hands the section a grid view,
 * the grid view makes a button for a tag when asked, and the button passes a look-and-feel to its
 * base that paints picture and caption together. The picture lives in that look-and-feel, so one
 * that arrives later is stored there through the button.
 */
#include "ui/home/HomePageMoods.h"

#include "ui/lookandfeel/VTFonts.h"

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
        // The clip stays in force for the caption as well, so neither picture nor text can reach
        // into the rounded corners.
        g.reduceClipRegion (m_path);
        if (m_image.isValid())
            g.drawImage (m_image, m_path.getBounds(), juce::RectanglePlacement::stretchToFit);

        g.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (25.0f));
        g.setColour (juce::Colours::white);
        g.drawFittedText (button.getButtonText(), 0, 0, (int)w, (int)h, juce::Justification::centred, 1, 0.0f);
    }

    // Empty because drawButtonBackground() has already drawn the caption; drawing here too would
    // put it down twice.
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override { }

private:
    juce::Path m_path;
};

/** One mood over its tag's picture. */
class MoodButton : public HomePageTagButton
{
public:
    MoodButton (const juce::String& name, const juce::String& text, std::shared_ptr<VTThumbnail> thumbnail)
        : HomePageTagButton (name, std::move (thumbnail))
    {
        // The plain pointer is taken before the move, since the local unique_ptr is empty once
        // setUp() has it.
        auto lookAndFeel = std::make_unique<MoodButtonLookAndFeel> (getPicture());
        m_lookAndFeel = lookAndFeel.get();
        setUp (std::move (lookAndFeel), text);
    }

private:
    void pictureArrived (const juce::Image& image) override
    {
        // Comparing juce::Image objects tests whether they share the same pixel data, not whether
        // the pixels look alike.
        if (image != m_lookAndFeel->m_image)
            m_lookAndFeel->m_image = image;
    }

    MoodButtonLookAndFeel* m_lookAndFeel = nullptr;
};
} // namespace

/** The row of mood buttons over the library's tags model. */
class HomePageMoods::MoodsGridView : public HomePageTagRow
{
public:
    MoodsGridView (const juce::String& componentName, juce::Button::Listener* listener)
        : HomePageTagRow (componentName, listener, TagType::Mood, buttonWidth, buttonHeight, buttonGap)
    {
    }

private:
    HomePageTagButton* makeButton (VTMediaLibTag& tag) override
    {
        return new MoodButton (tag.value, tag.value, tag.getThumbnail());
    }
};

HomePageMoods::HomePageMoods (const juce::String& componentName, HomePageSoundLibraryOpener* opener)
    : HomePageTagSection (componentName, opener, 10)
{
    initializeUI();
}

HomePageMoods::~HomePageMoods() = default;

void HomePageMoods::initializeUI()
{
    // The qualified name is needed because this class's own initializeUI() hides the base's
    // version.
    HomePageTagSection::initializeUI ("Moods", std::make_unique<MoodsGridView> ("moodsGridView", this), "moodsGridViewport");
}
