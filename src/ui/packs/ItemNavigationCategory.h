#pragma once

#include "model/VTMediaLibFile.h"
#include "model/VTSoundPack.h"
#include "ui/widgets/VTDetailNavigationPanel.h"

#include <functional>
#include <memory>

/** A breadcrumb entry of an opened pack, collection or folder: it shows the item's name, and the new one once the
    item is renamed. Message thread. */
class ItemNavigationCategory : public NavigationCategory, private VTSoundPack::Listener, private VTMediaLibFile::Listener
{
public:
    ItemNavigationCategory (std::shared_ptr<VTSoundPack> pack, std::function<void()> onClick);
    /** The folder is followed while it exists. */
    ItemNavigationCategory (VTMediaLibFile& folder, std::function<void()> onClick);
    ~ItemNavigationCategory() override;

private:
    void soundPackChanged (VTSoundPack*) override;
    void VTMediaLibFileChanged (VTMediaLibFile*) override;

    std::shared_ptr<VTSoundPack> m_pack;
    juce::WeakReference<VTMediaLibFile> m_folder;

    JUCE_DECLARE_NON_COPYABLE (ItemNavigationCategory)
};
