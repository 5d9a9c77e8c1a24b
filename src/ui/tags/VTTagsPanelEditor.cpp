/*
 * Shows the tags, key and tempo that a set of library items share, and writes the user's changes
 * back to all of those items. An opening goes through prepareForFiles, which finds the common
 * values and records them as a baseline; closing the dialog calls bindTagsToFiles, which applies
 * only what differs from it. In between, the chips of m_activeTagsSection are the working state:
 * list choices, toggles and chip removals all end there, and the chosen tags and key are read from
 * them alone. Lists and chips update each other through listener callbacks, and
 * m_restoringSelection stops the echo while code sets the list selections.
 */
#include "ui/tags/VTTagsPanelEditor.h"

#include "app/MediaLibHelper.h"
#include "library/MediaLibManager.h"
#include "ui/tags/VTTagsPanelDialog.h"

#include <map>

namespace
{
const juce::String SUB_TITLE_TEXT ("Editing the tags of ");

constexpr int loopsGlyph = 0xE9CD;
constexpr int oneShotsGlyph = 0xE9BC;

// Looked up anew on every call, so a caller gets the present theme after a switch; do not keep the
// reference.
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

// Only the size of the label's own font is changed, so the typeface of LabelType stays. The scale
// of 1.0 stops JUCE from squeezing text into a narrow label, which is why resized() measures the
// text to set the width.
template <typename LabelType>
std::unique_ptr<LabelType> createLabel (const juce::String& name, const juce::String& text, float pointHeight)
{
    auto label = std::make_unique<LabelType> (name, text);
    label->setFont (label->getFont().withPointHeight (pointHeight));
    label->setMinimumHorizontalScale (1.0f);
    return label;
}

/** The tags by lookup id, in ascending order; empty pointers skipped. */
std::map<int, std::shared_ptr<VTMediaLibTag>> byKey (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags)
{
    // emplace keeps the first tag of an id: the ids 7, 3, 7 give 3 and 7, and the second object
    // for 7 is dropped.
    std::map<int, std::shared_ptr<VTMediaLibTag>> keyed;
    for (const auto& tag : tags)
        if (tag != nullptr)
            keyed.emplace (tag->getLookupId(), tag);
    return keyed;
}

/** The manager's object for the key; the given one when the manager has none (a tag it has not loaded yet must
    still leave or reach the items). */
std::shared_ptr<VTMediaLibTag> resolve (int key, const std::shared_ptr<VTMediaLibTag>& given)
{
    if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
        if (auto known = manager->accessTagByID (key))
            return known;
    return given;
}

/** The tags the five lists do not show but that an opening still shows as chips: the main types. */
bool isMainTypeTag (const std::shared_ptr<VTMediaLibTag>& tag)
{
    // Both fields are tested: a MainType tag whose mainType is None counts as an ordinary tag and
    // gets no chip of its own on opening.
    return tag != nullptr && tag->type == TagType::MainType && tag->mainType != TagMainType::None;
}

// Key tags are objects this editor makes for its Key list. An item holds its key as text in m_key,
// so these tags must be kept out of everything that binds tags to items.
bool isKeyTag (const std::shared_ptr<VTMediaLibTag>& tag)
{
    return tag != nullptr && tag->type == TagType::Key;
}

std::shared_ptr<TagsListModel> libraryTags()
{
    // Asked for without creating it, so a look at the tags does not start a library. The list is
    // shared with the manager: hold its lock while reading m_items.
    if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
        return manager->m_tagsModel;
    return {};
}
} // namespace

// The position gives each key tag its lookup id: "D#" is at index 3 and gets firstKeyTagId + 3.
// The same text is written to the items' m_key. Only sharps are listed, so an item with "Db"
// matches no row.
const juce::StringArray VTTagsPanelEditor::keyNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

