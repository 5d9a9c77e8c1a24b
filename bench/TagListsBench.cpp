// The tag lists of the tag panels on 50,000 tags of kinds 1 to 6, on the message thread: one keystroke
// re-filtering one proxy and five (the tag editor's lists), a re-filter by 5,000 tag keys, and the paint of a
// 30-row list; against the same accept test written as a plain loop over std::vectors of names, kinds and keys.
// For a keystroke the plain loop walks the rows in name order and searches lower-cased names, both made once, as
// the proxies keep theirs while the tags stay the same; for a new key set it sorts the accepted rows by name, as
// a proxy does then. The reference's rows are checked against the proxy's (same rows, same order; a difference
// goes to the error output). Also the media library manager's own tag load at 50,000 and 200,000 tags (nothing
// changed, 10 % and every tag given other aliases), with the wait of the message thread reading the tag list once a
// turn meanwhile, against reading the stored answer alone. One JSON line per measure on stdout.
#include "TagLoads.h"
#include "core/VTJson.h"
#include "model/VTUser.h"
#include "ui/dialogs/VTDeleteTagsComponent.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/tags/VTSplittedTagsPanel.h"
#include "ui/tags/VTTagsFiltersManager.h"
#include "ui/tags/VTTagsPanelEditor.h"
#include "ui/tags/VTTagsPanelModels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Figures
{
    double p50 = 0, p95 = 0, max = 0;
};

Figures figuresOf (std::vector<double> v)
{
    Figures f;
    if (v.empty())
        return f;
    std::sort (v.begin(), v.end());
    f.p50 = v[v.size() / 2];
    f.p95 = v[std::min (v.size() - 1, (size_t)((double)v.size() * 0.95))];
    f.max = v.back();
    return f;
}

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

/** Names as a library's tags read: a word or two of an instrument, genre or mood vocabulary, sometimes a number. */
juce::Array<std::shared_ptr<VTMediaLibTag>> makeTags (int count, int firstId, std::mt19937& random)
{
    static const char* words[]
        = { "Bass",  "Kick",    "Snare",     "Pad",      "Lead",   "Pluck",   "Vocal", "Chord",   "Synth",   "Piano", "Guitar",
            "Brass", "Strings", "Drum",      "Hat",      "Clap",   "Perc",    "FX",    "Riser",   "Ambient", "House", "Techno",
            "Trap",  "Dub",     "Lo-Fi",     "Dark",     "Warm",   "Bright",  "Airy",  "Gritty",  "Deep",    "Soul",  "Funk",
            "Jazz",  "Disco",   "Cinematic", "Granular", "Analog", "Digital", "Tape",  "Vintage", "Modern" };
    constexpr int numWords = (int)(sizeof (words) / sizeof (words[0]));
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;
    for (int i = 0; i < count; ++i)
    {
        juce::String name = words[random() % numWords];
        if (random() % 2 == 0)
            name << " " << words[random() % numWords];
        if (random() % 3 == 0)
            name << " " << (int)(random() % 200);
        const auto kind = (int)(random() % 6) + 1;
        auto tag = std::make_shared<VTMediaLibTag> (firstId + i, static_cast<TagType> (kind), name, juce::StringArray(), 0);
        tag->offline = random() % 10 == 0;
        tags.add (tag);
    }
    return tags;
}

/** The reference: the same accept test and natural sort as a plain loop over vectors of names and kinds. */
struct PlainLists
{
    std::vector<juce::String> names;
    std::vector<int> kinds, keys;
    /** Made once, as a proxy keeps its own while the tags stay the same: every row in the natural order of its
        name (stable, so equal names keep their rows' order), and every name lower-cased. */
    std::vector<int> byName;
    std::vector<std::string> folded;

    void prepare()
    {
        byName.resize (names.size());
        std::iota (byName.begin(), byName.end(), 0);
        std::stable_sort (byName.begin(), byName.end(),
                          [this] (int a, int b) { return names[(size_t)a].compareNatural (names[(size_t)b], false) < 0; });
        folded.clear();
        folded.reserve (names.size());
        for (const auto& name : names)
            folded.push_back (name.toLowerCase().toStdString());
    }

