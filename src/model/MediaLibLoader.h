#pragma once

#include "model/MediaType.h"

#include <juce_core/juce_core.h>

#include <memory>

class MediaLibListModel;
class MediaLibFilterModel;
struct PackFilterModel;

/** How the list proxies ask for a page from the service. The shared UI actions, which reach the managers,
    register themselves while they live; this layer cannot see them. Without a registered loader a load
    request does nothing. */
class MediaLibLoader
{
public:
    virtual ~MediaLibLoader() = default;

    /** Starts the load of the sounds that the filter describes into the model. */
    virtual void loadSoundsAsync (std::shared_ptr<MediaLibListModel> model, std::shared_ptr<MediaLibFilterModel> filter) = 0;

    /** Starts the load of the packs that the filter describes into the category's pack model. */
    virtual void loadPacksAsync (MediaType mediaType, std::shared_ptr<PackFilterModel> filter) = 0;

    /** Registers the loader (null unregisters). */
    static void setInstance (MediaLibLoader* loader);

    /** Unregisters the loader if it is the one registered (another registered since stays). */
    static void clearInstance (MediaLibLoader* loader);

    /** Passes the request to the registered loader, if any; false when none took it. */
    static bool loadSounds (std::shared_ptr<MediaLibListModel> model, std::shared_ptr<MediaLibFilterModel> filter);

    /** Passes the request to the registered loader, if any. */
    static void loadPacks (MediaType mediaType, std::shared_ptr<PackFilterModel> filter);
};
