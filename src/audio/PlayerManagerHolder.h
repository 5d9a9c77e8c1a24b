#pragma once

class AudioPlayManager;

/** A component that holds the preview manager of its window; the lists and tiles inside it find the manager
    through their nearest ancestor of this kind. */
class PlayerManagerHolder
{
public:
    PlayerManagerHolder() = default;
    virtual ~PlayerManagerHolder() = default;

    /** The window's preview manager. */
    virtual AudioPlayManager* getManager() = 0;
};