    /** A keystroke: the rows in name order whose kind is one of the kinds and whose folded name holds the folded
        text, with the key test; nothing is sorted or folded but the text. */
    std::vector<int> filter (const std::set<int>& kindSet, const juce::String& text, const std::set<int>& ids, bool acceptAll)
    {
        const auto needle = text.toLowerCase().toStdString();
        std::vector<int> rows;
        for (const int i : byName)
            if (kindSet.count (kinds[(size_t)i]) > 0
                && (needle.empty()
                    || ::memmem (folded[(size_t)i].data(), folded[(size_t)i].size(), needle.data(), needle.size()) != nullptr)
                && ((acceptAll && ids.empty()) || ids.count (keys[(size_t)i]) > 0))
                rows.push_back (i);
        return rows;
    }

    /** A new set of keys: the accepted rows found and then sorted by name, as a proxy sorts its rows when its key
        set changes. */
    std::vector<int> filterAndSort (const std::set<int>& kindSet, const std::set<int>& ids)
    {
        std::vector<int> rows;
        for (size_t i = 0; i < names.size(); ++i)
            if (kindSet.count (kinds[i]) > 0 && ids.count (keys[i]) > 0)
                rows.push_back ((int)i);
        std::stable_sort (rows.begin(), rows.end(),
                          [this] (int a, int b) { return names[(size_t)a].compareNatural (names[(size_t)b], false) < 0; });
        return rows;
    }
};

/** Tells (on the error output) when the reference's rows are not the proxy's, in the same order. */
void checkSame (const char* measure, VTTagsPanelModels::SortFilterTagsListModel& proxy, const std::vector<int>& rows,
                const TagsListModel& source)
{
    const auto tags = proxy.getTags();
    bool same = tags.size() == (int)rows.size();
    for (size_t k = 0; same && k < rows.size(); ++k)
        same = tags[(int)k].get() == source.m_items[rows[k]].get();
    if (!same)
        std::fprintf (stderr, "%s: the reference found %d rows, the proxy %d, or not in the same order\n", measure,
                      (int)rows.size(), tags.size());
}

void report (const char* measure, const std::vector<double>& ours, const std::vector<double>& reference)
{
    const auto a = figuresOf (ours), b = figuresOf (reference);
    std::printf ("{\"measure\": \"%s\", \"steps\": %d, \"ours\": [%.3f, %.3f, %.3f], \"reference\": [%.3f, %.3f, %.3f]}\n",
                 measure, (int)ours.size(), a.p50, a.p95, a.max, b.p50, b.p95, b.max);
    std::fflush (stdout);
}
} // namespace

/** The manager's tag load (the task the application starts at every sign-in and return online) on a list of
    `count` tags, for each case `runs` times, each after a load that puts the list back as it was; meanwhile the message
    thread reads the tag list once a turn, as the tag panels, the home page and the dialogs read it (its size and a
    row, under the list's lock), and each reading's time from asking to having read is a wait. */
