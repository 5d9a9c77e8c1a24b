#include "ui/collections/VTPopupMenu.h"

namespace
{
/** Shows one of our custom entries inside the framework's menu window and passes the highlight on. */
class EntryHolder : public juce::PopupMenu::CustomComponent
{
public:
    EntryHolder (VTPopupMenu::CustomComponent* entry)
        : juce::PopupMenu::CustomComponent (entry->isTriggeredAutomatically), m_entry (entry)
    {
        addAndMakeVisible (*m_entry);
    }

    ~EntryHolder() override { removeChildComponent (m_entry.get()); }

    void getIdealSize (int& idealWidth, int& idealHeight) override
    {
        idealWidth = 80;
        idealHeight = 16;
        m_entry->getIdealSize (idealWidth, idealHeight);
    }

    void resized() override { m_entry->setBounds (getLocalBounds()); }

    void paint (juce::Graphics&) override
    {
        if (m_entry->isHighlighted != isItemHighlighted())
        {
            m_entry->isHighlighted = isItemHighlighted();
            m_entry->repaint();
        }
    }

private:
    juce::ReferenceCountedObjectPtr<VTPopupMenu::CustomComponent> m_entry;
};
} // namespace

VTPopupMenu::CustomComponent::CustomComponent (bool triggeredAutomatically) : isTriggeredAutomatically (triggeredAutomatically)
{
}

VTPopupMenu::CustomComponent::~CustomComponent() = default;

bool VTPopupMenu::CustomComponent::isFirstItem() const
{
    return m_menu != nullptr && ! m_menu->getItems().isEmpty() && m_menu->getItems().getFirst()->customComponent.get() == this;
}

bool VTPopupMenu::CustomComponent::isLastItem() const
{
    return m_menu != nullptr && ! m_menu->getItems().isEmpty() && m_menu->getItems().getLast()->customComponent.get() == this;
}

VTPopupMenu::Item::Item (const Item& other)
    : itemId (other.itemId),
      groupId (other.groupId),
      text (other.text),
      isEnabled (other.isEnabled),
      isSeparator (other.isSeparator),
      isTicked (other.isTicked),
      customComponent (other.customComponent),
      subMenu (other.subMenu != nullptr ? std::make_unique<VTPopupMenu> (*other.subMenu) : nullptr)
{
}

VTPopupMenu::VTPopupMenu (const VTPopupMenu& other) : VTPopupResult(), m_lookAndFeel (other.m_lookAndFeel)
{
    for (const auto* item : other.m_items)
        m_items.add (new Item (*item));
}

VTPopupMenu::~VTPopupMenu() = default;

void VTPopupMenu::addItem (int itemId, const juce::String& text, bool isEnabled, bool isTicked, int)
{
    auto* item = m_items.add (new Item());
    item->itemId = itemId;
    item->text = text;
    item->isEnabled = isEnabled;
    item->isTicked = isTicked;
}

void VTPopupMenu::addCustomItem (int itemId, CustomComponent* component, const VTPopupMenu* subMenu, int groupId)
{
    auto* item = m_items.add (new Item());
    item->itemId = itemId;
    item->groupId = groupId;
    item->customComponent = component;
    if (subMenu != nullptr)
        item->subMenu = std::make_unique<VTPopupMenu> (*subMenu);
}

void VTPopupMenu::addSeparator()
{
    if (m_items.isEmpty() || m_items.getLast()->isSeparator)
        return;

    m_items.add (new Item())->isSeparator = true;
}

void VTPopupMenu::prepareEntries() const
{
    for (const auto* item : m_items)
    {
        if (item->customComponent != nullptr)
            item->customComponent->m_menu = this;
        if (item->subMenu != nullptr)
            item->subMenu->prepareEntries();
    }
}

juce::PopupMenu VTPopupMenu::toJucePopupMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (m_lookAndFeel);

    for (const auto* item : m_items)
    {
        juce::PopupMenu::Item entry;
        entry.itemID = item->itemId;
        entry.text = item->text;
        entry.isEnabled = item->isEnabled;
        entry.isSeparator = item->isSeparator;
        entry.isTicked = item->isTicked;
        if (item->customComponent != nullptr)
            entry.customComponent = new EntryHolder (item->customComponent.get());
        if (item->subMenu != nullptr)
            entry.subMenu = std::make_unique<juce::PopupMenu> (item->subMenu->toJucePopupMenu());
        menu.addItem (std::move (entry));
    }
    return menu;
}

const VTPopupMenu::Item* VTPopupMenu::findItem (int itemId) const
{
    for (const auto* item : m_items)
    {
        if (item->itemId == itemId && ! item->isSeparator)
            return item;
        if (item->subMenu != nullptr)
            if (const auto* found = item->subMenu->findItem (itemId))
                return found;
    }
    return nullptr;
}

int VTPopupMenu::showMenu (const Options& options)
{
    if (m_items.isEmpty())
        return 0;

    prepareEntries();
    auto menuOptions = juce::PopupMenu::Options();
    if (options.targetComponent != nullptr)
        menuOptions = menuOptions.withTargetComponent (options.targetComponent);

#if JUCE_MODAL_LOOPS_PERMITTED
    const auto chosen = toJucePopupMenu().showMenu (menuOptions);
#else
    const auto chosen = 0;
#endif
    if (chosen != 0 && options.resultReceiver != nullptr)
        if (const auto* item = findItem (chosen))
            options.resultReceiver->callBack (item->itemId, item->groupId);

    return chosen;
}
