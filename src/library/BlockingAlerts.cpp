#include "library/BlockingAlerts.h"

#include <atomic>

namespace
{
/** Shows each alert as an alert window on the message thread and waits for its answer. Called on the message
    thread itself, it cannot wait there: the alert is shown and counts as declined. */
class WindowResponder : public BlockingAlerts::Responder
{
public:
    void showMessage (const juce::String& title, const juce::String& text) override
    {
        ask ([title, text] (std::function<void (int)> done) {
            juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                              .withIconType (juce::MessageBoxIconType::NoIcon)
                                              .withTitle (title)
                                              .withMessage (text)
                                              .withButton (TRANS ("OK")),
                                          [done] (int result) { done (result); });
        });
    }

    bool confirm (const juce::String& title, const juce::String& text, const juce::String& confirmLabel,
                  const juce::String& declineLabel) override
    {
        const auto yes = confirmLabel.isNotEmpty() ? confirmLabel : TRANS ("OK");
        const auto no = declineLabel.isNotEmpty() ? declineLabel : TRANS ("Cancel");

        return ask ([title, text, yes, no] (std::function<void (int)> done) {
                   juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                                     .withIconType (juce::MessageBoxIconType::NoIcon)
                                                     .withTitle (title)
                                                     .withMessage (text)
                                                     .withButton (yes)
                                                     .withButton (no),
                                                 [done] (int result) { done (result); });
               })
               == 1;
    }

private:
    /** Runs `show` on the message thread and waits for the result it reports; 0 when there is no message
        thread to show it on, when called on it, or when this thread is asked to stop meanwhile. */
    static int ask (std::function<void (std::function<void (int)>)> show)
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();

        if (mm == nullptr)
            return 0;

        if (mm->isThisTheMessageThread())
        {
            show ([] (int) {});
            return 0;
        }

        struct Answer
        {
            juce::WaitableEvent done;
            std::atomic<int> result { 0 };
        };

        auto answer = std::make_shared<Answer>();

        if (!juce::MessageManager::callAsync ([show, answer] {
                show ([answer] (int result) {
                    answer->result = result;
                    answer->done.signal();
                });
            }))
            return 0;

        // A thread asked to stop (its task aborted at sign-out, while the message thread waits for it) does
        // not wait for an answer that cannot come.
        while (!answer->done.wait (50))
            if (juce::Thread::currentThreadShouldExit())
                return 0;

        return answer->result;
    }
};

std::atomic<BlockingAlerts::Responder*> installed { nullptr };
} // namespace

BlockingAlerts::Responder& BlockingAlerts::current()
{
    static WindowResponder windows;

    if (auto* responder = installed.load())
        return *responder;

    return windows;
}

void BlockingAlerts::showMessage (const juce::String& title, const juce::String& text)
{
    current().showMessage (title, text);
}

bool BlockingAlerts::confirm (const juce::String& title, const juce::String& text, const juce::String& confirmLabel,
                              const juce::String& declineLabel)
{
    return current().confirm (title, text, confirmLabel, declineLabel);
}

BlockingAlerts::ScopedResponder::ScopedResponder (Responder& responder) : m_previous (installed.exchange (&responder))
{
}

BlockingAlerts::ScopedResponder::~ScopedResponder()
{
    installed = m_previous;
}
