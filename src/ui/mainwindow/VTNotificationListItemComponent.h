#pragma once

#include "app/VTUIModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

class VTNotificationsListItem;

/** One row of the notifications list: a square picture, a title with a marker dot, the date and time, a few
    lines of text and the action buttons. Rows near the bottom edge of the list fade into the background. */
class VTNotificationListItemComponent : public juce::Component,
                                        public juce::Button::Listener,
                                        public UIModel::VTUIModelDefaultListener
{
public:
    explicit VTNotificationListItemComponent (VTNotificationsListItem* item);
    ~VTNotificationListItemComponent() override;

    virtual void setDateTime (const juce::Time& time);
    virtual int getContentHeight() const { return 0; }
    virtual void updateColours();
    virtual void positionButtons (juce::Rectangle<int> area);
    void buttonClicked (juce::Button*) override { }
    void appColourThemeChanged() override;

    /** Sets the title ("Title" when empty) and the text. */
    void update (const juce::String& title, const juce::String& content);
    /** Appends an action button (the caller keeps it), drawn by the row's look. */
    void addButton (juce::TextButton* button);

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label& getTitleLabel() const { return *m_titleLabel; }
    juce::Label& getDateTimeLabel() const { return *m_dateTimeLabel; }
    juce::Label& getContentLabel() const { return *m_contentLabel; }
    juce::Rectangle<int> getIconBounds() const { return m_iconBounds; }
    const std::vector<juce::TextButton*>& getButtons() const { return m_buttons; }

    /** The fade over the bottom 75 pixels of the list (in the component's coordinates) from the colour to the
        colour at 3 % alpha, or nothing when the component does not reach into it. */
    static std::optional<juce::ColourGradient> getColourGradient (const juce::Component& component, juce::Colour colour);

    /** Makes the rows' icon on a thread of its own (the main window starts it as it is made, before its
        notifications list makes rows); a row made meanwhile waits for it rather than making it twice. */
    static void makeIconInBackground();
    /** Waits for the icon started by makeIconInBackground, if any. */
    static void waitForIcon();
    /** The thread that made the icon last. */
    static std::thread::id iconMadeOn();

    static constexpr int iconSize = 27, fadeHeight = 75;
    static constexpr juce::uint32 lineColour = 0xFF373B3C;

protected:
    std::vector<juce::TextButton*> m_buttons;

private:
    std::unique_ptr<juce::LookAndFeel> m_lookAndFeel;
    std::unique_ptr<juce::Label> m_titleLabel, m_dateTimeLabel, m_contentLabel;
    juce::Rectangle<int> m_iconBounds;
    juce::Image m_icon;
    VTNotificationsListItem* m_item;

    JUCE_DECLARE_NON_COPYABLE (VTNotificationListItemComponent)
};

/** The demonstration row: "View" and "Download", which do nothing (the system has no notification source). */
class VTDummyNotificationListItemComponent : public VTNotificationListItemComponent
{
public:
    explicit VTDummyNotificationListItemComponent (VTNotificationsListItem* item);
    ~VTDummyNotificationListItemComponent() override;

    void buttonClicked (juce::Button*) override { }

    static const juce::String dummyTitle, dummyContent;

private:
    std::unique_ptr<juce::TextButton> m_viewButton, m_downloadButton;

    JUCE_DECLARE_NON_COPYABLE (VTDummyNotificationListItemComponent)
};
