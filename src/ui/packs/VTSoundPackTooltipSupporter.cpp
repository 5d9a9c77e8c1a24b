#include "ui/packs/VTSoundPackTooltipSupporter.h"

#include "app/VantrelleClientApplication.h"
#include "core/FoldersManager.h"
#include "core/PathGuard.h"
#include "core/VTLogger.h"
#include "database/DBWrapper.h"
#include "ui/lookandfeel/VTCallOutBoxLookAndFeels.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/widgets/VTCallOutBox.h"

namespace
{
juce::Component* panelParentFor (juce::Component* target)
{
    if (auto* app = VantrelleClientApplication::getApp())
        if (auto* window = app->getMainWindow())
            return window;
    return target != nullptr ? target->getTopLevelComponent() : nullptr;
}
} // namespace

VTSoundPackTooltipSupporter::VTSoundPackTooltipSupporter() : m_lookAndFeel (std::make_unique<VTDarkCallOutBoxLookAndFeel>())
{
}

VTSoundPackTooltipSupporter::~VTSoundPackTooltipSupporter()
{
    if (m_currentPanel != nullptr)
    {
        juce::Desktop::getInstance().getAnimator().cancelAnimation (m_currentPanel.get(), false);
        m_currentPanel->setLookAndFeel (nullptr);
    }
    m_lookAndFeel = nullptr;
    m_currentPanel = nullptr;
}

void VTSoundPackTooltipSupporter::displayPanel (juce::Component* target, const juce::String& text)
{
    auto* parent = panelParentFor (target);
    if (target == nullptr || parent == nullptr)
        return;

    const auto targetArea = parent->getLocalArea (target->getParentComponent(), target->getBounds()).translated (0, 5);

    auto label = std::make_unique<juce::Label> ("label", text);
    const auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (18.0f);
    label->setFont (font);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setJustificationType (juce::Justification::centred);
    label->setMinimumHorizontalScale (1.0f);
    label->setSize ((int)std::ceil (font.getStringWidthFloat (text)) + 10, (int)font.getHeight());

    if (m_currentPanel != nullptr)
    {
        juce::Desktop::getInstance().getAnimator().cancelAnimation (m_currentPanel.get(), false);
        m_currentPanel->setLookAndFeel (nullptr);
        m_currentPanel = nullptr;
    }

    m_currentPanel = std::make_unique<VTCallOutBox> (std::move (label), targetArea, parent, VTCallOutBox::ABOVE);
    m_currentPanel->setArrowSize (3.0f);
    m_currentPanel->setLookAndFeel (m_lookAndFeel.get());
    m_currentPanel->setAlpha (0.0f);

    if (!(m_currentPanel->isVisible() && m_currentPanel->getAlpha() >= 1.0f))
    {
        m_currentPanel->setAlpha (0.0f);
        m_currentPanel->setVisible (true);
        juce::Desktop::getInstance().getAnimator().animateComponent (m_currentPanel.get(), m_currentPanel->getBounds(), 1.0f, 150,
                                                                     false, 1.0, 1.0);
    }
}

void VTSoundPackTooltipSupporter::fadeOutPanel()
{
    if (m_currentPanel == nullptr)
        return;

    if (m_currentPanel->isShowing())
        juce::Desktop::getInstance().getAnimator().fadeOut (m_currentPanel.get(), 150);
    m_currentPanel->setVisible (false);
}

juce::int64 VTSoundPackTooltipSupporter::sumDownloadedBytes (juce::int64 packKey)
{
    const auto userFolder = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, false);
    juce::int64 sum = 0;

    try
    {
        DBWrapper database;
        database.forEachPackSoundMapping (
            packKey,
            [&] (const PackSoundMapping& row)
            {
                const auto relative = juce::String::fromUTF8 (row.relativePath.c_str());
                // Only a relative path inside the user's folder names a file of the pack.
                if (userFolder == juce::File() || relative.isEmpty() || !VTMediaLibFile::isContainedRelativePath (relative)
                    || relative.startsWithChar ('~'))
                {
                    VTLogger::writeToLog ("Pack files: a mapped path is not inside the user's folder, not counted: " + relative,
                                          LogLevel::Info);
                    return;
                }

                const auto file = userFolder.getChildFile (relative);
                if (!PathGuard::isContentInside (file, userFolder))
                {
                    VTLogger::writeToLog ("Pack files: a mapped path is not inside the user's folder, not counted: " + relative,
                                          LogLevel::Info);
                    return;
                }

                if (file.existsAsFile())
                    sum += row.fileSize;
            });
    }
    catch (const std::system_error& error)
    {
        VTLogger::writeToLog (juce::String::fromUTF8 (error.what()), LogLevel::Error);
    }

    return sum;
}

juce::String VTSoundPackTooltipSupporter::generateDownloadSizeString (std::shared_ptr<VTSoundPack> pack)
{
    if (pack == nullptr || pack->items + pack->offlineItems <= 0)
        return "No sounds to download";

    if (pack->isAllMediaFilesLocal (false) || pack->getProgress() == 1.0f)
        return "All sounds have been downloaded";

    const auto key = SoundPackId::keyOf (pack->id, pack->offline);
    const auto remaining = juce::jmax ((juce::int64)0, pack->downloadSize - sumDownloadedBytes (key));
    return "Download " + VTMediaLibFile::formatFileSize ((juce::uint64)remaining, 0);
}
