#include "ui/packs/PackHeaderBackgrounds.h"

#include "ui/widgets/BlurredBackgroundThumbnailUtil.h"

#include <limits>

JUCE_IMPLEMENT_SINGLETON (PackHeaderBackgrounds)

namespace
{
/** The name of the serial number on a picture's pixels. */
const juce::Identifier serialProperty { "packHeaderBackgroundSerial" };

/** The bytes of an image's pixels. */
size_t pixelBytes (const juce::Image& image)
{
    if (image.isNull())
        return 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return (size_t)data.lineStride * (size_t)data.height;
}

/** Whether the job running on this thread has been told to stop. */
bool jobToldToStop()
{
    const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return job != nullptr && job->shouldExit();
}
} // namespace

// One thread at a low priority: a background that arrives a frame later shows no difference, one that takes the
// processor from the message thread does.
PackHeaderBackgrounds::PackHeaderBackgrounds()
    : m_worker (std::make_unique<juce::ThreadPool> (1, 0, juce::Thread::Priority::background))
{
}

PackHeaderBackgrounds::~PackHeaderBackgrounds()
{
    // A strip being made stops between two rows, so the wait is short whatever the picture's size; jobs not
    // started are dropped, and what was already posted to the message thread holds its own copies.
    m_worker->removeAllJobs (true, 10000);
    m_worker.reset();
    clearSingletonInstance();
}

juce::int64 PackHeaderBackgrounds::serialOf (const juce::Image& picture)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* properties = picture.getProperties();
    if (properties == nullptr)
        return 0;

    // Process-wide, so that a picture stamped for an earlier instance never meets another with its number.
    static juce::int64 lastSerial = 0;

    if (const auto* serial = properties->getVarPointer (serialProperty))
        return (juce::int64)*serial;

    properties->set (serialProperty, ++lastSerial);
    return lastSerial;
}

int PackHeaderBackgrounds::widestDisplay()
{
    JUCE_ASSERT_MESSAGE_THREAD
    int widest = 0;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        widest = juce::jmax (widest, display.totalArea.getWidth());
    return widest;
}

size_t PackHeaderBackgrounds::keptBytes()
{
    const std::lock_guard<std::mutex> sl (m_lock);
    size_t bytes = 0;
    for (const auto& kept : m_kept)
        bytes += pixelBytes (kept.strip) + pixelBytes (kept.fitted);
    return bytes;
}

PackHeaderBackgrounds::Kept* PackHeaderBackgrounds::findKept (const PictureKey& key)
{
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
        if (it->key == key)
        {
            m_kept.splice (m_kept.begin(), m_kept, it);
            return &m_kept.front();
        }

    return nullptr;
}

bool PackHeaderBackgrounds::fetch (const juce::Image& picture, bool darken, int width, Ready ready)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const PictureKey key { serialOf (picture), darken };
    Background background;
    {
        const std::lock_guard<std::mutex> sl (m_lock);
        const auto* kept = findKept (key);

        if (kept == nullptr || (kept->strip.isValid() && kept->width != width))
        {
            auto& waiting = m_waiting[{ key.first, darken, width }];
            waiting.push_back (std::move (ready));

            if (waiting.size() == 1)
                m_worker->addJob ([this, picture, key, width, widest = juce::jmax (width, widestDisplay())]
                                  { make (picture, key, width, widest); });

            return false;
        }

        // Kept at this width, or a picture that leaves no strip (and so nothing to fit).
        background = { kept->strip, kept->fitted };
    }

    ready (background);
    return true;
}

void PackHeaderBackgrounds::make (const juce::Image& picture, const PictureKey& key, int width, int widest)
{
    juce::Image strip;
    int reach = 0;
    {
        const std::lock_guard<std::mutex> sl (m_lock);
        if (const auto* kept = findKept (key); kept != nullptr && width <= kept->reach)
        {
            strip = kept->strip;
            reach = kept->reach;
        }
    }

    if (reach == 0)
    {
        strip = BlurredBackgroundThumbnailUtil::makeStrip (picture, key.second, widest, jobToldToStop);
        // A strip narrower than asked for is the whole picture's.
        reach = strip.getWidth() < widest ? std::numeric_limits<int>::max() : widest;
    }

    // Told to stop (the application ends): nothing more is drawn or handed.
    if (jobToldToStop())
        return;

    const Background background { strip, BlurredBackgroundThumbnailUtil::fitToWidth (strip, width) };
    std::vector<Ready> waiting;
    {
        const std::lock_guard<std::mutex> sl (m_lock);
        auto* kept = findKept (key);

        if (kept == nullptr)
        {
            m_kept.push_front ({ key });
            kept = &m_kept.front();

            while (m_kept.size() > keptPictures)
                m_kept.pop_back();
        }

        kept->strip = strip;
        kept->reach = reach;
        kept->width = width;
        kept->fitted = background.fitted;

        const auto it = m_waiting.find ({ key.first, key.second, width });
        if (it != m_waiting.end())
        {
            waiting = std::move (it->second);
            m_waiting.erase (it);
        }
    }

    juce::MessageManager::callAsync (
        [waiting = std::move (waiting), background]
        {
            for (const auto& ready : waiting)
                ready (background);
        });
}
