/*
 * Keeps two flags, offline and dark, and redraws the tray glyph whenever one of them really
 * changes. Online-state callbacks and the desktop colour scheme feed the flags through the
 * setters, and both setters end in updateIcon. The canvas is made in every case, but it reaches
 * the tray only if a tray host was found at construction.
 */
#include "app/StatusItem.h"

#include "app/VantrelleClientApplication.h"

#include <X11/Xlib.h>

const juce::Colour StatusItem::lightColour { 0xFF000000 };
const juce::Colour StatusItem::darkColour { 0xFFFFFFFF };
const juce::Colour StatusItem::offlineColour { 0xFFAAAAAA };

namespace
{
constexpr int iconSize = 64;
constexpr int templateSize = 25;
} // namespace

JUCE_IMPLEMENT_SINGLETON (StatusItem)

StatusItem::StatusItem()
{
    m_dark = m_colourScheme.isDark();
    m_colourScheme.onChange = [this] (bool dark) { setDark (dark); };
    // Asked once, before the first updateIcon reads it; a tray host that starts later is not
    // noticed.
    m_trayAvailable = isTrayHostRunning();
    updateIcon();
    OnlineChecker::getInstance()->addListener (this);
}

StatusItem::~StatusItem()
{
    OnlineChecker::removeListenerWithoutCreating (this);
    clearSingletonInstance();
}

bool StatusItem::isTrayHostRunning()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    // Each X screen has its own tray selection: for screen 0 the name is "_NET_SYSTEM_TRAY_S0". A
    // selection without an owner means that no tray host runs there.
    const auto selection = juce::String ("_NET_SYSTEM_TRAY_S") + juce::String (DefaultScreen (display));
    const Atom atom = XInternAtom (display, selection.toRawUTF8(), False);
    const bool running = XGetSelectionOwner (display, atom) != None;
    XCloseDisplay (display);
    return running;
}

juce::Image StatusItem::makeIcon (bool offline, bool dark)
{
    const auto colour = offline ? offlineColour : (dark ? darkColour : lightColour);
    juce::Image icon (juce::Image::ARGB, iconSize, iconSize, true);
    juce::Graphics g (icon);
    g.setColour (colour);

    // A level meter: five rounded bars, the middle one the tallest.
    const float heights[] = { 20.0f, 36.0f, 52.0f, 36.0f, 20.0f };
    const float barWidth = 9.0f, gap = 3.5f;
    // Centres the row: five bars of 9 and four gaps of 3.5 take 59 of the 64 pixels, so the first
    // bar starts at 2.5.
    float x = (iconSize - (5 * barWidth + 4 * gap)) / 2.0f;

    for (auto height : heights)
    {
        g.fillRoundedRectangle (x, (iconSize - height) / 2.0f, barWidth, height, barWidth / 2.0f);
        x += barWidth + gap;
    }

    return icon;
}

juce::Image StatusItem::makeCanvas (const juce::Image& icon)
{
    // The cast truncates: 64 * 1.2 = 76.8 gives 76, and the icon then sits 6 pixels in from each
    // side.
    const int width = static_cast<int> (icon.getWidth() * 1.2);
    const int height = static_cast<int> (icon.getHeight() * 1.2);
    juce::Image canvas (juce::Image::ARGB, width, height, true);
    juce::Graphics g (canvas);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageAt (icon, (width - icon.getWidth()) / 2, (height - icon.getHeight()) / 2);
    return canvas;
}

void StatusItem::updateIcon()
{
    // The template is the white glyph in every state; only the canvas follows the two flags.
    const auto templateImage = makeIcon (false, true).rescaled (templateSize, templateSize, juce::Graphics::highResamplingQuality);
    m_canvas = makeCanvas (makeIcon (m_offline, m_dark));
    ++m_iconUpdates;

    // Without a tray host the framework would put the icon on the desktop as a window of its own.
    if (m_trayAvailable)
        setIconImage (m_canvas, templateImage);
}

void StatusItem::setOffline (bool offline)
{
    // Repeated notifications of the same state stop here, so they neither redraw nor raise the
    // update count.
    if (offline == m_offline)
        return;

    m_offline = offline;
    updateIcon();
}

void StatusItem::setDark (bool dark)
{
    if (dark == m_dark)
        return;

    m_dark = dark;
    updateIcon();
}

void StatusItem::onlineStateChanged (bool online)
{
    setOffline (!online);
}

void StatusItem::setItemHighlighted (bool highlighted)
{
    m_highlighted = highlighted;
    juce::SystemTrayIconComponent::setHighlighted (highlighted);
}

void StatusItem::mouseUp (const juce::MouseEvent&)
{
    // With nobody signed in there is no main window: the login window comes forward instead.
    if (auto* app = VantrelleClientApplication::getApp())
        app->showMainWindowOrLogin();

    // The highlight stays on after the click until setItemHighlighted (false) is called.
    setItemHighlighted (true);
}
