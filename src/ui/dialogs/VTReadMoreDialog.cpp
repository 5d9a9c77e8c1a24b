/*
 * Shows a pack's full description beside a strip of its artwork. The dialog sizes its content,
 * hands it the pack and installs it; setSoundPack() passes texts and pictures to the child
 * components, and resized() then wraps the name and stacks the texts from top to bottom. A new
 * scale takes a similar path: setUIScale() stores it, sets the fonts and calls resized(), which
 * measures those fonts, so they have to be set before the layout runs.
 */
#include "ui/dialogs/VTReadMoreDialog.h"

#include "core/VTStringUtils.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/lookandfeel/VTModalWindowLookAndFeel.h"
#include "ui/widgets/BlurredBackgroundThumbnailUtil.h"

namespace
{
constexpr float titleHeight = 39.0f;
constexpr float subtitleHeight = 19.5f;
constexpr float bodyHeight = 17.0f;

const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

juce::Font fontOf (VTFonts::Names name, float height)
{
    return VTFonts::getInstance()->getFont (name).withHeight (height);
}

/** The description box draws its background plainly, without an outline. */
class NoBorderTextEditorLookAndFeel : public juce::LookAndFeel_V3
{
public:
    void fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor) override
    {
        g.fillAll (editor.findColour (juce::TextEditor::backgroundColourId));
    }

    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override { }
};

std::unique_ptr<juce::Label> createBoldLabel (const juce::String& name, float height)
{
    auto label = std::make_unique<juce::Label> (name, juce::String());
    label->setFont (fontOf (VTFonts::SofiaProSemiBold, height));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setMinimumHorizontalScale (1.0f);
    return label;
}

/** The text broken into lines as word wrapping at the width breaks it (the framework's wrapping, which a label
    also uses for a text of several lines), blanks at the breaks left out. */
juce::StringArray wrappedLines (const juce::String& text, const juce::Font& font, float width)
{
    juce::GlyphArrangement arrangement;
    arrangement.addJustifiedText (font, text, 0.0f, 0.0f, width, juce::Justification::left);
    juce::StringArray lines;
    juce::String line;
    for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
    {
        const auto& glyph = arrangement.getGlyph (i);
        // Glyphs of one line share a baseline, so a changed baseline marks a break. If "Deep House
        // Kit" has room for two words only, the baseline changes at the "K" and the lines are
        // "Deep House" and "Kit"; trimEnd() drops the blank at the break.
        if (i > 0 && glyph.getBaselineY() != arrangement.getGlyph (i - 1).getBaselineY())
        {
            lines.add (line.trimEnd());
            line.clear();
        }
        line << juce::String::charToString (glyph.getCharacter());
    }
    // The last line has no break after it and is added here. An empty text still gives one empty
    // line, so the result holds at least one entry.
    if (line.trim().isNotEmpty() || lines.isEmpty())
        lines.add (line.trimEnd());
    return lines;
}

/** Splits the description for a pack without subtitle: the first line that holds more than white space, and
    what follows that line with its leading white space removed. Both empty when no such line exists. */
std::pair<juce::String, juce::String> splitFirstLine (const juce::String& text)
{
    // Example: "\n\nWarm pads\r\n\r\nMade at night" skips two empty lines, drops the '\r' and
    // returns "Warm pads" and "Made at night". Blanks before the first words stay in the first
    // line. Without a further line break the line runs to the end of the text and the second part
    // is empty.
    int start = 0;
    const int length = text.length();
    while (start < length)
    {
        auto end = text.indexOfChar (start, '\n');
        if (end < 0)
            end = length;
        auto line = text.substring (start, end);
        if (line.endsWithChar ('\r'))
            line = line.dropLastCharacters (1);
        if (line.containsNonWhitespaceChars())
            return { line, text.substring (end).trimStart() };
        start = end + 1;
    }
    return {};
}
} // namespace

