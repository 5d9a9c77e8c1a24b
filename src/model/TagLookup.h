#pragma once

#include <memory>

class VTMediaLibTag;

/** Where media items find the shared tag object behind a tag's lookup id (the id, or the negated id of an
    offline tag). The media library manager, which keeps every known tag, registers itself while it lives;
    this layer cannot see it. */
class TagLookup
{
public:
    virtual ~TagLookup() = default;

    /** The tag known under the lookup id, or an empty pointer. Safe from any thread. */
    virtual std::shared_ptr<VTMediaLibTag> accessTagByID (int id) = 0;

    /** Registers the lookup (null unregisters). Once it has returned, no call reaches the previous one. */
    static void setInstance (TagLookup* lookup);

    /** Asks the registered lookup; an empty pointer when none is registered. */
    static std::shared_ptr<VTMediaLibTag> find (int id);
};
