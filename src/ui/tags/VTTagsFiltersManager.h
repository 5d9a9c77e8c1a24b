#pragma once

#include "ui/tags/VTIntervalPanel.h"
#include "ui/tags/VTTagsPanelModels.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>
#include <memory>

/** The tag filter state of the samples tab: the library's tags of the categories Type, Mood and Genre with the
    user's selection in each, the chosen key, the tempo range and the keys the listed items use. The selections
    are kept in the settings file and picked again when the tag lists (re)load. Message thread only. */
class VTTagsFiltersManager : public VTTagsPanelModels::TagsListboxModel::Listener, public VTIntervalPanel::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void tagsAndOptionsChanged() { }
        virtual void usedKeysChanged() { }
    };

    enum Category : int
    {
        Type = 0,
        Mood = 1,
        Genre = 2
    };

    /** Most names read back from one category's stored selection; the rest are dropped with a log line. */
    static constexpr int maxStoredNames = 500;

    /** The settings file may be null (then nothing is stored or restored); it must outlive the manager. */
    explicit VTTagsFiltersManager (juce::PropertiesFile* settings);
    /** Over the given tag list instead of the library's (used where no library runs). */
    VTTagsFiltersManager (juce::PropertiesFile* settings, std::shared_ptr<TagsListModel> tags);
    ~VTTagsFiltersManager() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    int getNumListeners() const { return m_listeners.size(); }

    static juce::String getCategoryTitle (Category category);

    /** The selected tags of Genre, Mood and Type, in that order, each in row order. */
    juce::Array<std::shared_ptr<VTMediaLibTag>> getSelectedTags() const;
    /** The selection models of Genre, Mood and Type, in that order. */
    juce::Array<VTTagsPanelModels::TagsListboxModel*> getTagsListboxModels() const;
    VTTagsPanelModels::TagsListboxModel* getTagsListboxModel (Category category) const;
    /** The proxies of Type, Mood and Genre, in that order. */
    const juce::Array<VTTagsPanelModels::SortFilterTagsListModel*>& getSortFilterModels() const { return m_sortFilterModels; }

    /** The first tag the proxies show now whose value equals the name, case ignored; empty when none. */
    std::shared_ptr<VTMediaLibTag> getTagByName (const juce::String& name) const;

    juce::String getKey() const { return m_key; }
    void setKey (const juce::String& key);

    VTIntervalPanel* getIntervalPanel() const { return m_intervalPanel.get(); }

    juce::StringArray getUsedKeys() const { return m_usedKeys; }
    void setUsedKeys (juce::StringArray keys);

    /** The three settings entries ("TypeTags", "MoodTags", "GenreTags") for the current selections. */
    juce::PropertySet getState() const;

    void selectedTagsChanged() override;
    void modelChanged() override;
    void intervalPanelChanged (VTIntervalPanel* panel) override;

    /** Called first on every change of any list's rows. */
    std::function<void()> onModelChanged;

private:
    void notifyChange();
    void restoreSelections();

    juce::Array<Listener*> m_listeners;
    std::unique_ptr<VTIntervalPanel> m_intervalPanel;
    juce::String m_key;
    juce::StringArray m_usedKeys;
    std::unique_ptr<VTTagsPanelModels::SortFilterTagsListModel> m_typeModel, m_moodModel, m_genreModel;
    juce::Array<VTTagsPanelModels::SortFilterTagsListModel*> m_sortFilterModels;
    std::unique_ptr<VTTagsPanelModels::TagsListboxModel> m_typeListboxModel, m_moodListboxModel, m_genreListboxModel;
    std::map<juce::String, VTTagsPanelModels::TagsListboxModel*> m_listboxModels;
    juce::PropertiesFile* m_properties;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VTTagsFiltersManager)
    JUCE_DECLARE_NON_COPYABLE (VTTagsFiltersManager)
};
