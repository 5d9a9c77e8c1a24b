/*
 * Collects failed transfers by kind and turns them into one modal alert per kind once no import or
 * upload is left. Records come in through group() and queueNotification(); release() takes them
 * out again, building alerts through show() and makeAlert() and passing notifications to the
 * notifier. Records, notifier and window factory are guarded by m_lock, whereas the open alert's
 * state belongs to the message thread. Callbacks posted there hold that state by shared pointer
 * and copy everything else, so they can outlive this object.
 */
#include "library/GroupedAlerts.h"

#include "core/VTNotificationCenter.h"

namespace
{
/** The line as one line of the alert: a file name may hold line breaks, tabs and other control characters,
    which are shown as blanks. */
juce::String asOneLine (const juce::String& text)
{
    juce::String line;
    // The input's size is enough: a replaced character takes one or two bytes in UTF-8, its blank
    // takes one.
    line.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // Each control character gives its own blank, so "a\r\nb.mp3" keeps its length and shows
        // two blanks. A line break left in would read as a second failed file, because makeAlert()
        // ends each record with a newline.
        line += (c < 0x20 || (c >= 0x7f && c < 0xa0)) ? (juce::juce_wchar)' ' : c;
    }

    return line;
}
} // namespace

// m_openAlert is created here and never replaced, so the getters and posted callbacks use it
// without a null check.
GroupedAlerts::GroupedAlerts()
    : m_openAlert (std::make_shared<OpenAlert>())
    , m_notifier ([] (const juce::String& title, const juce::String& text)
                  { VTNotificationCenter::displayMessage (title, text, {}, 0); })
    , m_windowFactory (makeAlertWindow)
{
}

GroupedAlerts::~GroupedAlerts() = default;

const std::map<GroupedAlerts::ErrorMessage::Type, juce::String>& GroupedAlerts::errorTitles()
{
    static const std::map<ErrorMessage::Type, juce::String> titles {
        { ErrorMessage::Upload, "The following files couldn't be uploaded" },
        { ErrorMessage::Import, "The following files couldn't be imported" },
        { ErrorMessage::Download, "The following files couldn't be downloaded" },
        { ErrorMessage::Unrecorded, "The following files were downloaded, but the library couldn't save their records" },
    };
    return titles;
}

void GroupedAlerts::group (const juce::String& errorText, const juce::String& fileName, const juce::String& cancelId,
                           ErrorMessage::Type type)
{
    if (fileName.isEmpty())
        return;

    const juce::ScopedLock sl (m_lock);
    // The braces follow the field order of ErrorMessage, where type comes before cancelId, unlike
    // the parameters above.
    m_alertMessages[type].add ({ errorText, fileName, type, cancelId });
}

void GroupedAlerts::group (const ErrorMessage& message)
{
    if (message.type == ErrorMessage::Hidden)
        return;

    group (message.errorText, message.fileName, message.cancelId, message.type);
}

void GroupedAlerts::queueNotification (const ErrorMessage& message)
{
    const juce::ScopedLock sl (m_lock);
    m_notificationMessages[message.type].add (message);
}

// An empty function is accepted: release() then discards the queued notifications without posting
// them.
void GroupedAlerts::setNotifier (Notifier notifier)
{
    const juce::ScopedLock sl (m_lock);
    m_notifier = std::move (notifier);
}

void GroupedAlerts::setWindowFactory (WindowFactory factory)
{
    const juce::ScopedLock sl (m_lock);
    m_windowFactory = std::move (factory);
}

std::unique_ptr<juce::Component> GroupedAlerts::makeAlertWindow (const juce::String& title, const juce::String& text)
{
    std::unique_ptr<juce::Component> window (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
        title, text, "OK", {}, {}, juce::MessageBoxIconType::NoIcon, 1, nullptr));

    if (window != nullptr)
        window->setAlwaysOnTop (true);

    return window;
}