VTTagsPanelEditor::VTTagsPanelEditor (std::shared_ptr<TagsListModel> tags) : juce::Component ("VTTagsPanelEditor")
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_titleLabel = createLabel<RobotoBoldLabel> ("titleLabel", "Edit tags", 28.0f);
    m_subTitleLabel = createLabel<RobotoRegularLabel> ("subTitleLabel", SUB_TITLE_TEXT, 13.0f);
    addAndMakeVisible (*m_titleLabel);
    addAndMakeVisible (*m_subTitleLabel);

    m_searchBar = std::make_unique<VTTagsPanelComponents::TagsSearchBar> ("searchBar");
    m_searchBar->addListener (this);
    addAndMakeVisible (*m_searchBar);

    m_searchBarResult = std::make_unique<juce::Label> ("searchBarResult", juce::String());
    m_searchBarResult->setFont (m_searchBarResult->getFont().withHeight (12.0f).italicised());
    m_searchBarResult->setMinimumHorizontalScale (1.0f);
    m_searchBarResult->setBorderSize ({ 0, 2, 0, 0 });
    addChildComponent (*m_searchBarResult);

    m_loopsButton = std::make_unique<VTIconWithTextToggleButton> ("loopsButton", static_cast<VTIcomoonIcons::ICON> (loopsGlyph),
                                                                  24.0f, "Loops", VTIconWithTextLookAndFeel::TEXT_RIGHT);
    m_oneShotsButton
        = std::make_unique<VTIconWithTextToggleButton> ("oneShotsButton", static_cast<VTIcomoonIcons::ICON> (oneShotsGlyph),
                                                        24.0f, "One shots", VTIconWithTextLookAndFeel::TEXT_RIGHT);

    for (auto* toggle : { m_loopsButton.get(), m_oneShotsButton.get() })
    {
        toggle->addListener (this);
        // The shared radio group makes the two exclusive. Clicking one turns the other off with a
        // click message of its own, so buttonClicked also runs for that one and takes its chip
        // away. A click on the toggle that is on leaves it on; removing its chip is what turns it
        // off.
        toggle->setRadioGroupId (1);
        toggle->setClickingTogglesState (true);
        addAndMakeVisible (*toggle);
    }

    // The given list comes first, then the library's, then an empty one, so that the proxies below
    // have a list in every case.
    if (tags == nullptr)
        tags = libraryTags();
    if (tags == nullptr)
        tags = std::make_shared<TagsListModel>();

    // The keys are not library tags, so they get a list of their own, and keyIds limits the Key
    // proxy to exactly these ids.
    auto keys = std::make_shared<TagsListModel>();
    std::set<int> keyIds;
    for (int i = 0; i < keyNames.size(); ++i)
    {
        keys->m_items.add (
            std::make_shared<VTMediaLibTag> (firstKeyTagId + i, TagType::Key, keyNames[i], juce::StringArray(), 0));
        keyIds.insert (firstKeyTagId + i);
    }

    using VTTagsPanelModels::SortFilterTagsListModel;
    // The order must match the model indices such as typeModel and keyModel, which pick the lists
    // everywhere else. Key must stay last: prepareForFiles treats every index below keyModel as a
    // list of library tags.
    m_sortFilterModels.add (new SortFilterTagsListModel (TagType::Type, tags));
    m_sortFilterModels.add (new SortFilterTagsListModel (TagType::Mood, tags));
    m_sortFilterModels.add (new SortFilterTagsListModel (TagType::Genre, tags));
    m_sortFilterModels.add (new SortFilterTagsListModel (TagType::ExtraType, tags));
    m_sortFilterModels.add (new SortFilterTagsListModel (TagType::Key, keys));

    for (int i = 0; i < numModels; ++i)
    {
        auto* proxy = m_sortFilterModels[i];
        proxy->setAcceptAllWithoutIds (true);
        proxy->filter ({}, i == keyModel ? keyIds : std::set<int>());
        // Called directly rather than left to the proxy's posted notification, so that the list
        // model made next finds its rows in place.
        proxy->filterChanged();
        auto* listbox = m_tagsListboxModels.add (new VTTagsPanelModels::TagsListboxModel (proxy));
        listbox->addListener (this);
        // Key takes one row because an item has a single m_key. Type takes one as well, and
        // selectedTagsChanged relies on both when it decides whether a hidden chip gives way.
        listbox->setMultipleSelection (i != keyModel && i != typeModel);
    }

    // The order here is the order on screen, left to right in resized(), and differs from the
    // model order; hence the lookups by index name.
    m_filterSections.add (new VTTagsPanelComponents::FilterSection ("Type", m_tagsListboxModels[typeModel], nullptr));
    m_filterSections.add (new VTTagsPanelComponents::FilterSection ("Instrument", m_tagsListboxModels[instrumentModel], nullptr));
    m_filterSections.add (new VTTagsPanelComponents::FilterSection ("Mood", m_tagsListboxModels[moodModel], nullptr));
    m_filterSections.add (new VTTagsPanelComponents::FilterSection ("Genre", m_tagsListboxModels[genreModel], nullptr));
    m_filterSections.add (new VTTagsPanelComponents::FilterSection ("Key", m_tagsListboxModels[keyModel], nullptr));
    for (auto* section : m_filterSections)
        addAndMakeVisible (section);

    m_activeTagsSection = std::make_unique<VTTagsPanelComponents::ActiveTagsSection>();
    auto* view = m_activeTagsSection->getTagsView();
    view->setItemWidth (85);
    view->setItemHeight (20);
    view->setColumnGap (30);
    view->setRowGap (10);
    view->setMargins ({ 0, 0, 0, 0 });
    m_activeTagsSection->setContentBorder ({ 5, 10, 5, 10 });
    m_activeTagsSection->setTitleVisible (false);
    m_activeTagsSection->addListener (this);
    addAndMakeVisible (*m_activeTagsSection);

    m_tempoLabel = std::make_unique<juce::Label> ("m_tempoLabel", "Tempo");
    m_tempoLabel->setFont (m_tempoLabel->getFont().withPointHeight (13.0f));
    m_tempoLabel->setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (*m_tempoLabel);

    m_tempoPanel = std::make_unique<VTIntervalPanel> (true);
    m_tempoPanel->addListener (this);
    addAndMakeVisible (*m_tempoPanel);

    m_saveButton = std::make_unique<VTModalWindowsTextButton> ("saveButton", "SAVE");
    m_saveButton->addListener (this);
    addAndMakeVisible (*m_saveButton);

    // Must come after all children are made, since it colours them without checking for null.
    updateColours();
}

