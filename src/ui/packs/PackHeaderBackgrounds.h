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
    headers and the main top bar share one copy. A header is never wider than the widest display (unless its
    window is): a picture wider than that gets a strip of that width, made from a copy averaged down, so that
    what is kept is bounded by the displays and not by the pictures. The pictures themselves are not kept; each
    is known again by a serial number stamped on its pixels, which no other picture can carry. Asked for and
    answered on the message thread. */
class PackHeaderBackgrounds : public juce::DeletedAtShutdown
{
public:
    /** The blurred strip and its fit; both null when the picture leaves no strip. */
    struct Background
    {
        juce::Image strip, fitted;
    };
    using Ready = std::function<void (const Background&)>;

    /** Stops the strip being made between two of its rows and waits for the worker to end. */
    ~PackHeaderBackgrounds() override;

    /** Hands the background of the picture (null: the default artwork), darkened or not, fitted to the width, to
        `ready`: before returning when it is kept, else on the message thread once the worker has made it (askers
        of the same background meanwhile share the one made). True when it was handed at once. */
    bool fetch (const juce::Image& picture, bool darken, int width, Ready ready);

    /** How many pictures' backgrounds are kept. */
    static constexpr size_t keptPictures = 4;

    /** The bytes of the pixels kept (strips and fits): what the kept backgrounds hold of the memory. */
    size_t keptBytes();

    JUCE_DECLARE_SINGLETON (PackHeaderBackgrounds, false)

private:
    PackHeaderBackgrounds();

    /** A picture (by its serial number), darkened or not. */
    using PictureKey = std::pair<juce::int64, bool>;

    struct Kept
    {
        PictureKey key;
        juce::Image strip;
        /** The widest header the strip serves: a strip made from a copy averaged down shows no more pixels
            than its own width; the whole picture's serves any width. */
        int reach = 0;
        int width = 0;
        juce::Image fitted;
    };

    /** The picture's serial number, stamped on its pixels the first time it is asked for (0 for a null
        picture). Message thread. */
    static juce::int64 serialOf (const juce::Image& picture);
    /** The width of the widest display: the widest a header can be, short of a window wider than its display.
        Message thread. */
    static int widestDisplay();

    /** The kept entry of the picture, moved to the front as the latest used; null when there is none. Under m_lock. */
    Kept* findKept (const PictureKey& key);
    /** Makes what the request lacks, keeps it and hands it to everyone waiting for it; gives up when the job is
        told to stop. On the worker. */
    void make (const juce::Image& picture, const PictureKey& key, int width, int widest);

    std::mutex m_lock;
    std::list<Kept> m_kept;
    std::map<std::tuple<juce::int64, bool, int>, std::vector<Ready>> m_waiting;
    std::unique_ptr<juce::ThreadPool> m_worker;

    JUCE_DECLARE_NON_COPYABLE (PackHeaderBackgrounds)
};
