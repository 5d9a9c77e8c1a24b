// The widget gallery: every page in the day and the night theme, written as PNG files
// (vt_gallery --out DIR) or shown in a window (vt_gallery); vt_gallery --check-texts reports every text of the
// pages that does not show whole or does not stand clear of the texts, icons and edges around it.
#include "GalleryPages.h"
#include "TextFit.h"
#include "TextInk.h"

#include "app/VTUIModel.h"
#include "ui/lookandfeel/AppLookAndFeel.h"
#include "ui/lookandfeel/VTFonts.h"

#include <algorithm>
#include <iostream>
#include <vector>

namespace
{
const std::pair<int, const char*> themes[] = { { UIModel::VTAppColourTheme::DefaultDay, "day" },
                                               { UIModel::VTAppColourTheme::Night, "night" } };

int writePages (const juce::File& folder)
{
    if (! folder.createDirectory())
    {
        std::cerr << "Cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    int failures = 0;
    for (const auto& [theme, themeName] : themes)
    {
        UIModel::VTUIModel::getInstance()->setAppColourTheme (theme);
        for (const auto& page : gallery::pages())
        {
            auto component = page.build();
            const auto image = component->createComponentSnapshot (component->getLocalBounds(), true, 1.0f);
            const auto file = folder.getChildFile (page.name + "-" + themeName + ".png");
            file.deleteFile();
            juce::FileOutputStream stream (file);
            juce::PNGImageFormat png;
            if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
            {
                std::cerr << "Cannot write " << file.getFullPathName() << "\n";
                ++failures;
                continue;
            }
            std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";

            // Every page paints its background in the theme: a see-through corner shows as a white frame.
            if (image.getPixelAt (0, 0).getAlpha() != 0xFF
                || image.getPixelAt (image.getWidth() - 1, image.getHeight() - 1).getAlpha() != 0xFF)
            {
                std::cerr << page.name << " (" << themeName << ") paints no background\n";
                ++failures;
            }
        }
    }
    return failures == 0 ? 0 : 1;
}

/** A text known not to show whole or not to stand clear, with the reason; the check fails when it does again, so
    that the entry goes. */
struct KnownCut
{
    const char* page;
    const char* component; ///< the report's path, without its bounds
    const char* text;
    const char* why;
};

// Found by the check of painted texts and left as they are, with the reason.
// The page of glyph-and-text buttons shows every layout in every state, a background in each; the application draws a
// background only on buttons that show their glyph alone, so no window shows these.
const std::vector<KnownCut> knownCuts {
    { "icon-buttons", "TEXT_BELOW", "[icon E9CD]",
      "unused combination: the look's background is drawn 1.5 px inside the button, the glyph at its top" },
    { "icon-buttons", "TEXT_BELOW", "Loops",
      "unused combination: the look's background is drawn 1.5 px inside the button, the text at its bottom" },
    { "icon-buttons", "TEXT_AFTER_ICON", "[icon E9CD]",
      "unused combination: the look's background is drawn 1.5 px inside the button, the glyph at x 0" },
    { "icon-buttons", "TEXT_RIGHT", "[icon E9CD]",
      "unused combination: the look's rounded background starts 1.5 px inside the button, the glyph at its left" },
};

/** Lays every page out in the day theme and reports each text that does not show whole or stand clear. */
int checkTexts()
{
    UIModel::VTUIModel::getInstance()->setAppColourTheme (UIModel::VTAppColourTheme::DefaultDay);
    int failures = 0;
    std::vector<const KnownCut*> seen;
    for (const auto& page : gallery::pages())
    {
        auto component = page.build();
        auto cuts = gallery::findCutTexts (*component);
        for (auto& collision : gallery::findTextCollisions (*component))
            cuts.push_back (std::move (collision));
        for (const auto& cut : cuts)
        {
            const auto path = cut.component.upToFirstOccurrenceOf (" at ", false, false);
            const auto known = std::find_if (knownCuts.begin(), knownCuts.end(), [&] (const KnownCut& k) {
                return page.name == juce::String (k.page) && path == k.component && cut.text == k.text;
            });
            if (known != knownCuts.end())
            {
                seen.push_back (&*known);
                continue;
            }
            std::cerr << page.name << ": " << cut.component << " \"" << cut.text << "\": " << cut.why << "\n";
            ++failures;
        }
    }
    for (const auto& known : knownCuts)
        if (std::find (seen.begin(), seen.end(), &known) == seen.end())
        {
            std::cerr << known.page << ": " << known.component << " \"" << known.text
                      << "\" shows whole now: remove it from the known cuts\n";
            ++failures;
        }
    std::cout << (failures == 0 ? "Every text shows whole and stands clear.\n" : "") << std::flush;
    return failures == 0 ? 0 : 1;
}

/** The pages in tabs, with a switch between day and night that builds them again. */
class GalleryWindow : public juce::DocumentWindow
{
public:
    GalleryWindow() : juce::DocumentWindow ("Widget gallery", juce::Colours::darkgrey, juce::DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (true);
        m_night.setButtonText ("Night");
        m_night.onClick = [this] {
            UIModel::VTUIModel::getInstance()->setAppColourTheme (m_night.getToggleState() ? UIModel::VTAppColourTheme::Night
                                                                                           : UIModel::VTAppColourTheme::DefaultDay);
            buildTabs();
        };
        m_content.addAndMakeVisible (m_tabs);
        m_content.addAndMakeVisible (m_night);
        buildTabs();
        setContentNonOwned (&m_content, false);
        setResizable (true, false);
        centreWithSize (1060, 800);
        setVisible (true);
    }

    ~GalleryWindow() override { m_tabs.clearTabs(); }

    void closeButtonPressed() override { juce::MessageManager::getInstance()->stopDispatchLoop(); }

    void resized() override
    {
        juce::DocumentWindow::resized();
        m_night.setBounds (m_content.getWidth() - 90, 4, 80, 24);
        m_tabs.setBounds (m_content.getLocalBounds());
    }

private:
    void buildTabs()
    {
        const auto current = juce::jmax (0, m_tabs.getCurrentTabIndex());
        m_tabs.clearTabs();
        for (const auto& page : gallery::pages())
        {
            auto* viewport = new juce::Viewport();
            viewport->setViewedComponent (page.build().release(), true);
            m_tabs.addTab (page.name, juce::Colours::darkgrey, viewport, true);
        }
        m_tabs.setCurrentTabIndex (current);
    }

    juce::Component m_content;
    juce::TabbedComponent m_tabs { juce::TabbedButtonBar::TabsAtTop };
    juce::ToggleButton m_night;
};
} // namespace

int main (int argc, char* argv[])
{
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        AppLookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

        if (argc == 3 && juce::String (argv[1]) == "--out")
        {
            result = writePages (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        }
        else if (argc == 2 && juce::String (argv[1]) == "--check-texts")
        {
            result = checkTexts();
        }
        else
        {
            gallery::keepDisplayErrorsQuiet();
            GalleryWindow window;
            juce::MessageManager::getInstance()->runDispatchLoop();
        }

        gallery::runExitCleanups();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        UIModel::VTUIModel::deleteInstance();
        VTFonts::deleteInstance();
    }
    return result;
}
