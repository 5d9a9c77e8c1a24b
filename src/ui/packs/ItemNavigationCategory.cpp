/*
 * Keeps a breadcrumb's name equal to that of its pack or folder by listening to the item from
 * construction to destruction; each constructor sets just one of the two.
 */
#include "ui/packs/ItemNavigationCategory.h"

// The base class is initialised before m_pack, so the name is read before the pointer is moved.
ItemNavigationCategory::ItemNavigationCategory (std::shared_ptr<VTSoundPack> pack, std::function<void()> onClick)
    : NavigationCategory (pack != nullptr ? pack->name : juce::String(), std::move (onClick)), m_pack (std::move (pack))
{
    if (m_pack != nullptr)
        m_pack->addListener (this);
}

ItemNavigationCategory::ItemNavigationCategory (VTMediaLibFile& folder, std::function<void()> onClick)
    : NavigationCategory (folder.m_title, std::move (onClick)), m_folder (&folder)
{
    folder.m_listeners.add (this);
}

ItemNavigationCategory::~ItemNavigationCategory()
{
    if (m_pack != nullptr)
        m_pack->removeListener (this);
    if (auto* folder = m_folder.get())
        folder->m_listeners.remove (this);
}

void ItemNavigationCategory::soundPackChanged (VTSoundPack*)
{
    setCategoryName (m_pack->name);
}

void ItemNavigationCategory::VTMediaLibFileChanged (VTMediaLibFile*)
{
    if (auto* folder = m_folder.get())
        setCategoryName (folder->m_title);
}