VTTagsPanelEditor::~VTTagsPanelEditor()
{
    // A dialog still showing the editor goes first: it must not keep a pointer to a deleted content.
    if (auto* dialog = m_dialog)
    {
        // Cleared before the call, so the dialog finds that it is no longer this editor's and does
        // not call back to clear it. Edits still pending are dropped on this path: editorDeleted()
        // goes straight to IVTDialog::close(), past the step that applies them.
        m_dialog = nullptr;
        dialog->editorDeleted();
    }

    m_searchBar->removeListener (this);
    m_loopsButton->removeListener (this);
    m_oneShotsButton->removeListener (this);
    for (auto* model : m_tagsListboxModels)
        model->removeListener (this);
    m_activeTagsSection->removeListener (this);
    m_tempoPanel->removeListener (this);
    m_saveButton->removeListener (this);

    // Taken down from the users to the used: first the views, then the list models the sections
    // were given, then the proxies those models wrap.
    m_activeTagsSection.reset();
    m_filterSections.clear();
    m_tagsListboxModels.clear();
    m_sortFilterModels.clear();

    UIModel::VTUIModel::getInstance()->removeListener (this);
}

//==============================================================================
void VTTagsPanelEditor::resetLists()
{
    // Set without notification, so searchTextChanged does not run; the loop below clears the
    // filters itself.
    m_searchBar->getField().setText ({}, juce::dontSendNotification);
    m_searchBarResult->setText ({}, juce::dontSendNotification);
    m_searchBarResult->setVisible (false);

    for (int i = 0; i < numModels; ++i)
    {
        auto* proxy = m_sortFilterModels[i];
        // Passing the proxy its own ids back changes only the search text. With an empty set
        // instead, the Key list would lose its limit to the twelve keys.
        proxy->filter ({}, proxy->getTagIds());
        // The rows now (they would otherwise come with the proxy's posted notification), so that the items'
        // tags can be chosen in them at once.
        proxy->filterChanged();
        m_tagsListboxModels[i]->modelChanged();
    }
}