//==============================================================================
SideImageComponent::SideImageComponent()
    : m_shadower (
        std::make_unique<juce::DropShadower> (juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8)0x80), 20, {})))
{
    m_shadower->setOwner (this);
    // Keeps the painted strip as an image, so the turning and resampling in paint() are not
    // repeated while nothing changes. A value that paint() uses therefore needs a repaint() when
    // it changes, as in the two setters.
    setBufferedToImage (true);
}

SideImageComponent::~SideImageComponent() = default;

void SideImageComponent::setImage (const juce::Image& image)
{
    m_image = image;
    repaint();
}

void SideImageComponent::setUIScale (float scale)
{
    m_uiScale = scale;
    repaint();
}

void SideImageComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    const auto corner = 7.0f * m_uiScale;
    juce::Path clip;
    clip.addRoundedRectangle (0.0f, 0.0f, (float)w, (float)h, corner, corner, true, false, true, false);
    g.reduceClipRegion (clip);

    if (m_image.isValid())
    {
        // A crop of the artwork with the strip's proportions turned a quarter, from a third of the way down: scaled
        // to the component's height and width and turned in one resampling pass.
        const auto iw = m_image.getWidth(), ih = m_image.getHeight();
        // On a strip of 130 x 390, artwork of 600 x 600 gives a crop height of 600 * 130 / 390 =
        // 200 and a top of (600 - 200) / 3 = 133. The 64-bit product avoids overflow. When the
        // artwork is lower than the crop, the top is 0, getClippedImage() cuts the area to the
        // image and the scaling below stretches it to fill the strip.
        const auto e = juce::jmax (1, (int)((juce::int64)iw * w / h));
        const auto crop = m_image.getClippedImage ({ 0, juce::jmax (0, ih - e) / 3, iw, e });
        if (crop.isValid())
        {
            g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
            // The 600 x 200 crop is first scaled to 390 x 130. The clockwise quarter turn puts it
            // at x from -130 to 0 and y from 0 to 390, and the shift by the strip's width brings
            // it into view. The steps fit only in this order.
            g.drawImageTransformed (crop, juce::AffineTransform::scale ((float)h / (float)crop.getWidth(),
                                                                        (float)w / (float)crop.getHeight())
                                              .rotated (1.5708f)
                                              .translated ((float)w, 0.0f));
        }
    }

    const auto gradient = theme().getDetailPageHeaderBackgroundGradient();
    g.setGradientFill (juce::ColourGradient (gradient.first, (float)w, 0.0f, gradient.second, 0.0f, 0.0f, false));
    g.fillAll();
}

//==============================================================================
VTReadMoreDialogContent::VTReadMoreDialogContent()
{
    static NoBorderTextEditorLookAndFeel textAreaLaf;

    UIModel::VTUIModel::getInstance()->addListener (this);

    m_titleLabel = createBoldLabel ("titleLabel", titleHeight);
    m_subtitleLabel = createBoldLabel ("subtitleLabel", subtitleHeight);

    m_firstLineLabel = std::make_unique<juce::Label> ("firstLineLabel", juce::String());
    m_firstLineLabel->setFont (fontOf (VTFonts::SofiaProMedium, bodyHeight));
    m_firstLineLabel->setJustificationType (juce::Justification::centredLeft);
    m_firstLineLabel->setMinimumHorizontalScale (1.0f);
    m_firstLineLabel->setBorderSize ({});

    m_description = std::make_unique<juce::TextEditor>();
    m_description->applyFontToAllText (fontOf (VTFonts::SofiaProMedium, bodyHeight));
    m_description->setMultiLine (true, true);
    m_description->setReadOnly (true);
    m_description->setIndents (0, 0);
    m_description->setLookAndFeel (&textAreaLaf);

    m_sideImage = std::make_unique<SideImageComponent>();

    for (auto* child : std::initializer_list<juce::Component*> { m_titleLabel.get(), m_subtitleLabel.get(),
                                                                 m_firstLineLabel.get(), m_description.get(), m_sideImage.get() })
        addAndMakeVisible (child);
    updateColours();
}

