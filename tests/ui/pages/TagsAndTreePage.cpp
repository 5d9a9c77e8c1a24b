/*
 * Builds a page with a tag editor on the left and a tree of fixed notices on the right. The
 * constructor hangs one item per notice under an invisible root, and the tree view asks each item
 * for the component that paints its row. The editor's vocabulary is copied from the library's tag
 * model at construction and again whenever the page becomes visible. Colours come from the current
 * theme: the labels store theirs and are recoloured on a theme change, while the rows and the
 * background look theirs up at each paint.
 */
#include "ui/pages/TagsAndTreePage.h"

#include "library/MediaLibManager.h"
#include "ui/lookandfeel/VTFonts.h"

namespace
{
// Looked up at each call instead of being kept, so a paint after a theme switch uses the new
// colours.
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

juce::Font pageFont (VTFonts::Names name, float height)
{
    return VTFonts::getInstance()->getFont (name).withHeight (height);
}

struct Notice
{
    const char* title;
    const char* text;
    // Age in whole minutes, fixed in the table, so the label painted from it does not advance
    // while the page is open.
    int minutesAgo;
};

// Oldest first: each new row goes on top.
const Notice notices[] = {
    { "Welcome", "Your library is ready. Sounds you download show up in the Samples tab.", 60 * 24 * 9 },
    { "Pack updated", "Dusty Tape Drums has 12 new one-shots.", 60 * 24 * 4 },
    { "Download finished", "38 sounds of Night Drive Synths are in your library.", 60 * 27 },
    { "Collection shared", "Mara shared the collection \"Warm Keys\" with you.", 60 * 5 },
    { "Sync complete", "Your folders and tags are up to date on this computer.", 42 },
    { "New in Lo-fi", "Three new packs of vinyl textures and soft drums.", 3 },
};
} // namespace

/** A notification-like row: a marker, its title, the time and a short text; highlighted while selected. */
class TagsAndTreePage::NotificationItem : public VTTreeViewItem
{
public:
    NotificationItem (const Notice& notice) : m_notice (notice) { }

    bool mightContainSubItems() override { return false; }
    int getItemHeight() const override { return 72; }

    std::unique_ptr<juce::Component> createItemComponent() override { return std::make_unique<Row> (*this); }

    // The selection shows only in the row's painted background, so a change needs a repaint. Both
    // lookups may give null, as an item can be outside a tree or have no row component at the
    // moment.
    void itemSelectionChanged (bool) override
    {
        if (auto* view = getOwnerView())
            if (auto* row = view->getItemComponent (this))
                row->repaint();
    }

private:
    struct Row : public juce::Component
    {
        explicit Row (NotificationItem& item) : m_item (item) { }

        void paint (juce::Graphics& g) override
        {
            const auto& colours = theme();
            auto area = getLocalBounds();
            if (m_item.isSelected())
                g.fillAll (colours.getSoundItemHighlightedBackgroundColour());

            g.setColour (colours.getLineSeparatorColour());
            g.fillRect (area.removeFromBottom (1).reduced (16, 0));
            area.reduce (16, 10);

            // The 18 pixel cut is made on the strip returned by removeFromLeft, so the area itself
            // loses width but keeps its full height for the texts.
            auto marker = area.removeFromLeft (14).removeFromTop (18).toFloat();
            g.setColour (juce::Colour (0xFF7070EE));
            g.fillEllipse (marker.withSizeKeepingCentre (7.0f, 7.0f));
            area.removeFromLeft (6);

            auto top = area.removeFromTop (20);
            const auto minutes = m_item.m_notice.minutesAgo;
            // Integer division drops the remainder, and the first matching limit wins: 42 gives
            // "42 min ago", 300 gives "5 h ago", 1620 is past 1440 but below 2880 and gives
            // "yesterday", 5760 gives "4 days ago".
            const auto when = minutes < 60 ? juce::String (minutes) + " min ago"
                : minutes < 60 * 24        ? juce::String (minutes / 60) + " h ago"
                : minutes < 2 * 60 * 24    ? juce::String ("yesterday")
                                           : juce::String (minutes / (60 * 24)) + " days ago";
            g.setFont (pageFont (VTFonts::SofiaProRegularItalic, 13.0f));
            g.setColour (colours.getTagsFontColour());
            // Taking the time's 90 pixels off the right first leaves the title the rest of the
            // line, so a long title is cut with an ellipsis instead of running under the time.
            g.drawText (when, top.removeFromRight (90), juce::Justification::centredRight, true);
            g.setFont (pageFont (VTFonts::SofiaProSemiBold, 15.0f));
            g.setColour (colours.getMainTitleFontColour());
            g.drawText (m_item.m_notice.title, top, juce::Justification::centredLeft, true);

            g.setFont (pageFont (VTFonts::SofiaProMedium, 14.0f));
            g.setColour (colours.getTitleFontColour());
            g.drawFittedText (m_item.m_notice.text, area.withTrimmedTop (4), juce::Justification::topLeft, 2);
        }

