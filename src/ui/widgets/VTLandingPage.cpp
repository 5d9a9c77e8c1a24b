/*
 * Draws pages built around a large embedded picture, which is cropped to the page and decoded off
 * the message thread. Each paint works out the crop and its size in physical pixels, draws the
 * copy it has and, when that is absent or out of date, arranges for a new one. The decoding thread
 * works on values captured by its lambda and posts its result to the message thread, which stores
 * it and repaints. The concrete pages choose the picture, then place their controls from the
 * margin the crop leaves.
 */
#include "ui/widgets/VTLandingPage.h"

#include "app/VTAppColours.h"
#include "core/UrlOpener.h"
#include "core/VTXml.h"
#include "model/PictureReader.h"
#include "server/ApplicationUpdater.h"
#include "ui/lookandfeel/VTFonts.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
constexpr auto chevronRight = (VTIcomoonIcons::ICON)0xE98B;
const juce::Colour pageColour (0xFF232426);

class LandingPageTopBar : public juce::Component
{
public:
    // Blending a fully transparent colour changes no pixels, so the page beneath shows through.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::transparentBlack); }
};

std::unique_ptr<juce::Label> createLabel (const juce::String& name, const juce::String& text, float height,
                                          const juce::Font& font)
{
    auto label = std::make_unique<juce::Label> (name, text);
    label->setFont (font.withHeight (height));
    label->setJustificationType (juce::Justification::left);
    // A scale of 1 forbids squeezing the text horizontally, so a headline's box must be wide
    // enough; widthToFit() sees to that.
    label->setMinimumHorizontalScale (1.0f);
    return label;
}

/** The width, or more when the headline's text needs it (the table's fonts run wider than the headlines were
    measured in). */
int widthToFit (const juce::Label& label, int width)
{
    const auto border = label.getBorderSize().getLeftAndRight();
    // For example, text 330.4 wide in a label with 10 pixels of border needs 331 + 10 + 2 = 343,
    // which replaces a requested width of 320.
    return juce::jmax (width, (int)std::ceil (label.getFont().getStringWidthFloat (label.getText())) + border + 2);
}

juce::Font tableFont (VTFonts::Names name)
{
    return VTFonts::getInstance()->getFont (name);
}
} // namespace

//==============================================================================
VTLandingPage::Crop VTLandingPage::computeCrop (float w, float h, int iw, int ih, float A)
{
    Crop crop;
    // Rules out division by zero below; the empty source tells paintPage() to draw no picture, and
    // the margin stays 0.
    if (w <= 0.0f || h <= 0.0f || iw <= 0 || ih <= 0)
        return crop;

    const auto a = w / h, ai = (float)iw / (float)ih;
    // The page is proportionally wider than the picture, so the whole picture is shown at full
    // height against the right edge.
    if (a > ai)
    {
        const auto d = juce::jmin (w, ai * h);
        crop.source = { 0, 0, iw, ih };
        crop.destination = { w - d, 0.0f, d, h };
        // For a 1000 × 500 page and an 800 × 800 picture, d is 500, the picture starts at x = 500
        // and the margin is 250, half of the free strip.
        crop.margin = (int)((w - juce::jmin (w, (ai / a) * w)) / 2.0f);
        return crop;
    }

    crop.destination = { 0.0f, 0.0f, w, h };
    if (a >= A)
    {
        // The picture fills the page and loses its left side. With a 1600 × 800 picture, a 750 ×
        // 500 page and A = 1.25, c is 1.5 / 2 × 1600 = 1200, so the source starts at x = 400.
        const auto c = juce::jmin (iw, (int)(a / ai * (float)iw));
        crop.source = { iw - c, 0, c, ih };
    }
    else
    {
        // Below the threshold the left edge stays where it was at ratio A, and further narrowing
        // cuts the right side instead. With the same picture and A = 1.25, a 500 × 500 page has c
        // = 1000 and x0 = 600, and shows 800 source pixels from there.
        const auto c = juce::jmin (iw, (int)(A / ai * (float)iw));
        const auto x0 = iw - c;
        crop.source = { x0, 0, juce::jmin (c, (int)(a / ai * (float)iw)), ih };
    }
    return crop;
}

