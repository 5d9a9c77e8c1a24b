#pragma once

#include "model/MediaLibLoader.h"

/** Hands the list proxies' page requests to the managers of the signed-in user: sound lists to the media
    library manager, pack lists to the packs manager (nothing before they exist). Registered for its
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