        // The row reads its selection and texts through this reference, so the item must outlive
        // its row component.
        NotificationItem& m_item;
    };

    // Refers into the static notices table, which outlives every item; a temporary notice must not
    // be passed in.
    const Notice& m_notice;
};

namespace
{
// Exists only to hold the notices, as a tree view takes a single root item.
struct HiddenRoot : public VTTreeViewItem
{
    bool mightContainSubItems() override { return true; }
};
} // namespace

TagsAndTreePage::TagsAndTreePage() : m_root (std::make_unique<HiddenRoot>())
{
    m_title.setText ("Tags and tree", juce::dontSendNotification);
    m_title.setFont (pageFont (VTFonts::SofiaProSemiBold, 22.0f));
    m_tagsHeading.setText ("Tags", juce::dontSendNotification);
    m_treeHeading.setText ("Notifications", juce::dontSendNotification);
    for (auto* heading : { &m_tagsHeading, &m_treeHeading })
        heading->setFont (pageFont (VTFonts::SofiaProSemiBold, 16.0f));
    m_vocabularyNote.setFont (pageFont (VTFonts::SofiaProRegularItalic, 13.0f));
    for (auto* label : { &m_title, &m_tagsHeading, &m_vocabularyNote, &m_treeHeading })
        addAndMakeVisible (*label);

    m_tagsEditor.setDropdownButtonVisible (true);
    addAndMakeVisible (m_tagsEditor);

    m_treeView.setRootItemVisible (false);
    m_treeView.setIndentSize (0);
    m_treeView.setOpenCloseButtonsVisible (false);
    m_treeView.setRootItem (m_root.get());
    // The root takes ownership of the items created here and deletes them with itself.
    for (const auto& notice : notices)
        m_root->addSubItem (new NotificationItem (notice), -1);
    addAndMakeVisible (m_treeView);

    applyThemeColours();
    loadVocabulary();
    UIModel::VTUIModel::getInstance()->addListener (this);
}

TagsAndTreePage::~TagsAndTreePage()
{
    // The tree view does not own its root, and m_root is declared after m_treeView and so
    // destroyed before it. Detaching first keeps the view from reaching a deleted item.
    m_treeView.setRootItem (nullptr);
}

// Without a manager or a tag model the list stays empty, which replaces the earlier vocabulary and
// makes the note say 0 tags.
void TagsAndTreePage::loadVocabulary()
{
    juce::Array<juce::String> texts;
    if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
    {
        if (auto model = manager->m_tagsModel)
        {
            // Held over the whole loop so that size and indices stay consistent; the texts are
            // copied out, and the editor is updated after the lock is released.
            const juce::ScopedLock lock (model->getLock());
            for (int i = 0; i < model->size(); ++i)
                if (auto tag = model->getDataPointer (i))
                    texts.add (tag->value);
        }
    }

    // Counts the texts collected, which can be fewer than the model's size because null entries
    // are skipped.
    m_vocabularySize = texts.size();
    m_tagsEditor.setTotalStrings (texts);
    m_vocabularyNote.setText (juce::String (m_vocabularySize)
                                  + " tags of your library offered as you type; "
                                    "click the chips to edit them",
                              juce::dontSendNotification);
}

void TagsAndTreePage::visibilityChanged()
{
    // The tags arrive with the library's start-up; a page shown later picks them up then.
    if (isVisible())
        loadVocabulary();
    else
        m_tagsEditor.setListBoxVisible (false);
}

void TagsAndTreePage::applyThemeColours()
{
    const auto& colours = theme();
    for (auto* label : { &m_title, &m_tagsHeading, &m_treeHeading })
        label->setColour (juce::Label::textColourId, colours.getMainTitleFontColour());
    m_vocabularyNote.setColour (juce::Label::textColourId, colours.getTitleFontColour());
}

void TagsAndTreePage::appColourThemeChanged()
{
    applyThemeColours();
    repaint();
}

void TagsAndTreePage::paint (juce::Graphics& g)
{
    g.fillAll (theme().getMainAreaBackgroundColour());
}

void TagsAndTreePage::resized()
{
    auto area = getLocalBounds().reduced (24, 16);
    m_title.setBounds (area.removeFromTop (34));
    area.removeFromTop (12);

    // The left column takes half the width up to 420: a page 1200 wide leaves 1152 after the
    // margins, so 420 here and 700 for the tree after the gap; at 600 it gets 276.
    auto left = area.removeFromLeft (juce::jmin (420, area.getWidth() / 2));
    area.removeFromLeft (32);

    m_tagsHeading.setBounds (left.removeFromTop (26));
    left.removeFromTop (6);
    m_tagsEditor.setBounds (left.removeFromTop (40));
    left.removeFromTop (8);
    m_vocabularyNote.setBounds (left.removeFromTop (22));

    m_treeHeading.setBounds (area.removeFromTop (26));
    area.removeFromTop (6);
    // At most 432 pixels, the height of six notices at the 72 returned by getItemHeight; change
    // these together. A shorter page gives the tree what is left.
    m_treeView.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 6 * 72)));
}
