/*
 * Holds the tag filter state behind the filter panels: a proxy per category picks its kinds of
 * tags out of one shared tag list, and a list box model on top of it carries the selection.
 * Changes of selection, interval or key all end in notifyChange(), which saves the selected names
 * and then tells the listeners. When a list changes, the owner's hook runs first and the stored
 * names are selected again. A callback may destroy the manager, so the loops check a weak
 * reference after each call out.
 */
#include "ui/tags/VTTagsFiltersManager.h"

#include "library/MediaLibManager.h"

using VTTagsPanelModels::SortFilterTagsListModel;
using VTTagsPanelModels::TagsListboxModel;

namespace
{
// Asks for the library without creating it, so building a manager never starts one. With no
// library or no tag list yet, the caller gets an empty list of its own.
std::shared_ptr<TagsListModel> libraryTags()
{
    std::shared_ptr<TagsListModel> tags;

    if (auto* library = MediaLibManager::getInstanceWithoutCreating())
        tags = library->m_tagsModel;

    return tags != nullptr ? tags : std::make_shared<TagsListModel>();
}
} // namespace

VTTagsFiltersManager::VTTagsFiltersManager (juce::PropertiesFile* settings) : VTTagsFiltersManager (settings, libraryTags())
{
}

VTTagsFiltersManager::VTTagsFiltersManager (juce::PropertiesFile* settings, std::shared_ptr<TagsListModel> tags)
    : m_properties (settings)
{
    if (tags == nullptr)
        tags = std::make_shared<TagsListModel>();

    const auto makeProxy = [&tags] (std::set<TagType> kinds)
    {
        auto proxy = std::make_unique<SortFilterTagsListModel> (std::move (kinds), tags);
        // Every tag of its kinds until the library narrows the list to the tags its items use.
        proxy->setAcceptAllWithoutIds (true);
        proxy->filterChanged();
        return proxy;
    };

    m_typeModel = makeProxy ({ TagType::Type, TagType::ExtraType });
    m_moodModel = makeProxy ({ TagType::Mood });
    m_genreModel = makeProxy ({ TagType::Genre });
    // This order decides getTagByName(): a name found both as a type and as a mood gives the type.
    m_sortFilterModels.add (m_typeModel.get(), m_moodModel.get(), m_genreModel.get());

    m_typeListboxModel = std::make_unique<TagsListboxModel> (m_typeModel.get());
    m_moodListboxModel = std::make_unique<TagsListboxModel> (m_moodModel.get());
    m_genreListboxModel = std::make_unique<TagsListboxModel> (m_genreModel.get());
    m_typeListboxModel->setMultipleSelection (false);

    // The title is more than a label: it is the lookup key here, and with "Tags" added the
    // settings key, such as "MoodTags". Renaming one loses the selections stored under the old
    // name.
    m_listboxModels[getCategoryTitle (Type)] = m_typeListboxModel.get();
    m_listboxModels[getCategoryTitle (Mood)] = m_moodListboxModel.get();
    m_listboxModels[getCategoryTitle (Genre)] = m_genreListboxModel.get();

    for (auto& entry : m_listboxModels)
        entry.second->addListener (this);

    m_intervalPanel = std::make_unique<VTIntervalPanel> (false);
    m_intervalPanel->addListener (this);
}

// Weak references are cleared first, so a loop still running further up the stack sees that the
// manager is gone. The rest goes from user to used: listeners off the models, then the list box
// models, then the proxies they point to.
VTTagsFiltersManager::~VTTagsFiltersManager()
{
    masterReference.clear();
    m_intervalPanel->removeListener (this);

    for (auto& entry : m_listboxModels)
        entry.second->removeListener (this);

    m_listboxModels.clear();
    m_typeListboxModel.reset();
    m_moodListboxModel.reset();
    m_genreListboxModel.reset();
    m_sortFilterModels.clear();
    m_typeModel.reset();
    m_moodModel.reset();
    m_genreModel.reset();
    onModelChanged = nullptr;
    m_intervalPanel.reset();
    m_listeners.clear();
}

// Null and repeated listeners are ignored, so each is called once per change. The list keeps plain
// pointers: a listener has to remove itself before it dies.
void VTTagsFiltersManager::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

void VTTagsFiltersManager::removeListener (Listener* listener)
{
    m_listeners.removeFirstMatchingValue (listener);
}

juce::String VTTagsFiltersManager::getCategoryTitle (Category category)
{
    switch (category)
    {
    case Type:
        return "Type";
    case Mood:
        return "Mood";
    case Genre:
        return "Genre";
    }

    // Reached only by a value outside the enum; getTagsListboxModel() finds no model under this
    // title and returns null.
    return {};
}

juce::Array<std::shared_ptr<VTMediaLibTag>> VTTagsFiltersManager::getSelectedTags() const
{
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;

    for (auto& entry : m_listboxModels)
        tags.addArray (entry.second->getSelectedTags());

    return tags;
}

juce::Array<TagsListboxModel*> VTTagsFiltersManager::getTagsListboxModels() const
{
    juce::Array<TagsListboxModel*> models;

    for (auto& entry : m_listboxModels)
        models.add (entry.second);

    return models;
}