VTLandingPage::VTLandingPage()
{
    topBar = std::make_unique<LandingPageTopBar>();
    addAndMakeVisible (*topBar);

    if (auto xml
        = VTXml::parse (juce::String::fromUTF8 (BinaryData::VantrelleLogoWide_svg, BinaryData::VantrelleLogoWide_svgSize)))
    {
        // The fill must change before the drawable is built from the XML. Only path elements
        // directly under the root are visited; one nested in a group would keep its fill.
        for (auto* path : xml->getChildWithTagNameIterator ("path"))
            path->setAttribute ("fill", "#FFFFFF");
        logo = juce::Drawable::createFromSVG (*xml);
    }
}

VTLandingPage::~VTLandingPage()
{
    // A copy being made ends first (its hand-over finds the page gone).
    if (decoder.joinable())
        decoder.join();
    listeners.clear();
    logo.reset();
    topBar.reset();
}

void VTLandingPage::addListener (Listener* listener)
{
    listeners.add (listener);
}

void VTLandingPage::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void VTLandingPage::setPicture (const void* data, int size)
{
    pictureData = data;
    pictureBytes = juce::jmax (0, size);
    // If the size cannot be read it stays 0 × 0, which gives an empty crop, so no decoding is
    // started for such data.
    pictureWidth = pictureHeight = 0;
    if (pictureData == nullptr
        || !PictureReader::readDeclaredSize (pictureData, (size_t)pictureBytes, pictureWidth, pictureHeight))
        pictureWidth = pictureHeight = 0;
    // Without a valid copy, the next paint with a visible crop asks for one without waiting for
    // the timer.
    drawn = {};
}

void VTLandingPage::visibilityChanged()
{
    if (!isVisible())
    {
        drawn = {};
        stopTimer();
        // Marks requests up to this number as stale. If request 3 is running when the page is
        // hidden, its result is dropped, while request 4, made after the page is shown again, is
        // accepted.
        hiddenAtRequest = decodeRequest;
    }
}

void VTLandingPage::startDecoding (juce::Rectangle<int> source, int width, int height)
{
    const int request = ++decodeRequest;
    // Assigning to a joinable std::thread would terminate the program, so the caller must check
    // that decoder is not joinable first, as paintPage() does.
    decoder = std::thread (
        [page = juce::Component::SafePointer<VTLandingPage> (this), data = pictureData, bytes = pictureBytes, source,
         width, height, request]
        {
            // The whole picture lives only while its drawn part is made.
            juce::Image copy;
            const auto picture = juce::ImageFileFormat::loadFrom (data, (size_t)bytes);
            if (picture.isValid())
            {
                // A software image keeps its pixels in ordinary memory, so this thread can draw
                // into it. Alpha is kept only when the picture has it.
                copy = juce::Image (picture.getFormat() == juce::Image::ARGB ? juce::Image::ARGB : juce::Image::RGB,
                                    width, height, true, juce::SoftwareImageType());
                juce::Graphics g (copy);
                // Crops and scales in one step, so later paints at this size need no further
                // scaling of the full picture.
                g.drawImage (picture, 0, 0, width, height, source.getX(), source.getY(), source.getWidth(),
                             source.getHeight());
            }
            // The page's fields and repaint() belong to the message thread, so the result is
            // handed over there; the pointer is null if the page was deleted meanwhile.
            juce::MessageManager::callAsync (
                [page, copy, source, width, height, request]
                {
                    if (page != nullptr)
                        page->decodingFinished (copy, source, width, height, request);
                });
        });
}

void VTLandingPage::decodingFinished (juce::Image copy, juce::Rectangle<int> source, int width, int height, int request)
{
    // Joining also makes decoder non-joinable, which ends isDecoding() and lets paintPage() start
    // another copy.
    if (decoder.joinable())
        decoder.join(); // it has posted this as its last step
    if (hiddenAtRequest >= request || !isVisible())
    {
        // Hidden since it was asked for: dropped; a page shown again meanwhile asks anew.
        if (isVisible())
            repaint();
        return;
    }
    // The copy is taken even if the page has since changed size. Recording what it was made for
    // lets the next paint see that it is out of date.
    drawn = copy;
    drawnSource = source;
    drawnWidth = width;
    drawnHeight = height;
    repaint();
}

void VTLandingPage::timerCallback()
{
    // One shot per pause; paintPage() starts the timer again if the size changes later.
    stopTimer();
    remakeDue = true;
    repaint();
}

