/*
 * Offers two buttons that open tag dialogs, one for managing tags and one for editing the tags of
 * selected sounds. The selection is not kept here: it is read from a neighbouring sounds page when
 * the button is clicked. One editor is created with the page, refilled for each opening and lent
 * to a new dialog.
 */
#include "ui/pages/TagsPage.h"

#include "app/MediaLibHelper.h"
#include "ui/dialogs/VTEditTagDialog.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/pages/SoundsPage.h"
#include "ui/tags/VTTagsPanelDialog.h"

TagsPage::TagsPage() : m_editor (std::make_unique<VTTagsPanelEditor>())
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_title.setText ("Tags", juce::dontSendNotification);
    m_title.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (22.0f));
    addAndMakeVisible (m_title);

    m_hint.setText ("Select sounds on the \"Sounds\" page, then edit their tags here.", juce::dontSendNotification);
    addAndMakeVisible (m_hint);

    m_manageTags.onClick = [this] { openManageTags(); };
    // The selection is fetched at the click, so changes made on the sounds page since the last
    // opening count.
    m_editTags.onClick = [this] { openEditorFor (getSelectedSounds()); };
    addAndMakeVisible (m_manageTags);
    addAndMakeVisible (m_editTags);

    // Gives the labels their first colours through the same code that a later theme change runs.
    appColourThemeChanged();
}

TagsPage::~TagsPage()
{
    m_editor.reset();
    // The model outlives the page, so the page must leave its listeners or a later theme change
    // would call a destroyed object.
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void TagsPage::openManageTags()
{
    MediaLibHelper::showDialog (new VTEditTagDialog(), this);
}

bool TagsPage::openEditorFor (const juce::Array<VTMediaLibFile*>& files)
{
    if (files.isEmpty())
        return false;

    // The editor is filled before the dialog that shows it is built. The dialog gets a plain
    // pointer while the page keeps ownership, so the page must outlive the dialog.
    m_editor->prepareForFiles (files);
    MediaLibHelper::showDialog (new VTTagsPanelDialog (m_editor.get()), this);
    return true;
}

// Looks only among the direct children of this page's parent, and the first sounds page found
// decides, even if its selection is empty.
juce::Array<VTMediaLibFile*> TagsPage::getSelectedSounds()
{
    // The sounds selected on a sounds page beside this one.
    if (auto* parent = getParentComponent())
        for (auto* sibling : parent->getChildren())
            if (auto* sounds = dynamic_cast<SoundsPage*> (sibling))
                return sounds->getList().getSelectedData();
    return {};
}

void TagsPage::paint (juce::Graphics& g)
{
    g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainAreaBackgroundColour());
}

void TagsPage::resized()
{
    auto area = getLocalBounds().reduced (20);
    m_title.setBounds (area.removeFromTop (34));
    m_hint.setBounds (area.removeFromTop (24));
    area.removeFromTop (10);
    auto row = area.removeFromTop (30);
    m_manageTags.setBounds (row.removeFromLeft (160));
    row.removeFromLeft (10);
    // The row needs 390 pixels in all; removeFromLeft gives no more than is left, so on a page 400
    // wide this button shrinks to 190.
    m_editTags.setBounds (row.removeFromLeft (220));
}

void TagsPage::appColourThemeChanged()
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    m_title.setColour (juce::Label::textColourId, theme->getMainTitleFontColour());
    m_hint.setColour (juce::Label::textColourId, theme->getFilterPanelFontColourOff());
    repaint();
}