// Loads what the items have in common into the lists, chips, toggles and tempo knob, and records
// it as the baseline for bindTagsToFiles. fallbackTempo applies when the items share no tempo
// above zero; a negative one leaves the knob where it stands.
void VTTagsPanelEditor::prepareForFiles (const juce::Array<VTMediaLibFile*>& files, int fallbackTempo)
{
    // Comes first, because a row hidden by an earlier search could not be chosen for the new
    // items.
    resetLists();

    for (auto* model : m_tagsListboxModels)
        model->clearSelection (false);
    m_loopsButton->setToggleState (false, juce::dontSendNotification);
    m_oneShotsButton->setToggleState (false, juce::dontSendNotification);
    m_commonTags.clear();
    m_tempoChanged = false;

    m_files.clearQuick();
    m_fileIds.clearQuick();
    for (auto* file : files)
    {
        if (file == nullptr || m_files.contains (file))
            continue;
        // Both arrays grow together, null and repeated items being left out of both: liveFiles
        // pairs them by index.
        m_files.add (file);
        m_fileIds.add (file->getLookupId());
    }

    // The tags every item has, by lookup id, as the tag list holds them now (one it does not hold yet is not shown).
    if (!m_files.isEmpty())
    {
        // Starts with the first item's tags and strikes out every id a further item lacks. With
        // the ids {2, 5, 9}, {5, 9} and {1, 9} it goes from 2, 5, 9 to 5, 9 and ends with 9. Each
        // content lock is released before the next item's is taken, so two are not held at once
        // here.
        std::map<int, std::shared_ptr<VTMediaLibTag>> common;
        {
            const juce::ScopedLock sl (m_files.getFirst()->m_contentLock);
            common = byKey (m_files.getFirst()->getCurrentTags());
        }

        for (int i = 1; i < m_files.size() && !common.empty(); ++i)
        {
            const juce::ScopedLock sl (m_files[i]->m_contentLock);
            const auto other = byKey (m_files[i]->getCurrentTags());
            // erase() returns the next entry, so the loop does not step on from an iterator that
            // has become invalid.
            for (auto it = common.begin(); it != common.end();)
                it = other.count (it->first) == 0 ? common.erase (it) : std::next (it);
        }

        for (const auto& entry : common)
            m_commonTags.add (entry.second);
    }

    // Chosen in the lists, each in one pass (a sound may carry thousands of tags); main types as chips of their
    // own with their toggle on. The lists tell their other listeners once each; the chips are made once, after.
    juce::Array<std::shared_ptr<VTMediaLibTag>> chips, listed;
    for (const auto& tag : m_commonTags)
        (isMainTypeTag (tag) ? chips : listed).add (tag);

    // The key they share, matched to the Key list whatever its case; what the list cannot show stays unchosen.
    m_key.clear();
    std::shared_ptr<VTMediaLibTag> keyTag;
    if (!m_files.isEmpty())
    {
        // Keys are compared trimmed and without regard to case, so " c#" and "C#" count as shared.
        // If the first item has no key, nothing is shared and the row loop below does not run.
        const auto key = m_files.getFirst()->m_key.trim();
        bool shared = key.isNotEmpty();
        for (auto* file : m_files)
            shared = shared && file->m_key.trim().equalsIgnoreCase (key);

        auto& keys = *m_tagsListboxModels[keyModel];
        for (int row = 0; shared && row < keys.getNumRows(); ++row)
            if (auto tag = keys.getTag (row); tag != nullptr && tag->value.equalsIgnoreCase (key))
            {
                keyTag = tag;
                // Takes the list's spelling, which getChosenKey returns too, so items with "c#" do
                // not look edited on saving. A key without a row leaves m_key empty, equal to the
                // empty chosen key, so the items keep their own unless the user picks one.
                m_key = tag->value;
                break;
            }
    }

    {
        // Makes selectedTagsChanged return at once, so the chips are not rebuilt after each list.
        // The old value comes back at the end of the block.
        const juce::ScopedValueSetter<bool> restoring (m_restoringSelection, true);
        for (int i = 0; i < keyModel; ++i)
            m_tagsListboxModels[i]->selectTags (listed, true);
        if (keyTag != nullptr)
            m_tagsListboxModels[keyModel]->selectTags ({ keyTag }, true);
    }

    for (auto* model : m_tagsListboxModels)
        chips.addArray (model->getSelectedTags());
    m_activeTagsSection->setTags (chips);
    updateMainTypesButtons();

    // The knob starts at the tempo they share.
    int tempo = 0;
    // Falls to 0 at the first difference and stays there: 120, 120, 90 gives 120, 120, 0, and any
    // later item either differs from 0 or is 0 itself.
    for (auto* file : m_files)
        tempo = (file == m_files.getFirst() || file->m_tempo == tempo) ? file->m_tempo : 0;
    if (tempo <= 0)
        tempo = fallbackTempo >= 0 ? fallbackTempo : getTempoValue();
    m_tempoPanel->setValues (tempo, VTIntervalPanel::maximumTempo, false);
    // Read back from the knob instead of copied from tempo, so that a value the knob holds
    // differently is not taken for a change by the user.
    m_openingTempo = getTempoValue();

    // Taken from the chips, not from m_commonTags. A common tag that got no chip is then missing
    // from both the old and the new set, and saving does not remove it from the items.
    m_openingTags = getChosenTags();

    m_subTitleLabel->setText (SUB_TITLE_TEXT + juce::String (m_files.size()) + " files", juce::dontSendNotification);
    updateColours();
    // The subtitle's width follows its text, which has just changed.
    resized();
}

//==============================================================================
int VTTagsPanelEditor::getTempoValue() const
{
    // Only the left end is the tempo; prepareForFiles puts the right end at maximumTempo.
    return m_tempoPanel->getIntervalBar()->getLeftValue();
}

