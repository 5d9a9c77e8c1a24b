// Gallery page of the preview player bar while a sound with a long name plays, as wide as the main window's tabbed
// panel at its default size (854: 1050 beside the side panel of 196) and at the narrowest it allows (532: 600
// beside the narrow side panel of 68).
#include "GalleryPages.h"
#include "TextFit.h"

#include "core/FoldersManager.h"
#include "model/VTThumbnail.h"
#include "ui/mainwindow/VTPlayerTrackBar.h"
#include "ui/mainwindow/VTSoundLibraryPlayerBar.h"

namespace
{
using gallery::Sheet;

std::unique_ptr<VTSoundLibraryPlayerBar> playingBar (const juce::String& name)
{
    auto bar = std::make_unique<VTSoundLibraryPlayerBar> (nullptr, 35.0);
    auto& track = bar->getTrackBar();
    auto thumbnail = std::make_shared<VTThumbnail>();
    juce::Image picture (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (picture);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3A6EA5), 0, 0, juce::Colour (0xFFE07A5F), 100, 100, false));
    g.fillAll();
    thumbnail->setImage (picture);
    thumbnail->setLoaded (true);
    track.goToPlay (name, thumbnail, {});
    track.played (nullptr);
    track.setProgress (65.0, 200.0, 1.0);
    // A long name is shortened to the room the bar leaves it.
    gallery::mayShorten (track.getFileNameLabel());
    return bar;
}

std::unique_ptr<juce::Component> playerBarPage()
{
    gallery::atExit ([] { FoldersManager::deleteInstance(); });
    auto sheet = std::make_unique<Sheet> (900);
    sheet->heading ("Player bar, playing");
    for (const auto width : { 854, 532 })
    {
        sheet->add (playingBar ("dark.percussion.groove.93bpm.wav"), "long name, " + juce::String (width) + " wide", width, 55);
        sheet->add (playingBar ("kick.wav"), "short name, " + juce::String (width) + " wide", width, 55);
    }
    return sheet;
}

const gallery::PageRegistration playerBar ("player-bar", playerBarPage);
} // namespace
