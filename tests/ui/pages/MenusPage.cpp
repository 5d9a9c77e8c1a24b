/*
 * Demonstrates a context menu with a submenu and a sort box with checkable items, and writes the
 * outcome of either into one label. A click on the button opens the menu at the button's centre;
 * openContextMenuAt() has makeContextMenu() build it afresh, shows it and reports the chosen item
 * and group. The submenu lists the user's collections as the packs manager holds them at that
 * moment, which is why the constructor asks for a reload early. The sort box reports through
 * comboBoxChanged().
 */
#include "ui/pages/MenusPage.h"

#include "library/SoundPacksManager.h"
#include "model/PackListModel.h"
#include "ui/widgets/VTPopupContextMenuItem.h"

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

constexpr int addToId = 2;
} // namespace

MenusPage::MenusPage()
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    m_title.setText ("Menus", juce::dontSendNotification);
    m_title.setFont (juce::Font (20.0f));
    addAndMakeVisible (m_title);

    m_menuButton.addListener (this);
    addAndMakeVisible (m_menuButton);

    m_sortLabel.setText ("Sort by", juce::dontSendNotification);
    addAndMakeVisible (m_sortLabel);

    // The samples tab's sort box: the source filter, then the sort order.
    m_sortBox.addItem ("Local only", 4, 1);
    m_sortBox.addItem ("Cloud only", 8, 1);
    m_sortBox.addSeparator();
    m_sortBox.addItem ("Name", 1, -1);
    m_sortBox.addItem ("Recent", 2, -1);
    // Must come after the item with id 2 has been added, because the looked-up item is used
    // without a test.
    m_sortBox.getItemForId (2)->isChecked = true;
    m_sortBox.setTextWhenNothingSelected ("Recent");
    m_sortBox.addItem ("Size", 256, -1);
    // Registered after the items are set up, so only later changes reach comboBoxChanged().
    m_sortBox.addListener (this);
    addAndMakeVisible (m_sortBox);

    addAndMakeVisible (m_choice);
    applyColours();

    // The "Add to" list shows the user's collections: ask for them fresh (a background load).
    if (auto* packs = SoundPacksManager::getInstanceWithoutCreating())
        packs->reloadCollections();
}

MenusPage::~MenusPage()
{
    m_sortBox.removeListener (this);
    m_menuButton.removeListener (this);
}

void MenusPage::applyColours()
{
    for (auto* label : { &m_title, &m_sortLabel, &m_choice })
        label->setColour (juce::Label::textColourId, theme().getMainTitleFontColour());
}

void MenusPage::appColourThemeChanged()
{
    applyColours();
    repaint();
}

void MenusPage::paint (juce::Graphics& g)
{
    g.fillAll (theme().getMainAreaBackgroundColour());
}

void MenusPage::resized()
{
    auto area = getLocalBounds().reduced (16);
    m_title.setBounds (area.removeFromTop (30));
    area.removeFromTop (10);
    m_menuButton.setBounds (area.removeFromTop (30).removeFromLeft (220));
    area.removeFromTop (20);
    auto row = area.removeFromTop (30);
    m_sortLabel.setBounds (row.removeFromLeft (70));
    m_sortBox.setBounds (row.removeFromLeft (160));
    area.removeFromTop (20);
    m_choice.setBounds (area.removeFromTop (30));
}

// The caller owns the menu and has to keep it until the result has been read. A new one is built
// for each opening, so collections that have arrived since the last time are included.
std::unique_ptr<VTPopupMenu> MenusPage::makeContextMenu() const
{
    // The collections come from the packs manager's list of the user's collections, as it stands.
    VTPopupMenu addTo;
    addTo.addCustomItem (10, new VTPopupContextMenuHeader ("Add to new collection", (VTIcomoonIcons::ICON)0xE9BF, &addTo, true));
    // Without a manager or a list the submenu has just its header. A collection's row uses the
    // pack's own id, which could equal a main row's id such as 3, so addToGroup is passed along
    // with it.
    if (auto* packs = SoundPacksManager::getInstanceWithoutCreating())
        if (auto model = packs->getModel (MediaType::UserCollections))
            for (int row = 0; row < model->size(); ++row)
                if (auto pack = model->getDataPointer (row))
                    addTo.addCustomItem (pack->id,
                                         new VTPopupContextMenuItem (pack->name, (VTIcomoonIcons::ICON)0, &addTo, false), nullptr,
                                         addToGroup);

    auto menu = std::make_unique<VTPopupMenu>();
    // The rows are given a pointer to the menu they belong to, so the menu has to exist before
    // they do.
    auto* m = menu.get();
    m->addCustomItem (1, new VTPopupContextMenuHeader ("Kick 01", (VTIcomoonIcons::ICON)0xE995, m, false));
    m->addCustomItem (addToId, new VTPopupContextMenuItem ("Add to", (VTIcomoonIcons::ICON)0xE9BF, m, true), &addTo);
    m->addCustomItem (3, new VTPopupContextMenuItem ("Favourite", (VTIcomoonIcons::ICON)0xE929, m, false));
    m->addCustomItem (4, new VTPopupContextMenuItem ("Delete", (VTIcomoonIcons::ICON)0xE98F, m, false));
    return menu;
}

int MenusPage::openContextMenuAt (juce::Point<int> screenPoint)
{
    auto menu = makeContextMenu();
    VTPopupMenu::Options options;
    // An area without size, so the menu is placed against the exact point that the arrow also aims
    // at.
    options.targetArea = { screenPoint.x, screenPoint.y, 0, 0 };
    options.parentComponent = getTopLevelComponent();
    options.maxColumns = 1;
    options.standardItemHeight = 35;
    options.withArrow = true;
    options.arrowTarget = screenPoint;
    options.shadowInset = true;
    // The same menu object receives the result, and its groupId is read below, after showMenu()
    // has returned.
    options.resultReceiver = menu.get();

    // The page may be deleted while the menu is open. The label is then left alone, but the chosen
    // id is still returned, as it is a local value.
    juce::Component::SafePointer<MenusPage> self (this);
    const int chosen = menu->showMenu (options);
    if (self != nullptr)
        m_choice.setText ("Menu: item " + juce::String (chosen) + ", group " + juce::String (menu->groupId),
                          juce::dontSendNotification);
    return chosen;
}

void MenusPage::buttonClicked (juce::Button*)
{
    // The menu works in screen coordinates, so the button's screen bounds are used and not its
    // position in the page.
    openContextMenuAt (m_menuButton.getScreenBounds().getCentre());
}

void MenusPage::comboBoxChanged (VTMulticheckedComboBox* box)
{
    juce::StringArray ids;
    // The ids are shown in the order the box gives them: 4 and then 2 reads "Sort box: 4, 2", and
    // with no selection only the prefix remains.
    for (auto id : box->getSelectedIds())
        ids.add (juce::String (id));
    m_choice.setText ("Sort box: " + ids.joinIntoString (", "), juce::dontSendNotification);
}