TagsListboxModel* VTTagsFiltersManager::getTagsListboxModel (Category category) const
{
    const auto found = m_listboxModels.find (getCategoryTitle (category));
    return found != m_listboxModels.end() ? found->second : nullptr;
}

// Compares whole names without regard to case and returns the first match, or null when no proxy
// lists the name.
std::shared_ptr<VTMediaLibTag> VTTagsFiltersManager::getTagByName (const juce::String& name) const
{
    for (auto* proxy : m_sortFilterModels)
        for (auto& tag : proxy->getTags())
            if (tag != nullptr && tag->value.equalsIgnoreCase (name))
                return tag;

    return {};
}

void VTTagsFiltersManager::setKey (const juce::String& key)
{
    // Setting the same key again is silent, which also ends any loop of a listener that sets the
    // key it was just told about.
    if (key == m_key)
        return;

    m_key = key;
    notifyChange();
}

void VTTagsFiltersManager::setUsedKeys (juce::StringArray keys)
{
    m_usedKeys = std::move (keys);
    const juce::WeakReference<VTTagsFiltersManager> self (this);

    // Runs backwards with a fresh size check because a listener may remove itself or others. If
    // the last of three removes two, index 1 is skipped and index 0 is still called.
    for (int i = m_listeners.size(); --i >= 0;)
    {
        if (i >= m_listeners.size())
            continue;

        m_listeners.getUnchecked (i)->usedKeysChanged();

        if (self == nullptr)
            return;
    }
}

// Writes an entry for each category even when nothing is selected; otherwise clearing a category
// would leave its old names in the settings. Tags are stored by name, and the key and interval are
// not included.
juce::PropertySet VTTagsFiltersManager::getState() const
{
    juce::PropertySet state (false);

    for (auto& entry : m_listboxModels)
    {
        juce::XmlElement element ("Tag");

        for (auto& tag : entry.second->getSelectedTags())
            if (tag != nullptr)
                element.createNewChildElement ("SelectedTag")->addTextElement (tag->value);

        state.setValue (entry.first + "Tags", &element);
    }

    return state;
}

void VTTagsFiltersManager::selectedTagsChanged()
{
    notifyChange();
}

void VTTagsFiltersManager::intervalPanelChanged (VTIntervalPanel*)
{
    notifyChange();
}

void VTTagsFiltersManager::notifyChange()
{
    // Saved before the listeners run, so one that reads the settings finds the new selection. The
    // pointer is also null while restoreSelections() works, which turns saving off but still tells
    // the listeners.
    if (m_properties != nullptr)
        m_properties->addAllPropertiesFrom (getState());

    const juce::WeakReference<VTTagsFiltersManager> self (this);

    for (int i = m_listeners.size(); --i >= 0;)
    {
        if (i >= m_listeners.size())
            continue;

        m_listeners.getUnchecked (i)->tagsAndOptionsChanged();

        if (self == nullptr)
            return;
    }
}

void VTTagsFiltersManager::modelChanged()
{
    // The hook is foreign code and may delete the manager, so nothing of it is touched afterwards
    // until the reference has been checked.
    const juce::WeakReference<VTTagsFiltersManager> self (this);

    if (onModelChanged)
        onModelChanged();

    if (self != nullptr)
        restoreSelections();
}

// Selects the stored names again and deselects nothing; a category without a stored entry keeps
// what it has.
void VTTagsFiltersManager::restoreSelections()
{
    if (m_properties == nullptr)
        return;

    // Selections made here are already what the settings hold: nothing is written back while they are made.
    auto* properties = m_properties;
    // If saving stayed on, the first name selected would write out all categories, replacing the
    // stored lists of those not yet read with their still empty selections. The null also makes a
    // nested call return at once.
    m_properties = nullptr;
    const juce::WeakReference<VTTagsFiltersManager> self (this);

    for (auto& entry : m_listboxModels)
    {
        const auto key = entry.first + "Tags";

        if (!properties->containsKey (key))
            continue;

        const auto xml = properties->getXmlValue (key);

        if (xml == nullptr)
        {
            juce::Logger::writeToLog ("Tag filters: the stored " + key + " is not a tag list; ignored");
            continue;
        }

        juce::StringArray names;
        int dropped = 0;

        for (auto* child : xml->getChildIterator())
        {
            // The limit counts distinct names, since repeats are not added. Once it is reached,
            // each further entry counts as dropped, repeats included.
            if (names.size() >= maxStoredNames)
            {
                ++dropped;
                continue;
            }

            names.addIfNotAlreadyThere (child->getAllSubText());
        }

        if (dropped > 0)
            juce::Logger::writeToLog ("Tag filters: " + juce::String (dropped) + " names of the stored " + key + " past "
                                      + juce::String (maxStoredNames) + " dropped");

        auto* model = entry.second;

        for (auto& name : names)
        {
            if (name.isEmpty())
                continue;

            model->select (name);

            // Selecting notifies listeners, which may destroy the manager. The map being walked
            // and m_properties are then gone too, so this leaves without putting the pointer back.
            if (self == nullptr)
                return;
        }
    }

    // Turns saving on again; each way out of the loop with the manager still alive has to pass
    // here.
    m_properties = properties;
}