juce::Array<std::shared_ptr<VTMediaLibTag>> VTTagsPanelEditor::getChosenTags() const
{
    auto tags = m_activeTagsSection->getTags();
    tags.removeIf ([] (const std::shared_ptr<VTMediaLibTag>& tag) { return tag == nullptr || isKeyTag (tag); });
    return tags;
}

// Empty when there is no key chip. If the opening had a key, bindTagsToFiles takes that as a
// change and clears the key of every item.
juce::String VTTagsPanelEditor::getChosenKey() const
{
    for (const auto& tag : m_activeTagsSection->getTags())
        if (isKeyTag (tag))
            return tag->value;
    return {};
}

juce::Array<VTMediaLibFile*> VTTagsPanelEditor::liveFiles() const
{
    juce::Array<VTMediaLibFile*> live;
    if (MediaLibManager::getInstanceWithoutCreating() == nullptr)
        return live;

    // The manager keeps every item it made until it goes (deleted ones aside, out of its maps): an item is
    // still in the library when its id still leads to it.
    for (int i = 0; i < m_files.size(); ++i)
    {
        auto* file = m_files.getUnchecked (i);
        // The id noted at opening is tried first, then the present one, so an item whose id has
        // changed meanwhile is still found. Comparing pointers rules out an id that now leads to
        // another object.
        if (MediaLibHelper::getFileById (m_fileIds[i]) == file || MediaLibHelper::getFileById (file->getLookupId()) == file)
            live.add (file);
    }
    return live;
}

// Brings the differences from the baseline into the items still in the library, first in memory,
// then through the manager or MediaLibHelper. The values are read before the baseline is moved, as
// both are needed for the comparison.
void VTTagsPanelEditor::bindTagsToFiles()
{
    auto files = liveFiles();
    const auto tags = getChosenTags();
    const auto key = getChosenKey();
    const bool keyChanged = key != m_key;
    const int tempo = getTempoValue();
    const bool tempoChanged = m_tempoChanged;

    if (tempoChanged)
        for (auto* file : files)
            file->m_tempo = tempo;

    if (keyChanged)
        for (auto* file : files)
            file->m_key = key;

    juce::Array<std::shared_ptr<VTMediaLibTag>> added, removed;
    // Runs even when no tag differs, because it also posts each item's change message. Tempo and
    // key are set before it, so listeners find them in place.
    bindUnbindTagsLocally (tags, files, m_openingTags, added, removed);

    // What is written is the new baseline: a second close writes nothing more.
    m_openingTags = tags;
    m_key = key;
    m_openingTempo = tempo;
    m_tempoChanged = false;

    if (files.isEmpty())
        return;

    // Used unchecked below: without a manager liveFiles returns no items, and that case has
    // already returned.
    auto* manager = MediaLibManager::getInstanceWithoutCreating();
    // A new tempo or key sends the items as a whole, their tags already changed in memory.
    // Otherwise only the tag differences are sent.
    if (tempoChanged || keyChanged)
    {
        manager->editFilesAsync (files);
    }
    else
    {
        MediaLibHelper::bindUnbindTags (files, added, true);
        MediaLibHelper::bindUnbindTags (files, removed, false);
    }
}

//==============================================================================
void VTTagsPanelEditor::bindUnbindTagsLocally (const juce::Array<std::shared_ptr<VTMediaLibTag>>& newTags,
                                               const juce::Array<VTMediaLibFile*>& files,
                                               const juce::Array<std::shared_ptr<VTMediaLibTag>>& oldTags,
                                               juce::Array<std::shared_ptr<VTMediaLibTag>>& added,
                                               juce::Array<std::shared_ptr<VTMediaLibTag>>& removed)
{
    // Compared by lookup id, since one tag may exist as several objects. Old {1, 2} and new {2, 3}
    // remove 1 and add 3, while 2 is not touched on any item.
    const auto newKeyed = byKey (newTags);
    const auto oldKeyed = byKey (oldTags);

    for (const auto& [key, tag] : oldKeyed)
        if (newKeyed.count (key) == 0)
            removed.add (resolve (key, tag));

    for (const auto& [key, tag] : newKeyed)
        if (oldKeyed.count (key) == 0)
            added.add (resolve (key, tag));

    for (auto* file : files)
    {
        if (file == nullptr)
            continue;

        {
            // Task threads read an item's tags under its content lock.
            const juce::ScopedLock sl (file->m_contentLock);

            for (const auto& tag : removed)
                if (tag != nullptr)
                    file->removeTag (tag);

            for (const auto& tag : added)
            {
                if (tag == nullptr)
                    continue;
                // The cast needs TagMainType and MediaMainType to use the same values. Additions
                // run after the removals and in ascending id order, so with several main types the
                // one with the highest id stays.
                if (tag->mainType != TagMainType::None)
                    file->m_mainType = static_cast<MediaMainType> (tag->mainType);
                file->addTag (tag);
            }
        }

        file->m_listeners.callAsync (&VTMediaLibFile::Listener::VTMediaLibFileChanged, file);
    }
}

