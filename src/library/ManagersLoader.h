#pragma once

#include "model/MediaLibLoader.h"

/** Hands the sound-list proxies' page requests to the signed-in user's media library manager (nothing before
    it exists). Pack lists are left to the views that own them, which ask the packs manager themselves: a second
    request from their proxies would load the grids again under the user's pointer. Registered for its
    lifetime (unregistered when it goes). */
class ManagersLoader : public MediaLibLoader
{
public:
    ManagersLoader();
    ~ManagersLoader() override;

    void loadSoundsAsync (std::shared_ptr<MediaLibListModel> model, std::shared_ptr<MediaLibFilterModel> filter) override;
    void loadPacksAsync (MediaType mediaType, std::shared_ptr<PackFilterModel> filter) override;

    JUCE_DECLARE_NON_COPYABLE (ManagersLoader)
};