void managerTagLoads (int count, int runs)
{
    using bench::TagLoadCase;
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vt-tag-lists", "");
    const TagLoadCase same { "nothing changed", TagLoadCase::Change::none, 1 };
    auto* manager = bench::makeManagerWithTags (root, bench::tagListAnswer (count, same, 0));
    if (manager == nullptr)
    {
        std::fprintf (stderr, "the first tag load at %d tags did not end\n", count);
        return;
    }
    auto tags = manager->m_tagsModel;
    std::fprintf (stderr, "tags listed: %d\n", tags->size());
    const auto original = bench::tagListAnswer (count, same, 0);
    const auto label = juce::String (count / 1000) + "k";

    for (const char* name : { "nothing changed", "10 % other aliases", "every tag other aliases" })
    {
        const auto& loadCase = *std::find_if (bench::tagLoadCases().begin(), bench::tagLoadCases().end(),
                                              [name] (const TagLoadCase& c) { return std::strcmp (c.name, name) == 0; });
        std::vector<double> waits, loads, reading;
        for (int run = 0; run < runs; ++run)
        {
            if (loadCase.change != TagLoadCase::Change::none && bench::runTagLoad (*manager, original) < 0)
                return;
            const auto answer = bench::tagListAnswer (count, loadCase, run + 1);
            const auto took = bench::runTagLoad (*manager, answer,
                                                 [&]
                                                 {
                                                     const auto start = nowMs();
                                                     const auto size = tags->size();
                                                     auto row = tags->getDataPointer (size / 2);
                                                     waits.push_back (nowMs() - start);
                                                     juce::ignoreUnused (row);
                                                 });
            if (took < 0)
                return;
            loads.push_back (took);

            // The reference: reading the stored answer alone, as the load reads it.
            const auto start = nowMs();
            const auto parsed
                = VTJson::parseFile (FoldersManager::getFolder (FoldersManager::FolderType::MISC, true).getChildFile ("tags"));
            reading.push_back (nowMs() - start);
            juce::ignoreUnused (parsed);
        }
        report (("lock wait, " + label + ", " + name).toRawUTF8(), waits, {});
        report (("tag load, " + label + ", " + name).toRawUTF8(), loads, reading);
    }
    MediaLibManager::deleteInstance();
    root.deleteRecursively();
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::mt19937 random (42);
    auto source = std::make_shared<TagsListModel>();
    source->m_items = makeTags (50000, 1, random);

    PlainLists plain;
    for (auto& tag : source->m_items)
    {
        plain.names.push_back (tag->value);
        plain.kinds.push_back ((int)tag->type);
        plain.keys.push_back (tag->getLookupId());
    }
    plain.prepare();

    using VTTagsPanelModels::SortFilterTagsListModel;
    const std::vector<std::set<TagType>> editorKinds {
        { TagType::Type }, { TagType::Mood }, { TagType::Genre }, { TagType::ExtraType }, { TagType::Key }
    };
    std::vector<std::unique_ptr<SortFilterTagsListModel>> proxies;
    for (auto& kinds : editorKinds)
    {
        proxies.push_back (std::make_unique<SortFilterTagsListModel> (kinds, source));
        proxies.back()->setAcceptAllWithoutIds (true);
        proxies.back()->filterChanged();
    }

    // Keystrokes: typing and erasing words letter by letter.
    juce::StringArray texts;
    for (auto word : { "bass", "granular", "lo-fi", "vintage 1" })
    {
        const juce::String w (word);
        for (int i = 1; i <= w.length(); ++i)
            texts.add (w.substring (0, i));
        for (int i = w.length() - 1; i >= 0; --i)
            texts.add (w.substring (0, i));
    }

    std::vector<double> one, oneReference, five, fiveReference;
    for (int round = 0; round < 3; ++round)
        for (auto& text : texts)
        {
            auto start = nowMs();
            proxies[0]->filter (text, proxies[0]->getTagIds());
            one.push_back (nowMs() - start);
            start = nowMs();
            const auto oneRows = plain.filter ({ 4 }, text, {}, true);
            oneReference.push_back (nowMs() - start);
            if (round == 0)
                checkSame ("keystroke, one proxy", *proxies[0], oneRows, *source);

            const auto next = text + "x";
            start = nowMs();
            for (auto& proxy : proxies)
                proxy->filter (next, proxy->getTagIds());
            five.push_back (nowMs() - start);
            start = nowMs();
            for (auto& kinds : editorKinds)
            {
                std::set<int> kindSet;
                for (auto kind : kinds)
                    kindSet.insert ((int)kind);
                plain.filter (kindSet, next, {}, true);
            }
            fiveReference.push_back (nowMs() - start);
        }
    report ("keystroke, one proxy", one, oneReference);
    report ("keystroke, five proxies", five, fiveReference);

    // A re-filter by 5,000 keys (a saved selection restored), alternating two sets so that each one rebuilds.
    std::vector<double> ids, idsReference;
    SortFilterTagsListModel byIds (std::set<TagType> { TagType::Type, TagType::ExtraType, TagType::Mood, TagType::Genre },
                                   source);
    for (int round = 0; round < 20; ++round)
    {
        std::set<int> keys;
        for (int i = 0; i < 5000; ++i)
            keys.insert (plain.keys[(size_t)(random() % plain.keys.size())]);
        auto start = nowMs();
        byIds.filter ({}, keys);
        ids.push_back (nowMs() - start);
        start = nowMs();
        const auto idRows = plain.filterAndSort ({ 1, 2, 4, 5 }, keys);
        idsReference.push_back (nowMs() - start);
        checkSame ("re-filter by 5,000 keys", byIds, idRows, *source);
    }
    report ("re-filter by 5,000 keys", ids, idsReference);

    // The paint of a 30-row list of the first proxy's tags (every row a row component), against plain text rows.
    proxies[0]->filter ({}, proxies[0]->getTagIds());
    VTTagsPanelModels::TagsListboxModel listModel (proxies[0].get());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    juce::ListBox list ("tags", &listModel);
    list.setRowHeight (30);
    list.setBounds (0, 0, 300, 900);
    list.updateContent();
    for (int row = 0; row < 30; row += 2)
        listModel.setSelected (row, true);
    std::vector<double> paint, paintReference;
    juce::Image image (juce::Image::ARGB, 300, 900, true);
    auto font = juce::Font (15.5f);
    for (int round = 0; round < 200; ++round)
    {
        list.getVerticalScrollBar().setCurrentRangeStart ((double)(round % 50));
        list.updateContent();
        auto start = nowMs();
        {
            juce::Graphics g (image);
            list.paintEntireComponent (g, true);
        }
        paint.push_back (nowMs() - start);
        start = nowMs();
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            g.setFont (font);
            for (int row = 0; row < 30; ++row)
            {
                g.setColour (juce::Colours::white);
                g.drawText (plain.names[(size_t)(row + round % 50)], 10, row * 30, 280, 30, juce::Justification::centredLeft,
                            true);
            }
        }
        paintReference.push_back (nowMs() - start);
    }
    report ("paint of a 30-row list", paint, paintReference);
    list.setModel (nullptr);

    proxies.clear();

    // The filters manager picking five saved selections (three Mood, two Genre names) on a rebuild over
    // 50,000 tags, against finding the five names in the plain vectors.
    {
        const auto settingsFile = juce::File::createTempFile ("settings");
        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1;
        juce::PropertiesFile settings (settingsFile, options);
        juce::StringArray wanted;
        for (int kind : { 2, 2, 2, 1, 1 })
            for (auto& tag : source->m_items)
                if ((int)tag->type == kind && !wanted.contains (tag->value))
                {
                    wanted.add (tag->value);
                    break;
                }
        juce::XmlElement mood ("Tag"), genre ("Tag");
        for (int i = 0; i < wanted.size(); ++i)
            (i < 3 ? mood : genre).createNewChildElement ("SelectedTag")->addTextElement (wanted[i]);
        settings.setValue ("MoodTags", &mood);
        settings.setValue ("GenreTags", &genre);
        VTTagsFiltersManager manager (&settings, source);
        std::vector<double> restore, restoreReference;
        for (int round = 0; round < 40; ++round)
        {
            for (auto* model : manager.getTagsListboxModels())
                model->clearSelection (false);
            auto start = nowMs();
            manager.modelChanged();
            restore.push_back (nowMs() - start);
            start = nowMs();
            size_t found = 0;
            for (auto& name : wanted)
                found += std::find (plain.names.begin(), plain.names.end(), name) != plain.names.end() ? 1 : 0;
            restoreReference.push_back (nowMs() - start);
            if (found == 0 || manager.getSelectedTags().isEmpty())
                std::fprintf (stderr, "restore found nothing\n");
        }
        report ("restore of 5 saved tags", restore, restoreReference);
        settingsFile.deleteFile();
    }

    // A category panel over 5,000 rows from its construction to its first frame painted.
    {
        auto moods = std::make_shared<TagsListModel>();
        moods->m_items = makeTags (5000, 500000, random);
        for (auto& tag : moods->m_items)
            tag->type = TagType::Mood;
        VTTagsFiltersManager manager (nullptr, moods);
        auto* model = manager.getTagsListboxModel (VTTagsFiltersManager::Mood);
        while (model->getNumRows() < 5000)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        std::vector<double> build;
        juce::Image frame (juce::Image::ARGB, 210, 500, true);
        for (int round = 0; round < 30; ++round)
        {
            const auto start = nowMs();
            VTSplittedTagsPanel panel ("Mood", model, false, nullptr);
            juce::Graphics g (frame);
            panel.paintEntireComponent (g, true);
            build.push_back (nowMs() - start);
        }
        report ("category panel, 5,000 rows", build, {});
    }
    // The tag editor's search: one keystroke through its five lists and their list boxes (the rows the boxes show
    // taken from the proxies at once, as their posted notifications would), against the plain loop over five kinds.
    {
        // The first 50,000 tags (the load above appended more).
        auto fifty = std::make_shared<TagsListModel>();
        for (int i = 0; i < 50000; ++i)
            fifty->m_items.add (source->m_items[i]);
        VTTagsPanelEditor editor (fifty);
        editor.setSize (693, 485);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        std::vector<double> typed, typedReference;
        for (int round = 0; round < 2; ++round)
            for (auto& text : texts)
            {
                auto start = nowMs();
                editor.searchTextChanged (text);
                for (int i = 0; i < VTTagsPanelEditor::numModels; ++i)
                    editor.getListboxModel (i).modelChanged();
                for (int i = 0; i < VTTagsPanelEditor::numModels; ++i)
                    editor.getFilterSection (i).getListBox().updateContent();
                typed.push_back (nowMs() - start);
                start = nowMs();
                for (auto& kinds : editorKinds)
                {
                    std::set<int> kindSet;
                    for (auto kind : kinds)
                        kindSet.insert ((int)kind);
                    plain.filter (kindSet, text, {}, true);
                }
                typedReference.push_back (nowMs() - start);
            }
        report ("editor keystroke, 5 lists", typed, typedReference);
    }

    // The delete tags list rebuilt over 2,000 of the user's own tags (among 6,000), against a virtualised
    // juce::ListBox of the same 2,000 rows brought up to date after the same change.
    {
        auto user = std::make_shared<VTUser>();
        user->id = 7;
        VTUser::setSignedInUser (user);
        auto tags = std::make_shared<TagsListModel>();
        tags->m_items = makeTags (6000, 700000, random);
        for (int i = 0; i < tags->m_items.size(); ++i)
            tags->m_items.getReference (i)->user_id = i % 3 == 0 ? 7 : 8;

        VTDeleteTagsComponent list (tags);
        list.setBounds (0, 0, 280, 140);

        struct Rows : juce::ListBoxModel
        {
            juce::Array<std::shared_ptr<VTMediaLibTag>> rows;
            int getNumRows() override { return rows.size(); }
            void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool) override
            {
                if (auto tag = rows[row])
                    g.drawText (tag->value, 7, 0, width - 22, height, juce::Justification::topLeft, true);
            }
        } rows;
        juce::ListBox reference ("reference", &rows);
        reference.setRowHeight (28);
        reference.setBounds (0, 0, 280, 140);

        std::vector<double> rebuild, rebuildReference;
        for (int round = 0; round < 30; ++round)
        {
            auto start = nowMs();
            list.modelChanged();
            rebuild.push_back (nowMs() - start);

            start = nowMs();
            rows.rows.clearQuick();
            for (auto& tag : tags->m_items)
                if (tag->user_id == 7)
                    rows.rows.add (tag);
            reference.updateContent();
            reference.scrollToEnsureRowIsOnscreen (rows.rows.size() - 1);
            rebuildReference.push_back (nowMs() - start);
        }
        if (list.getNumTags() != rows.rows.size())
            std::fprintf (stderr, "delete list shows %d tags of %d\n", list.getNumTags(), rows.rows.size());
        report ("delete list, 2,000 own tags", rebuild, rebuildReference);
        reference.setModel (nullptr);
        VTUser::setSignedInUser (nullptr);
    }

    const int runs = juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("LOAD_RUNS", "5").getIntValue());
    for (const int count : { 50000, 200000 })
        managerTagLoads (count, runs);

    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return 0;
}
