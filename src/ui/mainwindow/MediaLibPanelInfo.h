#pragma once

#include "model/MediaType.h"

/** What the library panel tells the views it opens about itself: the library category it shows. The panel
    hands itself as this to its pack page, which passes it on to the pack and folder headers. */
class MediaLibPanelInfo
{
public:
    virtual ~MediaLibPanelInfo() = default;

    /** The library category the panel shows (Saved for the user's own content). */
    virtual MediaType getCurrentMediaCategory() const = 0;
};