void VTLandingPage::paintPage (juce::Graphics& g, float cropThreshold, int logoInset)
{
    g.fillAll (pageColour);
    const auto crop = computeCrop ((float)getWidth(), (float)getHeight(), pictureWidth, pictureHeight, cropThreshold);
    if (!crop.source.isEmpty())
    {
        const auto d = crop.destination;
        const juce::Rectangle<int> target (juce::roundToInt (d.getX()), juce::roundToInt (d.getY()),
                                           juce::roundToInt (d.getWidth()), juce::roundToInt (d.getHeight()));
        // At a display scale of 2, a 400 × 300 target gets an 800 × 600 copy. Scales below 1 count
        // as 1, so the copy is never smaller than the target.
        const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
        const auto width = juce::roundToInt ((float)target.getWidth() * scale);
        const auto height = juce::roundToInt ((float)target.getHeight() * scale);

        const bool outOfDate = drawnSource != crop.source || drawnWidth != width || drawnHeight != height;

        // While the size changes, the copy made for an earlier size is stretched; it is made anew once the size
        // has stood still for a moment (decoding the picture takes tens of milliseconds).
        if (drawn.isValid() && outOfDate && !remakeDue
            && (wantedSource != crop.source || wantedWidth != width || wantedHeight != height || !isTimerRunning()))
        {
            // Remembers the size being waited for: another change restarts the 250 ms, while a
            // repaint at the same size leaves the running timer alone.
            wantedSource = crop.source;
            wantedWidth = width;
            wantedHeight = height;
            startTimer (250);
        }

        // The copy is made off the message thread; until it arrives the page shows its colour (or stretches the
        // copy made for an earlier size). One copy is made at a time: the paint after it arrives asks again when
        // the size moved on meanwhile.
        if (width > 0 && height > 0 && (!drawn.isValid() || (outOfDate && remakeDue)) && !decoder.joinable())
        {
            // This request is for the current size, so a pending timer or flag would only lead to
            // a needless repaint or an early remake.
            stopTimer();
            remakeDue = false;
            startDecoding (crop.source, width, height);
        }
        if (drawn.isValid())
            g.drawImage (drawn, target.getX(), target.getY(), target.getWidth(), target.getHeight(), 0, 0, drawn.getWidth(),
                         drawn.getHeight());
    }
    // Adding the margin moves the logo along with the controls, which resized() offsets by the
    // same amount.
    if (logo != nullptr)
        logo->drawWithin (g, juce::Rectangle<float> ((float)(crop.margin + logoInset), 50.0f, 146.0f, 42.0f),
                          juce::RectanglePlacement::centred, 1.0f);
}

int VTLandingPage::layOutPage()
{
    topBar->setBounds (0, 0, getWidth(), juce::jmin (getHeight(), 50));
    // The margin does not depend on the crop threshold, so 1.0 gives the same result as the value
    // the page paints with.
    return computeCrop ((float)getWidth(), (float)getHeight(), pictureWidth, pictureHeight, 1.0f).margin;
}

//==============================================================================
const juce::String VTPluginsLandingPage::changelogUrl ("https://www.velkora.example/changelog");

VTPluginsLandingPage::VTPluginsLandingPage()
{
    setPicture (BinaryData::LandingPlugins_png, BinaryData::LandingPlugins_pngSize);

    headlineLabel = createLabel ("m_headline1Label", "Update Velkora", 51.0f, tableFont (VTFonts::SofiaProSemiBold));
    headlineLabel->setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (*headlineLabel);

    installButton = std::make_unique<VTModalWindowsTextButton> ("m_installButton", "Check for updates");
    installButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF5B22E6));
    installButton->setCornerSize (18.0f);
    installButton->addListener (this);
    addAndMakeVisible (*installButton);

    changeLogButton = std::make_unique<VTIconWithTextButton> ("m_changeLogButton", chevronRight, 20.0f, "View Changelog",
                                                              VTIconWithTextLookAndFeel::TEXT_LEFT);
    changeLogButton->getIconWithTextLookAndFeel().m_font = tableFont (VTFonts::SofiaProMedium).withHeight (18.0f);
    // Assigning the look's font does not notify the button, so it is told to redraw.
    changeLogButton->repaint();
    changeLogButton->setColour (juce::TextButton::textColourOnId, VTAppColours::DefaultHighlightColour);
    changeLogButton->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    changeLogButton->addListener (this);
    addAndMakeVisible (*changeLogButton);
}

