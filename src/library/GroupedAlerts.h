#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

/** The failed files of the library's transfers, collected per kind and shown as one alert per kind once no
    import or upload is running any more, and the desktop notifications queued beside them.

    Records are added from worker threads under getLock(). Alerts are made, shown, closed and deleted on the
    message thread only: show() posts there, and so does closeAlertsFor(), which may be called from any
    thread. */
class GroupedAlerts
{
public:
    /** One failed file, or one queued desktop notification, copied by value. */
    struct ErrorMessage
    {
        /** What kind of failure it is; the kind decides the alert it goes to. */
        enum Type : int
        {
            Upload = 0,
            Import = 1,
            Download = 2,
            /** Grouped but shown under an empty title. */
            None = 3,
            /** Never shown: a record of this kind is not stored. */
            Hidden = 4,
            /** A file that arrived whose record in the library could not be written. */
            Unrecorded = 5
        };

        /** The reason ("Download error", ...); not shown in the alert. For a notification: its title. */
        juce::String errorText;
        /** The alert's line for this failure; a record without one is not stored. For a notification: its text. */
        juce::String fileName;
        Type type = None;
        /** The cancel id of the request the failure belongs to; may be empty. */
        juce::String cancelId;
    };

    /** One alert as it is shown: title, the lines (each followed by a newline) and its requests' cancel ids. */
    struct Alert
    {
        juce::String title;
        juce::String text;
        juce::StringArray cancelIds;
    };

    /** Posts one desktop notification; the default goes to VTNotificationCenter. */
    using Notifier = std::function<void (const juce::String& title, const juce::String& text)>;

    /** Makes the window of one alert, on the message thread; the alert then owns it. The default is
        makeAlertWindow. */
    using WindowFactory = std::function<std::unique_ptr<juce::Component> (const juce::String& title, const juce::String& text)>;

    /** The default look-and-feel's alert window (the application's own alert window once the application's
        look-and-feel is the default) with the title, the text and one button "OK", no icon, always on top. */
    static std::unique_ptr<juce::Component> makeAlertWindow (const juce::String& title, const juce::String& text);

    GroupedAlerts();

    /** Closes nothing by itself: an alert still open stays until it is dismissed, and then only touches
        state that it shares with the alert, never this object. */
    ~GroupedAlerts();

    /** The lock that guards the records (the manager also keeps its pull tasks under it). Recursive. */
    const juce::CriticalSection& getLock() const noexcept { return m_lock; }

    /** Stores a failure under its kind when fileName is not empty; the kind is not checked. */
    void group (const juce::String& errorText, const juce::String& fileName, const juce::String& cancelId,
                ErrorMessage::Type type);

    /** The same with a ready record, except that a record of kind Hidden is also dropped. */
    void group (const ErrorMessage& message);

    /** Queues a desktop notification under its kind. */
    void queueNotification (const ErrorMessage& message);

    /** With no import or upload left running (importsOrUploadsLeft 0): shows the waiting failures, one alert
        per kind in kind order, and posts the first queued notification of each kind (the others of that
        kind are dropped). Returns the alerts it showed. Takes getLock(). */
    juce::Array<Alert> release (int importsOrUploadsLeft);

    /** The alert for these records: kinds other than Hidden with a line, each line followed by a newline
        (control characters in a line shown as blanks), each cancel id once. Its text is empty when no record
        has a line. */
    static Alert makeAlert (const juce::String& title, const juce::Array<ErrorMessage>& records);

    /** Shows one modal alert with one "OK" button on the message thread; nothing when no record has a line.
        Returns at once. */
    Alert show (const juce::String& title, const juce::Array<ErrorMessage>& records);

    /** Closes, on the message thread, the open alert when one of the ids equals (case-sensitive) one of the
        cancel ids it lists. Callable from any thread; returns at once. */
    void closeAlertsFor (const juce::StringArray& previousCancelIds);

    /** The cancel ids of the alert opened last while it is open; empty otherwise. Message thread only. */
    juce::StringArray getOpenAlertCancelIds() const;

    /** The window of the alert opened last while it is open; null otherwise. Message thread only. */
    juce::Component* getOpenAlertWindow() const;

    /** Replaces the desktop notifier (tests hear the notifications). */
    void setNotifier (Notifier notifier);

    /** Replaces the window factory (tests look at alerts as data). */
    void setWindowFactory (WindowFactory factory);

    /** Failures waiting to be shown, by kind; under getLock(). Entries stay as empty arrays once made. */
    std::map<ErrorMessage::Type, juce::Array<ErrorMessage>> m_alertMessages;

    /** Desktop notifications waiting to be posted, by kind; under getLock(). */
    std::map<ErrorMessage::Type, juce::Array<ErrorMessage>> m_notificationMessages;

    /** The alert titles of the kinds that have one. */
    static const std::map<ErrorMessage::Type, juce::String>& errorTitles();

private:
    /** The open alert, shared with the alert's dismissal so that the dismissal never needs this object. */
    struct OpenAlert
    {
        juce::StringArray cancelIds;
        juce::Component::SafePointer<juce::Component> window;
    };

    static void openOnMessageThread (std::shared_ptr<OpenAlert> state, const WindowFactory& factory, const Alert& alert);

    juce::CriticalSection m_lock;
    std::shared_ptr<OpenAlert> m_openAlert;
    Notifier m_notifier;
    WindowFactory m_windowFactory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupedAlerts)
};
