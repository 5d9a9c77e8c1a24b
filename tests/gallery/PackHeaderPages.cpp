// Pages of the headers of an opened pack and folder: the full pack header with its preview button, the button in
// its two looks, and a folder's header whose options hold the sync pill, at the widths the main window gives the
// views at its default size (854) and at the narrowest it allows (532).
#include "GalleryPages.h"

#include "core/FoldersManager.h"
#include "model/VTMediaLibFile.h"
#include "model/VTSoundPack.h"
#include "model/VTThumbnail.h"
#include "model/VTUser.h"
#include "ui/mainwindow/MediaLibPanelInfo.h"
#include "ui/packs/PackPreviewComponent.h"
#include "ui/packs/VTSoundFolderHeader.h"
#include "ui/packs/VTSoundPackHeader.h"

namespace
{
using gallery::Sheet;

struct SavedCategory : MediaLibPanelInfo
{
    MediaType getCurrentMediaCategory() const override { return MediaType::Saved; }
};

std::shared_ptr<VTSoundPack> previewedPack (SoundsPlayerState state)
{
    auto pack = std::make_shared<VTSoundPack>();
    pack->id = 12;
    pack->type = PackType::Pack;
    pack->name = "Dusty Tapes";
    pack->subtitle = "Warm loops from worn cassettes";
    pack->items = 12;
    pack->visible = true; // published: no draft badge
    pack->previewHash = "preview";
    pack->playerState = state;
    juce::Image picture (juce::Image::ARGB, 620, 310, true);
    juce::Graphics g (picture);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3A6EA5), 0, 0, juce::Colour (0xFFE07A5F), 620, 310, false));
    g.fillAll();
    for (auto thumbnail : { pack->getThumbnail(), pack->getRectangularThumbnail() })
    {
        thumbnail->setImage (picture);
        thumbnail->setLoaded (true);
    }
    return pack;
}

/** A full pack header over a pack that has a preview. */
class PackHeaderCell : public juce::Component
{
public:
    PackHeaderCell()
    {
        m_header.setSoundPack (previewedPack (SoundsPlayerState::Stopped));
        addAndMakeVisible (m_header);
    }

    void resized() override { m_header.setBounds (getLocalBounds()); }

private:
    SavedCategory m_panel;
    VTSoundPackHeader m_header { "detailPackHeader", &m_panel, nullptr };
};

/** The preview button as the full header places it, over the header's dark backdrop. */
class PreviewCell : public juce::Component
{
public:
    explicit PreviewCell (SoundsPlayerState state)
    {
        m_button.setSoundPack (previewedPack (state));
        addAndMakeVisible (m_button);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF2B2D42)); }
    void resized() override { m_button.setBounds (10, 10, 100, 30); }

private:
    PackPreviewComponent m_button { "m_packPreviewComponent" };
};

/** The header of the user's own folder (its options show the sync pill), synced or not. */
class FolderHeaderCell : public juce::Component
{
public:
    explicit FolderHeaderCell (bool synced)
    {
        m_folder.m_isFolder = true;
        m_folder.m_title = "Field Recordings";
        m_folder.m_owner = 7;
        m_folder.m_synced = synced;
        m_header.setSoundFolder (&m_folder);
        addAndMakeVisible (m_header);
    }

    ~FolderHeaderCell() override { m_header.setSoundFolder (nullptr); }

    void resized() override { m_header.setBounds (getLocalBounds()); }

private:
    SavedCategory m_panel;
    VTMediaLibFile m_folder;
    VTSoundFolderHeader m_header { "folderHeader", &m_panel, nullptr };
};

std::unique_ptr<juce::Component> packHeadersPage()
{
    gallery::atExit ([] { FoldersManager::deleteInstance(); });
    // The folders are the signed-in user's own, so that their options offer to sync them.
    auto user = std::make_shared<VTUser>();
    user->id = 7;
    user->name = "gallery";
    VTUser::setSignedInUser (user);
    gallery::atExit ([] { VTUser::setSignedInUser (nullptr); });

    auto sheet = std::make_unique<Sheet> (900);
    sheet->heading ("Pack header with its preview button");
    for (const auto width : { 854, 532 })
        sheet->add (std::make_unique<PackHeaderCell>(), juce::String (width) + " wide", width, 210);
    sheet->heading ("Preview button");
    sheet->add (std::make_unique<PreviewCell> (SoundsPlayerState::Stopped), "stopped", 120, 50);
    sheet->add (std::make_unique<PreviewCell> (SoundsPlayerState::Playing), "playing", 120, 50);
    sheet->heading ("Folder header with the sync pill");
    for (const auto synced : { false, true })
        for (const auto width : { 854, 532 })
            sheet->add (std::make_unique<FolderHeaderCell> (synced),
                        juce::String (synced ? "synced, " : "not synced, ") + juce::String (width) + " wide", width, 150);
    return sheet;
}

const gallery::PageRegistration packHeaders ("pack-headers", packHeadersPage);
} // namespace