VTReadMoreDialogContent::~VTReadMoreDialogContent()
{
    m_description->setLookAndFeel (nullptr);
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void VTReadMoreDialogContent::setSoundPack (const std::shared_ptr<VTSoundPack>& pack)
{
    m_pack = pack;
    const auto name = pack != nullptr ? pack->name : juce::String();
    const auto subtitle = pack != nullptr ? pack->subtitle : juce::String();
    const auto description = pack != nullptr ? pack->description : juce::String();

    // Kept apart from the label, whose text resized() may replace with a wrapped one; wrapping has
    // to start from the unbroken name at each new size.
    m_title = name;
    m_titleLabel->setText (name, juce::dontSendNotification);
    m_subtitleLabel->setText (subtitle, juce::dontSendNotification);

    if (m_subtitleLabel->getText().isNotEmpty())
    {
        m_firstLineLabel->setText ({}, juce::dontSendNotification);
        m_firstLineLabel->setVisible (false);
        m_description->setText (description, false);
    }
    else
    {
        // The first line stands in for the missing subtitle. Its label is shown even when the
        // description is empty, since resized() chooses the layout by that label's visibility.
        const auto [firstLine, rest] = splitFirstLine (description);
        m_firstLineLabel->setText (firstLine, juce::dontSendNotification);
        m_firstLineLabel->setVisible (true);
        m_description->setText (rest, false);
    }

    juce::Image square;
    juce::Image header;
    if (pack != nullptr)
    {
        header = pack->getHeaderBackground();
        auto thumbnail = pack->getThumbnail();
        thumbnail->load (false);
        square = thumbnail->getImage();
    }
    m_sideImage->setImage (header.isValid()
                               ? BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail (header, 0, true)
                               : BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail (square, 0, false));
    m_thumbnail = square;
    // A new pack does not change the size, so the layout is run by hand: the number of title lines
    // and the visibility of the first-line label may have changed.
    resized();
    repaint();
}

void VTReadMoreDialogContent::setUIScale (float scale)
{
    m_uiScale = scale;
    m_sideImage->setUIScale (scale);
    m_titleLabel->setFont (fontOf (VTFonts::SofiaProSemiBold, titleHeight * scale));
    m_subtitleLabel->setFont (fontOf (VTFonts::SofiaProSemiBold, subtitleHeight * scale));
    m_firstLineLabel->setFont (fontOf (VTFonts::SofiaProMedium, bodyHeight * scale));
    m_description->applyFontToAllText (fontOf (VTFonts::SofiaProMedium, bodyHeight * scale));
    resized();
}

void VTReadMoreDialogContent::updateColours()
{
    const auto& colours = theme();
    for (auto* label : { m_titleLabel.get(), m_subtitleLabel.get(), m_firstLineLabel.get() })
        label->setColour (juce::Label::textColourId, colours.getModalWindowTitleFontColour());
    m_description->setColour (juce::TextEditor::backgroundColourId, colours.getModalWindowBackgroundColour());
    m_description->applyColourToAllText (colours.getReadMoreDescriptionTextFontColour(), true);
}

void VTReadMoreDialogContent::appColourThemeChanged()
{
    updateColours();
    repaint();
}

void VTReadMoreDialogContent::paint (juce::Graphics& g)
{
    g.setColour (theme().getModalWindowBackgroundColour());
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 7.0f * m_uiScale);

    if (m_thumbnail.isValid() && !m_thumbnailArea.isEmpty())
    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path circle;
        circle.addEllipse (m_thumbnailArea.toFloat());
        g.reduceClipRegion (circle);
        g.drawImage (m_thumbnail, m_thumbnailArea.toFloat(), juce::RectanglePlacement::stretchToFit);
    }
}