//==============================================================================
void VTTagsPanelEditor::addTagByClick (TagMainType type, bool add)
{
    auto tags = libraryTags();
    if (tags == nullptr)
        return;

    std::shared_ptr<VTMediaLibTag> tag;
    {
        // Held only for the search; the shared pointer keeps the tag alive afterwards, when the
        // chips are changed. The first tag of the type is taken.
        const juce::ScopedLock sl (tags->getLock());
        for (const auto& candidate : tags->m_items)
            if (candidate != nullptr && candidate->mainType == type)
            {
                tag = candidate;
                break;
            }
    }

    if (tag == nullptr)
        return;

    auto* view = m_activeTagsSection->getTagsView();
    if (add)
    {
        m_activeTagsSection->addItem (tag);
        return;
    }

    // A main-type chip of another object for the same tag (an item's own) goes as well.
    for (int i = 0; i < view->getNumTagChips(); ++i)
        if (auto* chip = view->getTagChip (i); chip != nullptr && chip->getTag() != nullptr
            && (chip->getTag() == tag || chip->getTag()->getLookupId() == tag->getLookupId()))
        {
            // The loop ends here, as removing a chip changes the row of chips it runs over.
            view->removeItem (chip);
            return;
        }
}

void VTTagsPanelEditor::updateMainTypesButtons()
{
    // Set without notification, or buttonClicked would change the chips these states are read
    // from. If both main types have chips, the later one stays on, as the radio group turns the
    // other off.
    m_loopsButton->setToggleState (false, juce::dontSendNotification);
    m_oneShotsButton->setToggleState (false, juce::dontSendNotification);

    for (const auto& tag : m_activeTagsSection->getTags())
    {
        if (tag == nullptr)
            continue;
        if (tag->mainType == TagMainType::Loop)
            m_loopsButton->setToggleState (true, juce::dontSendNotification);
        else if (tag->mainType == TagMainType::OneShot)
            m_oneShotsButton->setToggleState (true, juce::dontSendNotification);
    }
}

// Tells a tag the user has deselected, whose row is still shown, from one that a search merely
// hides.
bool VTTagsPanelEditor::isShownInAList (const std::shared_ptr<VTMediaLibTag>& tag) const
{
    for (auto* model : m_tagsListboxModels)
        if (model->showsTag (tag.get()))
            return true;
    return false;
}

void VTTagsPanelEditor::selectedTagsChanged()
{
    if (m_restoringSelection)
        return;

    // The lists' selections, with the main-type chips kept (no list shows them), and the chips of tags that a
    // search hides now: the user did not take them away. A hidden one of a list that chooses one row at a time
    // gives way to a row chosen there meanwhile.
    const auto chosenIn = [this] (int index) { return !m_tagsListboxModels[index]->getSelectedTags().isEmpty(); };
    const bool typeChosen = chosenIn (typeModel), keyChosen = chosenIn (keyModel);
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;
    // A tag whose row is shown is left out here and returns below only if it is still selected;
    // that is how deselecting a row removes its chip. With Type tag A hidden by a search and row B
    // chosen, typeChosen is true and A goes.
    for (const auto& tag : m_activeTagsSection->getTags())
    {
        if (tag == nullptr)
            continue;
        if (isMainTypeTag (tag))
            tags.add (tag);
        else if (!isShownInAList (tag) && !(tag->type == TagType::Type && typeChosen) && !(isKeyTag (tag) && keyChosen))
            tags.add (tag);
    }

    for (auto* model : m_tagsListboxModels)
        tags.addArray (model->getSelectedTags());

    m_activeTagsSection->setTags (tags);
}

void VTTagsPanelEditor::modelChanged()
{
    // A list's rows were made again (a search typed or cleared): a row of a chosen tag comes back chosen.
    const juce::ScopedValueSetter<bool> restoring (m_restoringSelection, true);
    // The chips decide what is chosen, not the lists: a search can take a row away while its chip
    // stays.
    const auto chosen = m_activeTagsSection->getTags();
    for (auto* model : m_tagsListboxModels)
        model->selectTags (chosen, true);
}

