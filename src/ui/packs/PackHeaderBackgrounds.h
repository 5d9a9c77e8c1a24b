#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

/** The backgrounds of the pack headers: a picture's blurred strip and the strip fitted to a header's width. They
    are made on a worker thread, the strip once per picture and the fit once per picture and width, and kept for
    the last few pictures: opening a pack neither blurs nor scales on the message thread, and the page's two
    headers and the main top bar share one copy. A kept picture is held, so that another picture can never take
    its place in the cache. Asked for and answered on the message thread. */
class PackHeaderBackgrounds : public juce::DeletedAtShutdown
{
public:
    /** The blurred strip and its fit; both null when the picture leaves no strip. */
    struct Background
    {
        juce::Image strip, fitted;
    };
    using Ready = std::function<void (const Background&)>;

    ~PackHeaderBackgrounds() override;

    /** Hands the background of the picture (null: the default artwork), darkened or not, fitted to the width, to
        `ready`: before returning when it is kept, else on the message thread once the worker has made it (askers
        of the same background meanwhile share the one made). True when it was handed at once. */
    bool fetch (const juce::Image& picture, bool darken, int width, Ready ready);

    /** How many pictures' backgrounds are kept. */
    static constexpr size_t keptPictures = 4;

    JUCE_DECLARE_SINGLETON (PackHeaderBackgrounds, false)

private:
    PackHeaderBackgrounds();

    /** A picture (by its pixels' identity), darkened or not. */
    using PictureKey = std::pair<const juce::ImagePixelData*, bool>;

    struct Kept
    {
        PictureKey key;
        juce::Image picture, strip;
        int width = 0;
        juce::Image fitted;
    };

    /** The kept entry of the picture, moved to the front as the latest used; null when there is none. Under m_lock. */
    Kept* findKept (const PictureKey& key);
    /** Makes what the request lacks, keeps it and hands it to everyone waiting for it. On the worker. */
    void make (const juce::Image& picture, bool darken, int width);

    std::mutex m_lock;
    std::list<Kept> m_kept;
    std::map<std::tuple<const juce::ImagePixelData*, bool, int>, std::vector<Ready>> m_waiting;
    std::unique_ptr<juce::ThreadPool> m_worker;

    JUCE_DECLARE_NON_COPYABLE (PackHeaderBackgrounds)
};