void VTReadMoreDialogContent::resized()
{
    const auto W = getWidth(), H = getHeight();
    if (W <= 0 || H <= 0)
        return;

    const auto s = m_uiScale;
    // At scale 1 and 600 wide, x = 130 + 30 = 160 and the text column C = 600 - 60 - 130 = 410.
    // The title then starts at x = 160 + 33 + 17 = 210 and y = 30 - 9 = 21, and is 360 wide and 39
    // + 12 = 51 high.
    const auto m = (int)(30.0f * s), strip = (int)(130.0f * s), g = (int)(17.0f * s), a = (int)(33.0f * s);
    const auto x = strip + m;
    const auto C = W - 2 * m - strip;

    m_sideImage->setBounds (0, 0, strip, H);
    m_thumbnailArea = { x, m, a, a };

    // The dialog is there to show the whole text: a name too long for one line is wrapped between its words onto as
    // many lines as it needs, up to titleLines (a longer one is cut on those lines), and what follows moves down by
    // the lines added. The label is given the lines with their breaks, which it draws as they are.
    const auto& font = m_titleLabel->getFont();
    const auto lineH = (int)font.getHeight();
    const juce::Rectangle<int> titleBounds (x + a + g, m - (int)(9.0f * s), C - a - g, lineH + (int)(12.0f * s));
    const auto textWidth = m_titleLabel->getBorderSize().subtractedFrom (titleBounds).getWidth();
    auto wrapped = wrappedLines (VTStringUtils::oneLine (m_title), font, (float)textWidth);
    // At scale 1 a name of two lines makes the label 51 + 39 = 90 high. One that needs five counts
    // as three, giving 51 + 78 = 129, and is handed over unbroken, so that the label itself fits
    // it into that height.
    const auto lines = juce::jlimit (1, titleLines, wrapped.size());
    m_titleLabel->setText (wrapped.size() > 1 && wrapped.size() <= titleLines ? wrapped.joinIntoString ("\n") : m_title,
                           juce::dontSendNotification);
    const auto added = (lines - 1) * lineH;
    m_titleLabel->setBounds (titleBounds.withHeight (titleBounds.getHeight() + added));
    const auto titleH = m_titleLabel->getHeight();

    const auto subtitleH = (int)m_subtitleLabel->getFont().getHeight();
    m_subtitleLabel->setBounds (x, 2 * m + a + added, C, subtitleH);

    int top = m_subtitleLabel->getBottom();
    int used = subtitleH;
    if (m_firstLineLabel->isVisible())
    {
        const auto firstH = (int)m_firstLineLabel->getFont().getHeight() + (int)(4.0f * s);
        m_firstLineLabel->setBounds (x, top, C, firstH);
        top = m_firstLineLabel->getBottom() + g;
        used = firstH;
    }
    else
    {
        top += (int)(6.0f * s);
    }

    // With a subtitle and a one-line title, at scale 1 and 390 high, the box starts at 118 and is
    // 15 + 390 - 90 - 51 - 19 = 245 high, so it ends at 363. A second title line moves the start
    // to 157 and cuts the height to 206, and the end stays at 363.
    m_description->setBounds (x, top, C, juce::jmax (0, m / 2 + H - 3 * m - titleH - used));
}

//==============================================================================
VTReadMoreDialog::VTReadMoreDialog (const std::shared_ptr<VTSoundPack>& pack)
    : IVTDialog ("Read more", std::make_unique<VTModalWindowLookAndFeel>())
{
    setSize (600, 390);
    m_content = std::make_unique<VTReadMoreDialogContent>();
    // Sized before the pack is set, because resized() returns early without a size and the title
    // would not be wrapped yet.
    m_content->setSize (getWidth(), getHeight());
    m_content->setSoundPack (pack);
    installContent (*m_content);
}

VTReadMoreDialog::~VTReadMoreDialog()
{
    releaseContent (*m_content);
    m_content.reset();
}

void VTReadMoreDialog::show()
{
    applyAnimations (getWidth(), getHeight());
    setDarkTopMaskMainWindowVisible (true);
    setVisible (true);
    if (isShowing())
        toFront (true);
}

void VTReadMoreDialog::applyUISizeFactor (float factor)
{
    // The content gets the factor first, so that a resize passed on by setSize() is laid out with
    // the new scale. Sizes are cut to whole pixels: a factor of 1.25 gives 750 x 487.
    m_content->setUIScale (factor);
    setSize ((int)(600.0f * factor), (int)(390.0f * factor));
}
