#include "ui/dialogs/VTCreateSoundPackDialog.h"

#include "app/MediaLibHelper.h"
#include "app/VTUIModel.h"
#include "library/SoundPacksManager.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/lookandfeel/VTModalWindowLookAndFeel.h"

VTCreateSoundPackDialogContent::VTCreateSoundPackDialogContent (PackType type, std::shared_ptr<VTSoundPack> pack)
    : m_type (type), m_pack (std::move (pack))
{
    const bool editing = m_pack != nullptr;
    const juce::String kind = type == PackType::Collection ? "collection" : "pack";
    m_heading.setText ((editing ? "Edit " : "Create ") + kind, juce::dontSendNotification);
    m_heading.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (20.0f));
    m_heading.setColour (juce::Label::textColourId, juce::Colours::white);
    m_title.setTextToShowWhenEmpty ("Title", juce::Colours::grey);
    if (editing)
        m_title.setText (m_pack->name, false);
    m_create.setButtonText (editing ? "Save" : "Create");
    m_create.onClick = [this] { submit(); };
    m_cancel.onClick = [this]
    {
        if (onDone != nullptr)
            onDone();
    };
    for (auto* c : std::initializer_list<juce::Component*> { &m_heading, &m_title, &m_create, &m_cancel })
        addAndMakeVisible (c);
}

void VTCreateSoundPackDialogContent::setInfo (const std::shared_ptr<PostImportTask>& task)
{
    m_task = task;
    if (m_task != nullptr && m_task->m_folderName.isNotEmpty() && m_title.isEmpty())
        m_title.setText (m_task->m_folderName, false);
}

void VTCreateSoundPackDialogContent::submit()
{
    const auto title = m_title.getText().trim();
    if (title.isEmpty())
        return;

    auto pack = m_pack != nullptr ? m_pack : std::make_shared<VTSoundPack>();
    pack->type = m_type;
    pack->name = title;

    auto action = std::make_shared<PostTaskAction>();
    if (m_task != nullptr && m_pack == nullptr)
    {
        // Once the collection exists, the items the dialog was given join it.
        action->setPostAction (
            [pack, items = m_task->m_files]
            {
                if (pack->id == 0 || items.isEmpty())
                    return true;
                juce::Array<juce::int64> ids;
                for (auto* item : items)
                    ids.add (MediaLibHelper::getListId (*item));
                SoundPacksManager::getInstance()->addToPackAsync (
                    SoundPackId { SoundPackId::keyOf (pack->id, pack->offline), pack->type }, ids, nullptr);
                return true;
            });
    }
    SoundPacksManager::getInstance()->addOrEditPackAsync (pack, {}, {}, action);
    if (onDone != nullptr)
        onDone();
}

void VTCreateSoundPackDialogContent::paint (juce::Graphics& g)
{
    g.setColour (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainAreaBackgroundColour());
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
}

void VTCreateSoundPackDialogContent::resized()
{
    auto area = getLocalBounds().reduced (20);
    m_heading.setBounds (area.removeFromTop (30));
    area.removeFromTop (10);
    m_title.setBounds (area.removeFromTop (32));
    auto buttons = area.removeFromBottom (32);
    m_create.setBounds (buttons.removeFromRight (120));
    buttons.removeFromRight (10);
    m_cancel.setBounds (buttons.removeFromRight (120));
}

VTCreateSoundPackDialog::VTCreateSoundPackDialog (PackType type, std::shared_ptr<VTSoundPack> pack)
    : IVTDialog (pack != nullptr ? "Edit" : "Create", std::make_unique<VTModalWindowLookAndFeel>())
    , m_content (type, std::move (pack))
{
    setSize (460, 200);
    m_content.onDone = [this] { close(); };
    installContent (m_content);
}

VTCreateSoundPackDialog::~VTCreateSoundPackDialog()
{
    releaseContent (m_content);
}
