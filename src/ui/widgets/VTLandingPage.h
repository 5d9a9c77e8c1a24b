#pragma once

#include "ui/widgets/VTIconWithTextButton.h"
#include "ui/widgets/VTModalWindowsTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <thread>

class VTLaunchWindowSidePanel;

/** A full-size page over a tab of the main window: a dark page with a large picture on the right, the white
    logo at the top left, an invisible top strip (the tabbed panel listens to its mouse) and a listener list.

    The picture is an embedded PNG. Only its declared size is read when the page is made; the first paint has it
    decoded on a thread of its own (decoding takes a large share of a frame budget many times over), and only the
    part drawn is kept, at the size it is drawn; the page shows its dark colour until that copy arrives. When the
    page's size or scale changes, the copy is stretched until the size has stood still for a moment and then made
    again, so that a window being resized does not decode the picture at every step. A hidden page lets that
    copy go. */
class VTLandingPage : public juce::Component, private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void closeButtonClicked() = 0;
    };

    /** The part of the picture shown and where it goes, for a page of the size. */
    struct Crop
    {
        juce::Rectangle<int> source;
        juce::Rectangle<float> destination;
        /** Half the dark strip left of a picture narrower than the page. */
        int margin = 0;
    };
    static Crop computeCrop (float width, float height, int imageWidth, int imageHeight, float cropThreshold);

    VTLandingPage();
    ~VTLandingPage() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    juce::Component* getTopBar() const { return topBar.get(); }

    /** The width and height the picture declares (0 × 0 without a picture). */
    juce::Rectangle<int> getPictureBounds() const { return { pictureWidth, pictureHeight }; }
    /** The copy of the picture kept for painting: the part drawn, at the size drawn in physical pixels; null
        until the copy the first paint asked for has arrived, and while the page is hidden. */
    const juce::Image& getDrawnPicture() const { return drawn; }
    /** Whether a copy of the picture is being made on the decoding thread. */
    bool isDecoding() const { return decoder.joinable(); }

    void visibilityChanged() override;

protected:
    /** Sets the embedded PNG (data that lives as long as the program) shown on the right. */
    void setPicture (const void* data, int size);
    /** Paints the dark page, the picture's crop and the logo. */
    void paintPage (juce::Graphics& g, float cropThreshold, int logoInset);
    /** Places the top strip; the left offset of the other children (0 while the picture covers the page). */
    int layOutPage();

    juce::ListenerList<Listener> listeners;

private:
    std::unique_ptr<juce::Component> topBar;
    std::unique_ptr<juce::Drawable> logo;

    const void* pictureData = nullptr;
    int pictureBytes = 0, pictureWidth = 0, pictureHeight = 0;
    juce::Image drawn;
    // What `drawn` was made for: the crop of the picture and the size in physical pixels.
    juce::Rectangle<int> drawnSource;
    int drawnWidth = 0, drawnHeight = 0;
    // The crop and size last asked for while the copy was out of date; the timer runs from when they changed.
    juce::Rectangle<int> wantedSource;
    int wantedWidth = 0, wantedHeight = 0;
    // The size stood still since it last changed: the next paint makes the copy for it.
    bool remakeDue = false;

    // The thread making a copy (joinable while one runs or its result has not been taken); what it makes is
    // handed over on the message thread.
    std::thread decoder;
    // Counts the copies asked for: a result that arrives for an earlier request than the last is still taken
    // (it is the best there is), one for a page that was hidden since is dropped.
    int decodeRequest = 0, hiddenAtRequest = -1;

    void timerCallback() override;
    void startDecoding (juce::Rectangle<int> source, int width, int height);
    void decodingFinished (juce::Image copy, juce::Rectangle<int> source, int width, int height, int request);
};

/** The plugins tab's page: "Update Velkora", "Check for updates" and "View Changelog". */
class VTPluginsLandingPage : public VTLandingPage, public juce::Button::Listener
{
public:
    /** The change-log page of the maker's website. */
    static const juce::String changelogUrl;

    VTPluginsLandingPage();
    ~VTPluginsLandingPage() override;

    juce::Button& getInstallButton() const { return *installButton; }
    juce::Button& getChangeLogButton() const { return *changeLogButton; }
    juce::Label& getHeadlineLabel() const { return *headlineLabel; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    std::unique_ptr<juce::Label> headlineLabel;
    std::unique_ptr<VTModalWindowsTextButton> installButton;
    std::unique_ptr<VTIconWithTextButton> changeLogButton;
};

/** The sound library's welcome page: "Sounds unlocked" and "Start Browsing", which tells the listeners. */
class VTSoundLibraryLandingPage : public VTLandingPage, public juce::Button::Listener
{
public:
    explicit VTSoundLibraryLandingPage (VTLaunchWindowSidePanel* sidePanel);
    ~VTSoundLibraryLandingPage() override;

    juce::Button& getStartBrowsingButton() const { return *startBrowsingButton; }
    juce::Label& getHeadline1Label() const { return *headline1Label; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    VTLaunchWindowSidePanel* sidePanel;
    std::unique_ptr<juce::Label> headline1Label, headline2Label, descriptionLabel;
    std::unique_ptr<VTModalWindowsTextButton> startBrowsingButton;
};
