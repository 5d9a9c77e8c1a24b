// The application as it ships (its windows included) which, once signed in with the main window showing, hears of
// what a drop on a full disk brings: a change the library database did not take, then a file the import could not
// bring in. Both alerts come through their own paths, the database's failure handler and the library's grouped
// alerts, in that order.
//
//     vt_two_alerts_app <report file>
//
// A few times a second it writes to the report file one line per alert that shows: its title, the point on the
// screen in the middle of its OK button, the X window that holds it and whether, by the application's own reckoning,
// that button is what lies on top at that point in its window (1 or 0), separated by tabs.
#include "app/ApplicationMain.h"
#include "app/VantrelleClientApplication.h"
#include "core/FoldersManager.h"
#include "database/WriteFailures.h"
#include "library/MediaLibManager.h"
#include "ui/mainwindow/ShellViews.h"

namespace
{
void collectAlerts (juce::Component& component, juce::Array<juce::AlertWindow*>& alerts)
{
    if (auto* alert = dynamic_cast<juce::AlertWindow*> (&component); alert != nullptr && alert->isShowing())
        alerts.add (alert);

    for (auto* child : component.getChildren())
        collectAlerts (*child, alerts);
}

juce::String describeAlerts()
{
    juce::Array<juce::AlertWindow*> alerts;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        collectAlerts (*desktop.getComponent (i), alerts);

    juce::String report;
    for (auto* alert : alerts)
    {
        juce::Button* ok = nullptr;
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "OK")
                ok = button;

        auto* peer = alert->getPeer();
        if (ok == nullptr || peer == nullptr)
            continue;

        const auto centre = ok->getScreenBounds().getCentre();
        auto& top = peer->getComponent();
        auto* hit = top.getComponentAt (top.getLocalPoint (nullptr, centre));
        const bool onTop = hit == ok || ok->isParentOf (hit);
        report << alert->getName() << "\t" << centre.x << "\t" << centre.y << "\t"
               << juce::String ((juce::uint64) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle())) << "\t"
               << (onTop ? "1" : "0") << "\n";
    }
    return report;
}
} // namespace

class TwoAlertsApplication : public VantrelleClientApplication, private juce::Timer
{
public:
    TwoAlertsApplication() : VantrelleClientApplication (std::make_unique<ShellViews>()) { }

    void initialise (const juce::String& commandLine) override
    {
        m_report = juce::File (commandLine.trim().unquoted());
        VantrelleClientApplication::initialise (commandLine);
        startTimer (100);
    }

    void shutdown() override
    {
        stopTimer();
        VantrelleClientApplication::shutdown();
    }

    void postLogin() override
    {
        VantrelleClientApplication::postLogin();

        auto* window = getMainWindow();
        if (m_told || window == nullptr)
            return;

        m_told = true;
        // In the middle of the display, where an alert that is a window of its own shows.
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            window->setCentrePosition (display->userArea.getCentre());

        // A change the database file did not take, as its connection reports it...
        const auto database
            = FoldersManager::getFolder (FoldersManager::FolderType::ROOT, false).getChildFile ("vantrelle.sqlite");
        WriteFailures::note (database.getFullPathName().toStdString(), SQLITE_FULL, "database or disk is full");
        // ... then the import's failed file, shown once no import is left running.
        auto* library = MediaLibManager::getInstance();
        library->groupAlertMessages ("Couldn't import", "take-1.wav", {}, GroupedAlerts::ErrorMessage::Import);
        library->removeTask (nullptr);
    }

private:
    void timerCallback() override { m_report.replaceWithText (describeAlerts()); }

    juce::File m_report;
    bool m_told = false;
};

VT_START_APPLICATION (TwoAlertsApplication)
