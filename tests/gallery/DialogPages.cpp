// The in-window dialogs' page: the share, read-more and profile dialogs as they look in place, on packs and a
// creator made here (artwork drawn by code).
#include "GalleryPages.h"

#include "app/VTDialogs.h"
#include "app/VTMaskComponent.h"
#include "core/VTLogger.h"
#include "model/VTMediaLibFile.h"
#include "model/VTSoundPack.h"
#include "model/VTThumbnail.h"
#include "model/VTUser.h"
#include "ui/dialogs/VTReadMoreDialog.h"
#include "ui/dialogs/VTShareCollectionDialog.h"
#include "ui/dialogs/VTUserProfileDialog.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"

namespace
{
using gallery::Sheet;

// Draws the same cover on every call, so the pages need no image file. A juce::Image is a counted
// handle to its pixels, so returning it by value does not copy the picture.
juce::Image artwork()
{
    juce::Image image (juce::Image::ARGB, 300, 300, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3A6EA5), 0, 0, juce::Colour (0xFFE07A5F), 300, 300, false));
    g.fillAll();
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    // Six rings around the centre at 150, 150, with radii 20, 45, 70, 95, 120 and 145. The largest
    // starts at 5 and its 6 pixel stroke reaches out to 2, so it stays inside the image.
    for (int r = 20; r < 150; r += 25)
        g.drawEllipse ((float)(150 - r), (float)(150 - r), 2.0f * (float)r, 2.0f * (float)r, 6.0f);
    return image;
}

std::shared_ptr<VTSoundPack> pack (const juce::String& subtitle, const juce::String& description,
                                   const juce::String& name = "Dusty House Grooves")
{
    auto p = std::make_shared<VTSoundPack>();
    p->name = name;
    p->subtitle = subtitle;
    p->description = description;
    auto thumbnail = p->getThumbnail();
    thumbnail->setImage (artwork());
    thumbnail->setLoaded (true);
    return p;
}

// Takes the dialog over, sets its visible flag and hands the same object back in its concrete
// type, so the call fits inside sheet->add(). A JUCE component starts out invisible.
template <typename Dialog> std::unique_ptr<Dialog> shown (std::unique_ptr<Dialog> dialog)
{
    dialog->setVisible (true);
    return dialog;
}

std::unique_ptr<juce::Component> dialogsPage()
{
    auto sheet = std::make_unique<Sheet> (1300);
    sheet->heading ("In-window dialogs (without the mask)");
    sheet->add (shown (std::make_unique<VTShareCollectionDialog> (pack ({}, {}))), "share collection", 354, 398);
    sheet->add (shown (std::make_unique<VTReadMoreDialog> (pack (
                    {}, "Made for late sessions.\nWarm loops and one-shots, recorded through tape and trimmed to the beat."))),
                "read more: the first line as heading", 600, 390);
    sheet->add (
        shown (std::make_unique<VTReadMoreDialog> (pack (
            "Sixty hand-picked basslines", "Hand-picked sounds from across the library.", "Staff Picks: Shimmering Basslines"))),
        "read more: a long name on the lines it needs", 600, 390);
    auto creator = std::make_shared<VTUser>();
    creator->firstName = "Ilse";
    creator->lastName = "Marten";
    sheet->add (shown (std::make_unique<VTUserProfileDialog> (creator)), "creator profile", 220, 326);
    return sheet;
}

/** The main window's content at a size of the window: the holder of the in-window dialogs, with the tag editor
    opened over a sound as the library's header bar opens it, where its slide-in ends. */
class WindowWithTagEditor : public juce::Component, public VTDialogHolder
{
public:
    WindowWithTagEditor (int width, int height)
    {
        // setSize() calls resized() at once, so the mask already has the window's bounds when the
        // dialog opens below. The members can be used here because they are built before this body
        // runs.
        setSize (width, height);
        addChildComponent (m_mask);
        addChildComponent (m_headerBar);
        m_headerBar.setBounds (0, 0, width, 46);
        // The opening is logged: not in the gallery's output.
        const auto level = VTLogger::currentLogLevel.load();
        VTLogger::currentLogLevel = LogLevel::Error;
        m_headerBar.showTagsPanelDialog ({ &m_sound });
        VTLogger::currentLogLevel = level;
        // Ends each slide-in at once; the true moves the dialog to its final place. Otherwise the
        // cell could be drawn with the dialog part of the way in.
        for (int i = 0; i < getNumDialogs(); ++i)
            juce::Desktop::getInstance().getAnimator().cancelAnimation (getDialog (i), true);
    }

    // The dialogs go first, while the mask, the sound and the header bar still exist: the tag
    // editor was opened on a pointer to m_sound, and members are destroyed only after this body.
    ~WindowWithTagEditor() override { deleteAllDialogs(); }

    VTMaskComponent* getMaskComponent() override { return &m_mask; }
    juce::Component* getMainWindow() override { return this; }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF9AA0B4)); }
    void resized() override { m_mask.setBounds (getLocalBounds()); }

private:
    VTMaskComponent m_mask;
    // Declared before the header bar and so destroyed after it, because the bar was handed this
    // address.
    VTMediaLibFile m_sound;
    VTSoundLibraryHeaderBar m_headerBar { nullptr, nullptr, 46 };
};

std::unique_ptr<juce::Component> windowsPage()
{
    auto sheet = std::make_unique<Sheet> (1050 + 32);
    sheet->heading ("Dialogs in the main window at its default size and at the narrowest it allows");
    for (const auto& [width, height] : { std::pair { 1050, 700 }, std::pair { 600, 660 } })
        sheet->add (std::make_unique<WindowWithTagEditor> (width, height),
                    "tag editor in a window of " + juce::String (width) + " x " + juce::String (height), width, height);
    return sheet;
}

// Built during static initialisation, these hand over a name and a function; the page's components
// are not created here.
const gallery::PageRegistration dialogs ("dialogs", dialogsPage);
const gallery::PageRegistration windows ("dialogs-in-window", windowsPage);
} // namespace