VTPluginsLandingPage::~VTPluginsLandingPage()
{
    // The buttons still exist here; as members they are destroyed only after this body has run.
    installButton->removeListener (this);
    changeLogButton->removeListener (this);
}

void VTPluginsLandingPage::paint (juce::Graphics& g)
{
    // The inset of 55 equals the buttons' left offset in resized(), so the logo's box starts at
    // the same x.
    paintPage (g, 1.2f, 55);
}

void VTPluginsLandingPage::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto m = layOutPage();
    headlineLabel->setBounds (m + 47, 123, widthToFit (*headlineLabel, 320), 54);
    installButton->setBounds (m + 55, 204, 160, 36);
    // The link's text, a gap and its 20-pixel chevron.
    const auto& look = changeLogButton->getIconWithTextLookAndFeel();
    // The 28 is the 20-pixel chevron plus a gap of 8. Text 120.3 wide gives 121 + 28 = 149, above
    // the minimum of 128 used below.
    const auto linkWidth = (int)std::ceil (look.m_font.getStringWidthFloat (changeLogButton->getButtonText())) + 28;
    changeLogButton->setBounds (m + 55, 256, juce::jmax (128, linkWidth), 20);
}

void VTPluginsLandingPage::buttonClicked (juce::Button* button)
{
    if (button == installButton.get())
        ApplicationUpdater::getInstance()->checkForUpdates();
    else if (button == changeLogButton.get())
        UrlOpener::openUrl (changelogUrl);
}

//==============================================================================
VTSoundLibraryLandingPage::VTSoundLibraryLandingPage (VTLaunchWindowSidePanel* panel) : sidePanel (panel)
{
    setPicture (BinaryData::LandingSoundLibrary_png, BinaryData::LandingSoundLibrary_pngSize);

    const auto semiBold = tableFont (VTFonts::SofiaProSemiBold);
    headline1Label = createLabel ("m_headline1Label", "Sounds", 68.0f, semiBold);
    headline2Label = createLabel ("m_headline2Label", "unlocked", 68.0f, semiBold);
    descriptionLabel = createLabel ("m_descriptionLabel",
                                    "Unlock Velkora, a simple yet powerful instrument plugin, endlessly updated with fresh "
                                    "sounds, themes and ideas.",
                                    15.5f, tableFont (VTFonts::SofiaProMedium));
    headline1Label->setColour (juce::Label::textColourId, juce::Colours::white);
    headline2Label->setColour (juce::Label::textColourId, juce::Colours::white);
    descriptionLabel->setColour (juce::Label::textColourId, juce::Colour (0xFF8F92A1));
    for (auto* label : { headline1Label.get(), headline2Label.get(), descriptionLabel.get() })
        addAndMakeVisible (label);

    startBrowsingButton = std::make_unique<VTModalWindowsTextButton> ("m_startBrowsingButton", "Start Browsing");
    startBrowsingButton->setColour (juce::TextButton::buttonColourId, VTAppColours::DefaultHighlightColour);
    startBrowsingButton->setCornerSize (18.0f);
    startBrowsingButton->addListener (this);
    addAndMakeVisible (*startBrowsingButton);
}

VTSoundLibraryLandingPage::~VTSoundLibraryLandingPage()
{
    startBrowsingButton->removeListener (this);
}

void VTSoundLibraryLandingPage::paint (juce::Graphics& g)
{
    // The inset of 48 matches the left offset that resized() gives the labels and the button.
    paintPage (g, 1.22f, 48);
}

void VTSoundLibraryLandingPage::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto m = layOutPage();
    headline1Label->setBounds (m + 48, 126, widthToFit (*headline1Label, 340), 80);
    // The headline boxes overlap by 19 pixels, since the first ends at 126 + 80 = 206; this brings
    // the two lines of text closer together than their box heights would.
    headline2Label->setBounds (m + 48, 187, widthToFit (*headline2Label, 320), 80);
    descriptionLabel->setBounds (m + 48, 302, 274, 54);
    startBrowsingButton->setBounds (m + 48, 385, 128, 36);
}

void VTSoundLibraryLandingPage::buttonClicked (juce::Button* button)
{
    // The click is reported as closeButtonClicked(); the page does not hide itself, so what
    // happens next is up to the listeners.
    if (button == startBrowsingButton.get())
        listeners.call ([] (VTLandingPage::Listener& l) { l.closeButtonClicked(); });
}
