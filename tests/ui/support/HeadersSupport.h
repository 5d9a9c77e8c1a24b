#pragma once

// What the tests of the headers of an opened pack, collection or folder share: a panel information of a fixed
// category, packs and users made here, the feature flags the option buttons follow, and a window holding a
// header inside a real dialog holder.
#include "core/FeatureManager.h"
#include "model/VTSoundPack.h"
#include "model/VTUser.h"
#include "support/FeatureFlagFakes.h"
#include "support/TestEnvironment.h"
#include "ui/mainwindow/MediaLibPanelInfo.h"

#include <map>

namespace vt::test
{
/** A library panel that shows one category. */
struct FixedCategory : MediaLibPanelInfo
{
    explicit FixedCategory (MediaType c = MediaType::Factory) : category (c) { }
    MediaType getCurrentMediaCategory() const override { return category; }
    MediaType category;
};

/** The signed-in user for the scope (id, permissions); the previous one comes back afterwards. */
struct ScopedSignedInUser
{
    ScopedSignedInUser (int id, int permissions) : previous (VTUser::getSignedInUser())
    {
        auto user = std::make_shared<VTUser>();
        user->id = id;
        user->permissions = permissions;
        user->name = "tester";
        VTUser::setSignedInUser (user);
    }
    ~ScopedSignedInUser() { VTUser::setSignedInUser (previous); }

    std::shared_ptr<VTUser> previous;
};

/** A pack made here. */
inline std::shared_ptr<VTSoundPack> makeHeaderPack (PackType type, int id = 12, int ownerId = 7,
                                                    const juce::String& name = "Dusty Tapes")
{
    auto pack = std::make_shared<VTSoundPack>();
    pack->id = id;
    pack->type = type;
    pack->userId = ownerId;
    pack->name = name;
    pack->subtitle = "Warm loops from worn cassettes";
    pack->description = "Short description.";
    pack->items = 12;
    pack->offlineItems = 3;
    return pack;
}

/** Keeps the process's feature manager alive and answers the three flags of the header options as given. */
class HeaderFlags
{
public:
    bool set (bool sharing, bool collectionShare, bool collectionSync)
    {
        const std::map<Feature, std::pair<const char*, bool>> wanted {
            { Feature::sharing, { "harbex-sharing", sharing } },
            { Feature::collectionShare, { "harbex-collection_share", collectionShare } },
            { Feature::collectionSync, { "harbex-collection_sync", collectionSync } },
        };
        auto* flags = new juce::DynamicObject();
        for (const auto& [feature, entry] : wanted)
            flags->setProperty (juce::Identifier (entry.first), entry.second ? "enabled" : "disabled");
        source->setFlags (juce::JSON::toString (juce::var (flags), true));

        if (!started)
        {
            auto* config = new juce::DynamicObject();
            config->setProperty ("mobileKey", "key-test");
            config->setProperty ("flagsPollIntervalMs", 20);
            config->setProperty ("flagSource", juce::var (source.get()));
            manager->init (juce::var (config), nullptr);
            started = true;
        }

        return waitUntil (
            [&]
            {
                for (const auto& [feature, entry] : wanted)
                    if (manager->getFeatureState (feature) != (entry.second ? FeatureState::enabled : FeatureState::disabled))
                        return false;
                return true;
            });
    }

private:
    juce::SharedResourcePointer<FeatureManager> manager;
    FakeFlagSource::Ptr source { new FakeFlagSource() };
    bool started = false;
};
} // namespace vt::test
