#pragma once

#include "core/DesktopColourScheme.h"
#include "server/OnlineChecker.h"

#include <juce_gui_extra/juce_gui_extra.h>

/** The application's icon in the desktop's system tray: grey while the service cannot be reached, else
    white on a dark desktop and black on a light one. A click brings the main window (or, with nobody
    signed in, the login window) to the front. Where no tray host runs the icon is made but never shown.
    One per process; message thread. */
class StatusItem : public juce::SystemTrayIconComponent, public juce::DeletedAtShutdown, public OnlineChecker::Listener
{
public:
    ~StatusItem() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void onlineStateChanged (bool online) override;

    /** Sets the offline state and redraws the icon when it changed. */
    void setOffline (bool offline);
    /** Sets the desktop's dark state and redraws the icon when it changed. */
    void setDark (bool dark);

    bool isOffline() const { return m_offline; }
    bool isDark() const { return m_dark; }
    bool isHighlightedNow() const { return m_highlighted; }
    /** Shows the item highlighted (after a click) or not (when the application is suspended). */
    void setItemHighlighted (bool highlighted);

    /** Whether the icon is in the tray (a tray host runs). */
    bool isShownInTray() const { return m_trayAvailable; }

    /** The canvas last made for the tray, and how many times it was made. */
    const juce::Image& getIconCanvas() const { return m_canvas; }
    int getIconUpdates() const { return m_iconUpdates; }

    /** The icon of a state: 64 x 64, one glyph in one colour (grey offline, else white when dark, else black). */
    static juce::Image makeIcon (bool offline, bool dark);
    /** The icon centred on a transparent canvas 1.2 times its size. */
    static juce::Image makeCanvas (const juce::Image& icon);
    /** The glyph colours. */
    static const juce::Colour lightColour, darkColour, offlineColour;

    /** Whether a system-tray host owns the tray selection of the default screen. */
    static bool isTrayHostRunning();

    JUCE_DECLARE_SINGLETON (StatusItem, false)

private:
    StatusItem();
    void updateIcon();

    DesktopColourScheme m_colourScheme;
    bool m_dark = false;
    bool m_offline = false;
    bool m_highlighted = false;
    bool m_trayAvailable = false;
    juce::Image m_canvas;
    int m_iconUpdates = 0;

    JUCE_DECLARE_NON_COPYABLE (StatusItem)
};
