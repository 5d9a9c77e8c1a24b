#include "ui/packs/PackHeaderBackgrounds.h"

#include "ui/widgets/BlurredBackgroundThumbnailUtil.h"

JUCE_IMPLEMENT_SINGLETON (PackHeaderBackgrounds)

// One thread at a low priority: a background that arrives a frame later shows no difference, one that takes the
// processor from the message thread does.
PackHeaderBackgrounds::PackHeaderBackgrounds()
    : m_worker (std::make_unique<juce::ThreadPool> (1, 0, juce::Thread::Priority::background))
{
}

PackHeaderBackgrounds::~PackHeaderBackgrounds()
{
    // A background being made is bounded by the picture's size; those not started are dropped, and what was
    // already posted to the message thread holds its own copies.
    m_worker->removeAllJobs (true, 10000);
    m_worker.reset();
    clearSingletonInstance();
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
    const PictureKey key { picture.getPixelData(), darken };
    Background background;
    {
        const std::lock_guard<std::mutex> sl (m_lock);
        const auto* kept = findKept (key);

        if (kept == nullptr || (kept->strip.isValid() && kept->width != width))
        {
            auto& waiting = m_waiting[{ key.first, darken, width }];
            waiting.push_back (std::move (ready));

            if (waiting.size() == 1)
                m_worker->addJob ([this, picture, darken, width] { make (picture, darken, width); });

            return false;
        }

        // Kept at this width, or a picture that leaves no strip (and so nothing to fit).
        background = { kept->strip, kept->fitted };
    }

    ready (background);
    return true;
}

void PackHeaderBackgrounds::make (const juce::Image& picture, bool darken, int width)
{
    const PictureKey key { picture.getPixelData(), darken };
    juce::Image strip;
    bool stripKept = false;
    {
        const std::lock_guard<std::mutex> sl (m_lock);
        if (const auto* kept = findKept (key))
        {
            strip = kept->strip;
            stripKept = true;
        }
    }

    if (!stripKept)
        strip = BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail (picture, 0, darken);

    const Background background { strip, BlurredBackgroundThumbnailUtil::fitToWidth (strip, width) };
    std::vector<Ready> waiting;
    {
        const std::lock_guard<std::mutex> sl (m_lock);
        auto* kept = findKept (key);

        if (kept == nullptr)
        {
            m_kept.push_front ({ key, picture, strip });
            kept = &m_kept.front();

            while (m_kept.size() > keptPictures)
                m_kept.pop_back();
        }

        kept->width = width;
        kept->fitted = background.fitted;

        const auto it = m_waiting.find ({ key.first, darken, width });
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