juce::Array<GroupedAlerts::Alert> GroupedAlerts::release (int importsOrUploadsLeft)
{
    juce::Array<Alert> shown;
    const juce::ScopedLock sl (m_lock);

    // Leaves before anything is taken out, so the records wait for a later call that passes 0.
    if (importsOrUploadsLeft != 0)
        return shown;

    if (!m_alertMessages.empty())
    {
        for (auto type : { ErrorMessage::Upload, ErrorMessage::Import, ErrorMessage::Download, ErrorMessage::Unrecorded,
                           ErrorMessage::None })
        {
            // Must be a copy, since the stored array is emptied on the next line; that keeps a
            // later release from showing the same failures again.
            const auto records = m_alertMessages[type];
            m_alertMessages[type].clear();

            // The count() test is needed because None has no title and at() would throw for it.
            const auto title = errorTitles().count (type) != 0 ? errorTitles().at (type) : juce::String();
            auto alert = show (title, records);

            if (alert.text.isNotEmpty())
                shown.add (alert);
        }
    }

    // The notifier runs with m_lock held, so it must not wait for a thread that needs this lock.
    for (auto type : { ErrorMessage::Upload, ErrorMessage::Import, ErrorMessage::Download })
    {
        const auto records = m_notificationMessages[type];
        m_notificationMessages[type].clear();

        // One notification per kind: the first record speaks for the others.
        if (!records.isEmpty() && m_notifier != nullptr)
            m_notifier (records.getReference (0).errorText, records.getReference (0).fileName);
    }

    return shown;
}

GroupedAlerts::Alert GroupedAlerts::makeAlert (const juce::String& title, const juce::Array<ErrorMessage>& records)
{
    Alert alert { title, {}, {} };

    for (const auto& record : records)
    {
        if (record.type == ErrorMessage::Hidden || record.fileName.isEmpty())
            continue;

        // Two records "a.mp3" and "b.mp3" with the cancel id "7" give the text "a.mp3\nb.mp3\n"
        // and the single id "7".
        alert.cancelIds.addIfNotAlreadyThere (record.cancelId);
        alert.text << asOneLine (record.fileName) << "\n";
    }

    return alert;
}

GroupedAlerts::Alert GroupedAlerts::show (const juce::String& title, const juce::Array<ErrorMessage>& records)
{
    auto alert = makeAlert (title, records);

    if (alert.text.isEmpty())
        return alert;

    // Guards the copy of m_windowFactory, which setWindowFactory() may replace meanwhile.
    // release() already holds the lock here, which works because it is recursive.
    const juce::ScopedLock sl (m_lock);
    juce::MessageManager::callAsync ([state = m_openAlert, factory = m_windowFactory, alert]
                                     { openOnMessageThread (state, factory, alert); });
    return alert;
}

void GroupedAlerts::openOnMessageThread (std::shared_ptr<OpenAlert> state, const WindowFactory& factory, const Alert& alert)
{
    auto window = factory != nullptr ? factory (alert.title, alert.text) : nullptr;

    if (window == nullptr)
        return;

    // The state is filled in before the window is released, while the unique pointer still owns
    // it.
    state->cancelIds = alert.cancelIds;
    state->window = window.get();

    // Shown without a nested message loop; the modal manager deletes the window once it is dismissed, by
    // its button or by closeAlertsFor. The dismissal only touches the shared state.
    window.release()->enterModalState (true,
                                       juce::ModalCallbackFunction::create (
                                           [state] (int)
                                           {
                                               state->cancelIds.clear();
                                               state->window = nullptr;
                                           }),
                                       true);
}

void GroupedAlerts::closeAlertsFor (const juce::StringArray& previousCancelIds)
{
    juce::MessageManager::callAsync (
        [state = m_openAlert, previousCancelIds]
        {
            for (const auto& id : previousCancelIds)
            {
                // Looked up when the callback runs, not when it is posted, so an alert dismissed
                // in between is left alone.
                if (state->window != nullptr && state->cancelIds.contains (id))
                {
                    state->window->exitModalState (0);
                    return;
                }
            }
        });
}

juce::StringArray GroupedAlerts::getOpenAlertCancelIds() const
{
    return m_openAlert->cancelIds;
}

juce::Component* GroupedAlerts::getOpenAlertWindow() const
{
    return m_openAlert->window.getComponent();
}
