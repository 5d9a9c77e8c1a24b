/*
 * Opens the application's dialogs on real data and keeps a button disabled until the data behind
 * it is there. With a signed-in user the constructor starts the pack and collection loads and a
 * timer; the timer fetches the two lists from the packs manager and refreshes the buttons. Both
 * the enabled state and open() rely on getPackFor(), so a button and its dialog use the same
 * search. The table of button texts, the button array and the Choice enum share one order.
 */
#include "ui/pages/DialogsPage.h"

#include "app/MediaLibHelper.h"
#include "library/SoundPacksManager.h"
#include "model/PackFilterModel.h"
#include "model/VTUser.h"
#include "ui/dialogs/VTReadMoreDialog.h"
#include "ui/dialogs/VTShareCollectionDialog.h"
#include "ui/dialogs/VTUserProfileDialog.h"
#include "ui/lookandfeel/VTFonts.h"

namespace
{
// Must stay in the order of DialogsPage::Choice, since the constructor and refreshButtons() cast
// the index to that enum.
const char* const buttonTexts[] = { "Read more: long description",
                                    "Read more: heading line",
                                    "Read more: blank lines first",
                                    "Share collection",
                                    "Creator profile",
                                    "Profile without creator" };

// Returns the first match in list order, skipping null entries; a null list or no match gives an
// empty pointer, which the callers read as not ready.
std::shared_ptr<VTSoundPack> findPack (PackListModel* model, const std::function<bool (const VTSoundPack&)>& matches)
{
    if (model == nullptr)
        return {};
    for (int i = 0; i < model->size(); ++i)
        if (auto pack = model->getDataPointer (i); pack != nullptr && matches (*pack))
            return pack;
    return {};
}

// The comparison is strict, so the earliest of equally long texts wins: lengths 40, 90, 90 give
// the second pack. If every description is empty, the first pack is still returned.
std::shared_ptr<VTSoundPack> longestDescription (PackListModel* model)
{
    std::shared_ptr<VTSoundPack> best;
    if (model != nullptr)
        for (int i = 0; i < model->size(); ++i)
            if (auto pack = model->getDataPointer (i);
                pack != nullptr && (best == nullptr || pack->description.length() > best->description.length()))
                best = pack;
    return best;
}

// An empty text does not count as starting blank, so a pack without a description matches neither
// of the two searches that look at the first character.
bool startsBlank (const juce::String& text)
{
    return text.isNotEmpty() && juce::CharacterFunctions::isWhitespace (text[0]);
}
} // namespace

DialogsPage::DialogsPage()
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_title.setText ("Dialogs", juce::dontSendNotification);
    m_title.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (22.0f));
    addAndMakeVisible (m_title);

    for (int i = 0; i < (int)std::size (buttonTexts); ++i)
    {
        auto* button = m_buttons.add (new juce::TextButton (buttonTexts[i]));
        button->onClick = [this, i] { open ((Choice)i); };
        addAndMakeVisible (button);
    }

    // The catalogue's packs and the user's collections, as the library views load them; only with a user.
    if (auto user = VTUser::getSignedInUser(); user != nullptr && juce::String (user->email).isNotEmpty())
    {
        auto* packs = SoundPacksManager::getInstance();
        auto filter = std::make_shared<PackFilterModel>();
        filter->mediaType = MediaType::Factory;
        filter->abortPrevious = false;
        packs->loadPacksAsync (MediaType::Factory, filter);
        packs->reloadCollections();
        // The loads are asynchronous, so their results are picked up by polling. Without a user
        // the timer does not start and the lists stay null, which keeps the pack buttons disabled.
        startTimer (200);
    }

    appColourThemeChanged();
    // Sets the right state before the first tick, and the only one when no timer runs.
    refreshButtons();
}

DialogsPage::~DialogsPage()
{
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

std::shared_ptr<VTSoundPack> DialogsPage::getPackFor (Choice choice) const
{
    switch (choice)
    {
    case Choice::longDescription:
        return longestDescription (m_packs.get());
    case Choice::noSubtitle:
        // The first character separates this case from the next one: without a subtitle, a
        // description that begins "Intro" belongs here and one that begins with a line break
        // belongs to blankLinesFirst.
        return findPack (m_packs.get(),
                         [] (const VTSoundPack& p)
                         { return p.subtitle.isEmpty() && p.description.isNotEmpty() && !startsBlank (p.description); });
    case Choice::blankLinesFirst:
        return findPack (m_packs.get(),
                         [] (const VTSoundPack& p) { return p.subtitle.isEmpty() && startsBlank (p.description); });
    case Choice::shareCollection:
        return findPack (m_collections.get(), [] (const VTSoundPack&) { return true; });
    // The profile card is made from a user, not a pack, so these choices have none.
    case Choice::profile:
    case Choice::profileWithoutCreator:
        break;
    }
    return {};
}

bool DialogsPage::open (Choice choice)
{
    IVTDialog* dialog = nullptr;
    switch (choice)
    {
    case Choice::longDescription:
    case Choice::noSubtitle:
    case Choice::blankLinesFirst:
        if (auto pack = getPackFor (choice))
            dialog = new VTReadMoreDialog (pack);
        break;
    case Choice::shareCollection:
        if (auto pack = getPackFor (choice))
            dialog = new VTShareCollectionDialog (pack);
        break;
    case Choice::profile:
        if (auto user = VTUser::getSignedInUser())
            dialog = new VTUserProfileDialog (user);
        break;
    case Choice::profileWithoutCreator:
        dialog = new VTUserProfileDialog (nullptr);
        break;
    }
    // Still null when the pack or the user was missing, so the caller gets false and nothing is
    // shown.
    if (dialog == nullptr)
        return false;
    MediaLibHelper::showDialog (dialog, this);
    return true;
}

void DialogsPage::timerCallback()
{
    // A tick never creates the manager. The lists are fetched again each time, so a list that the
    // manager has replaced is taken up too.
    if (auto* packs = SoundPacksManager::getInstanceWithoutCreating())
    {
        m_packs = packs->getModel (MediaType::Factory);
        m_collections = packs->getModel (MediaType::UserCollections);
    }
    refreshButtons();
}

void DialogsPage::refreshButtons()
{
    const bool signedIn = VTUser::getSignedInUser() != nullptr;
    for (int i = 0; i < m_buttons.size(); ++i)
    {
        const auto choice = (Choice)i;
        // The card without a creator needs no data and is ready at once, the profile needs a
        // signed-in user, and the others need a pack that fits.
        const bool ready
            = choice == Choice::profileWithoutCreator || (choice == Choice::profile ? signedIn : getPackFor (choice) != nullptr);
        m_buttons[i]->setEnabled (ready);
    }
}

void DialogsPage::paint (juce::Graphics& g)
{
    g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainAreaBackgroundColour());
}

void DialogsPage::resized()
{
    auto area = getLocalBounds().reduced (24);
    m_title.setBounds (area.removeFromTop (36));
    area.removeFromTop (12);
    for (auto* button : m_buttons)
    {
        button->setBounds (area.removeFromTop (34).withWidth (juce::jmin (280, area.getWidth())));
        area.removeFromTop (10);
    }
}

void DialogsPage::appColourThemeChanged()
{
    m_title.setColour (juce::Label::textColourId,
                       UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainTitleFontColour());
    repaint();
}
