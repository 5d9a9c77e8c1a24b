#pragma once

// A 1200 x 800 window on the desktop whose content is a real dialog holder, driven by synthetic mouse events
// through its peer, and a plain dialog for the framework's tests.
#include "app/VTDialogs.h"
#include "app/VTUIModel.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/VTDialogHost.h"
#include "ui/lookandfeel/VTModalWindowLookAndFeel.h"

#include <functional>

namespace vt::test
{
/** The holder as the main window's content, on the desktop. */
struct DialogWindow
{
    explicit DialogWindow (int width = 1200, int height = 800)
    {
        top.setBounds (0, 0, width, height);
        top.addAndMakeVisible (host);
        host.setBounds (top.getLocalBounds());
        top.addToDesktop (juce::ComponentPeer::windowHasDropShadow);
        top.setVisible (true);
        runMessageLoopFor (30);
    }

    ~DialogWindow() { top.removeFromDesktop(); }

    void mouse (juce::Point<int> at, juce::ModifierKeys buttons)
    {
        // Components ask the pointer's live position (whether it is over them), so it goes there too.
        juce::Desktop::setMousePosition (top.localPointToGlobal (at));
        top.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), buttons,
                                         juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                         time += 50);
    }

    void press (juce::Point<int> at) { mouse (at, juce::ModifierKeys::leftButtonModifier); }
    void moveTo (juce::Point<int> at) { mouse (at, juce::ModifierKeys::leftButtonModifier); }
    void release (juce::Point<int> at) { mouse (at, {}); }

    void click (juce::Point<int> at)
    {
        mouse (at, {});
        press (at);
        release (at);
        time += 1000; // no double clicks
    }

    /** Press, move in steps, release. */
    void drag (juce::Point<int> from, juce::Point<int> to)
    {
        press (from);
        for (int i = 1; i <= 4; ++i)
            moveTo (from + (to - from) * i / 4);
        release (to);
        time += 1000;
    }

    /** The window as it looks now. */
    juce::Image snapshot() { return top.createComponentSnapshot (top.getLocalBounds(), true, 1.0f); }

    /** Waits (bounded) until no animation runs. */
    static bool waitForAnimations (int timeoutMs = 3000)
    {
        return runMessageLoopUntil ([] { return !juce::Desktop::getInstance().getAnimator().isAnimating(); }, timeoutMs);
    }

    /** The window behind the content: plain white, so that what the content and the mask draw can be read. */
    struct Backdrop : juce::Component
    {
        Backdrop() { setOpaque (true); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
    };

    Backdrop top;
    VTDialogHost host;
    juce::int64 time = juce::Time::currentTimeMillis();
};

/** A dialog with a plain content of its size that holds one child button; it reports its deletion. */
struct PlainDialog : IVTDialog
{
    PlainDialog (int width, int height, std::function<void()> deleted = {}, bool standard = true)
        : IVTDialog ("Plain", std::make_unique<VTModalWindowLookAndFeel>()), onDeleted (std::move (deleted))
    {
        setSize (width, height);
        content.addAndMakeVisible (child);
        child.setBounds (10, 60, 80, 30);
        installContent (content, standard);
    }

    ~PlainDialog() override
    {
        releaseContent (content);
        if (onDeleted)
            onDeleted();
    }

    juce::Button* closeButton()
    {
        for (auto* c : getChildren())
            if (c->getName() == "closeButton")
                return dynamic_cast<juce::Button*> (c);
        return nullptr;
    }

    std::function<void()> onDeleted;
    juce::Component content;
    juce::TextButton child { "child" };
};

/** Adds, turns the mask on and shows, as every opener does. */
inline void open (VTDialogHolder& holder, IVTDialog* dialog)
{
    holder.addDialog (dialog);
    dialog->setDarkTopMaskMainWindowVisible (true);
    dialog->show();
}
} // namespace vt::test

#include "model/VTSoundPack.h"
#include "model/VTThumbnail.h"

namespace vt::test
{
/** A picture of two colours, top and bottom half, for thumbnails. */
inline juce::Image twoColourImage (int width, int height, juce::Colour top, juce::Colour bottom)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (bottom);
    g.setColour (top);
    g.fillRect (0, 0, width, height / 2);
    return image;
}

/** Puts a decoded picture into a thumbnail as the image cache does. */
inline void setLoadedImage (VTThumbnail& thumbnail, const juce::Image& image)
{
    thumbnail.setImage (image);
    thumbnail.setLoaded (true);
}

/** A pack made here, with its texts and, when given, its square and header pictures. */
inline std::shared_ptr<VTSoundPack> makeDialogPack (const juce::String& name, const juce::String& subtitle,
                                                    const juce::String& description, const juce::Image& square = {},
                                                    const juce::Image& header = {})
{
    auto pack = std::make_shared<VTSoundPack>();
    pack->name = name;
    pack->subtitle = subtitle;
    pack->description = description;
    if (square.isValid())
        setLoadedImage (*pack->getThumbnail(), square);
    if (header.isValid())
        setLoadedImage (*pack->getRectangularThumbnail(), header);
    return pack;
}

/** Whether any pixel of the image has that colour (each channel within the tolerance). */
inline bool holdsColour (const juce::Image& image, juce::Colour colour, int tolerance = 0)
{
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int)a - (int)b) <= tolerance; };
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (near (p.getAlpha(), colour.getAlpha()) && near (p.getRed(), colour.getRed())
                && near (p.getGreen(), colour.getGreen()) && near (p.getBlue(), colour.getBlue()))
                return true;
        }
    return false;
}

/** Switches the app theme (0 day, 1 night). */
inline void setTheme (int theme)
{
    UIModel::VTUIModel::getInstance()->setAppColourTheme (theme);
}
} // namespace vt::test