void VTTagsPanelEditor::tagRemoved (std::shared_ptr<VTMediaLibTag> tag)
{
    // Deselecting notifies listeners, and one of them may delete this editor, so it is checked
    // before the next list is touched. The tag comes by value and outlives its chip.
    const juce::Component::SafePointer<VTTagsPanelEditor> self (this);
    for (auto* model : m_tagsListboxModels)
    {
        model->deselect (tag);
        if (self == nullptr)
            return;
    }
    updateMainTypesButtons();
}

void VTTagsPanelEditor::allFiltersRemoved()
{
    for (auto* model : m_tagsListboxModels)
        model->clearSelection (true);
    updateMainTypesButtons();
}

void VTTagsPanelEditor::searchTextChanged (const juce::String& text)
{
    int found = 0;
    for (auto* proxy : m_sortFilterModels)
    {
        // Only the text changes, the ids stay. The count is read straight after filtering, while
        // the lists' rows follow with the proxy's notification. It covers all five lists: 3 moods
        // and 2 keys give 5.
        proxy->filter (text, proxy->getTagIds());
        found += proxy->size();
    }

    if (text.isEmpty())
    {
        m_searchBarResult->setText ({}, juce::sendNotification);
        m_searchBarResult->setVisible (false);
        return;
    }

    m_searchBarResult->setText (juce::String (found) + " filter(s) has been found.", juce::sendNotification);
    m_searchBarResult->setVisible (true);
}

void VTTagsPanelEditor::intervalPanelChanged (VTIntervalPanel*)
{
    // Moved back to where it started, the knob changes nothing.
    const bool changed = getTempoValue() != m_openingTempo;
    // Goes on only when the state flips, so dragging does not recolour at every step. From an
    // opening tempo of 120, moving to 125 marks a change and moving back to 120 takes the mark
    // away.
    if (changed == m_tempoChanged)
        return;
    m_tempoChanged = changed;
    updateColours();
}

void VTTagsPanelEditor::buttonClicked (juce::Button* button)
{
    if (button == m_saveButton.get())
    {
        // close() applies the edits through bindTagsToFiles before the dialog goes. Without a
        // dialog the button does nothing.
        if (auto* dialog = m_dialog)
            dialog->close();
    }
    else if (button == m_loopsButton.get())
    {
        addTagByClick (TagMainType::Loop, m_loopsButton->getToggleState());
    }
    else if (button == m_oneShotsButton.get())
    {
        addTagByClick (TagMainType::OneShot, m_oneShotsButton->getToggleState());
    }
}

//==============================================================================
void VTTagsPanelEditor::appColourThemeChanged()
{
    updateColours();
    repaint();
}

void VTTagsPanelEditor::updateColours()
{
    const auto& t = theme();

    m_titleLabel->setColour (juce::Label::textColourId, t.getEditTagsTitleFontColour());
    m_subTitleLabel->setColour (juce::Label::textColourId, t.getEditTagsTitleFontColour());
    m_tempoLabel->setColour (juce::Label::textColourId,
                             m_tempoChanged ? t.getFilterPanelFontColourOn() : t.getFilterPanelFontColourOff());
    m_searchBarResult->setColour (juce::Label::backgroundColourId, juce::Colour (0x00FFFFFF));
    m_searchBarResult->setColour (juce::Label::textColourId, t.getEditTagsTitleFontColour());

    for (auto* toggle : { m_loopsButton.get(), m_oneShotsButton.get() })
    {
        toggle->setColour (juce::TextButton::textColourOnId, t.getEditTagsFilterButtonColourOn());
        toggle->setColour (juce::TextButton::textColourOffId, t.getEditTagsFilterButtonColourOff());
    }

    for (auto* section : m_filterSections)
        section->setBackgroundColour (t.getEditTagsFilterPanelBackgroundColour());

    const auto textOn = t.getFilterPanelFontColourOn(), textOff = t.getFilterPanelFontColourOff();
    const auto backOn = t.getFilterPanelItemHighlightedBackgroundColour(), backOff = t.getFilterPanelItemBackgroundColour();
    // This method also runs when the tempo mark flips and at each opening, so the chips are
    // restyled and repainted only if one of the four colours is new.
    if (textOn != m_chipTextOn || textOff != m_chipTextOff || backOn != m_chipBackgroundOn || backOff != m_chipBackgroundOff)
    {
        m_chipTextOn = textOn;
        m_chipTextOff = textOff;
        m_chipBackgroundOn = backOn;
        m_chipBackgroundOff = backOff;
        auto* view = m_activeTagsSection->getTagsView();
        view->setItemTextColours (textOn, textOff);
        view->setItemIconColours (textOn, textOff);
        view->setItemBackgroundColours (backOn, backOff);
        view->repaint();
    }
}

void VTTagsPanelEditor::paint (juce::Graphics& g)
{
    const auto colours = theme().getEditTagsBackgroundColours();
    const auto width = (float)getWidth();
    // Runs from left to right; 0xF2 is 242 of 255, about 95 percent opaque, so a little of what
    // lies behind shows through.
    g.setGradientFill (juce::ColourGradient (colours.first.withAlpha ((juce::uint8)0xF2), 0.0f, 0.0f,
                                             colours.second.withAlpha ((juce::uint8)0xF2), width, 0.0f, false));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 7.0f);
}

void VTTagsPanelEditor::resized()
{
    const int width = getWidth();
    auto area = m_border.subtractedFrom (getLocalBounds());
    const int centreX = area.getCentreX();

    // Cuts strips from the top, so the order of the calls is the order down the window, and a call
    // whose result is unused leaves a gap. The height is capped at what is left.
    const auto take = [&area] (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); };
    const auto textWidth
        = [] (juce::Label& label) { return (int)std::ceil (label.getFont().getStringWidthFloat (label.getText())) + 10; };
    const auto centred = [centreX] (juce::Component& c, juce::Rectangle<int> strip, int w)
    { c.setBounds (centreX - w / 2, strip.getY(), w, strip.getHeight()); };

    centred (*m_titleLabel, take ((int)std::ceil (m_titleLabel->getFont().getHeight())), textWidth (*m_titleLabel));
    take (18);
    centred (*m_subTitleLabel, take ((int)std::ceil (m_subTitleLabel->getFont().getHeight())), textWidth (*m_subTitleLabel));
    take (20);

    auto row = take (36);
    const int y1 = row.getY();
    const int h20 = juce::jmin (20, row.getHeight());
    const int searchWidth = juce::jmin (area.getWidth() - 155, 133);
    m_searchBar->setBounds (area.getX(), y1, searchWidth, h20);
    // 156 is 60 + 10 + 86, the least widths of the toggles and the gap between them. At a width of
    // 695 the pair starts at 269; longer texts make it grow to the right only.
    const int loopsX = (width - 156) / 2;
    // Wide enough for glyph and text in this typeface (the least widths are 60 and 86).
    const auto toggleWidth = [] (VTIconWithTextToggleButton& b, int least)
    {
        const auto& font = b.getIconWithTextLookAndFeel().m_font;
        return juce::jmax (least, 30 + (int)std::ceil (font.getStringWidthFloat (b.getButtonText())));
    };
    m_loopsButton->setBounds (loopsX, y1, toggleWidth (*m_loopsButton, 60), 24);
    m_oneShotsButton->setBounds (m_loopsButton->getRight() + 10, y1, toggleWidth (*m_oneShotsButton, 86), 24);
    // The search result takes the free space under the field, up to the toggles.
    m_searchBarResult->setBounds (area.getX(), y1 + h20 + 1, juce::jmax (0, loopsX - 10 - area.getX()),
                                  juce::jmax (0, row.getHeight() - h20 - 1));
    auto tempoStrip = row.removeFromRight (155);
    const int tempoLabelWidth = juce::jmin (155, textWidth (*m_tempoLabel));
    m_tempoLabel->setBounds (tempoStrip.getX(), y1, tempoLabelWidth, h20);
    const int panelX = tempoStrip.getX() + tempoLabelWidth + 5;
    // Raised by 6, the 36 high panel has its centre at y1 + 12, level with that of the 24 high
    // toggles.
    m_tempoPanel->setBounds (panelX, y1 - 6, juce::jmax (0, tempoStrip.getRight() - panelX), 36);

    take (10);
    auto sections = take (181);
    // Five columns have four gaps of 10; the added 10 stands for a fifth, so each column can give
    // one up. A width of 655 gives 665 / 5 - 10 = 123, and 5 * 123 + 4 * 10 is 655 again.
    const int column = (area.getWidth() + 10) / 5 - 10;
    for (auto* section : m_filterSections)
    {
        section->setBounds (sections.removeFromLeft (juce::jmin (column, sections.getWidth())));
        sections.removeFromLeft (juce::jmin (10, sections.getWidth()));
    }

    take (10);
    m_activeTagsSection->setBounds (take (70));

    // Cut from the bottom, so that spare height falls between the chips and the button.
    auto bottom = area.removeFromBottom (juce::jmin (42, area.getHeight()));
    m_saveButton->setBounds (centreX - 63, bottom.getCentreY() - 21, 126, 42);
}
