#include "ui/mainwindow/VTPluginsItem.h"

#include "ui/lookandfeel/VTFonts.h"
#include "ui/mainwindow/VTLWTabButtonsBar.h"
#include "ui/mainwindow/VTLaunchWindowTabContentComponent.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanel.h"
#include "ui/widgets/VTDetailNavigationPanel.h"
#include "ui/widgets/VTMainTopBar.h"

/** The plugins page: what the plugin connection offers. */
class VTPluginsItem::PluginsTab : public VTLaunchWindowTabContentComponent, public UIModel::VTUIModelDefaultListener
{
public:
    PluginsTab() : VTLaunchWindowTabContentComponent ("pluginsTab")
    {
        m_title = "Plugins";
        UIModel::VTUIModel::getInstance()->addListener (this);
    }
    ~PluginsTab() override { UIModel::VTUIModel::getInstance()->removeListener (this); }

    void paint (juce::Graphics& g) override
    {
        const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
        g.fillAll (theme->getMainAreaBackgroundColour());
        g.setColour (theme->getMainAreaBackgroundColour().contrasting (0.6f));
        g.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (22.0f));
        auto area = getLocalBounds().reduced (40, 30);
        g.drawText ("Plugins", area.removeFromTop (30), juce::Justification::centredLeft);
        g.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (15.0f));
        g.drawFittedText ("Open the Velkora plugin in your music software to browse and drag sounds from there.",
                          area.removeFromTop (60), juce::Justification::topLeft, 3);
    }

    void appColourThemeChanged() override { repaint(); }
};

VTPluginsItem::VTPluginsItem (VTLaunchWindowTabbedPanel* tabbedPanel, VTMainTopBar* topBar)
    : VTLaunchWindowTabbedPanelItem (tabbedPanel), m_topBar (topBar)
{
    m_content = std::make_unique<PluginsTab>();
    m_tabBar = std::make_unique<VTLWTabButtonsBar> ("Plugin", static_cast<VTIcomoonIcons::ICON> (0xE9D9), this);
    m_tabBar->addTabButton ("Plugins");
    m_tabBar->setActiveTabButton (0);
    m_rootCategory = std::make_unique<NavigationCategory> ("Plugin", [] {});
    if (m_topBar != nullptr)
        m_topBar->associatePluginsFilters (m_content.get());
}

VTPluginsItem::~VTPluginsItem()
{
    m_tabBar.reset();
    m_content.reset();
}

VTLaunchWindowTabContentComponent* VTPluginsItem::getContent()
{
    return m_content.get();
}

VTLaunchWindowTabContentComponent* VTPluginsItem::getContent (int tab)
{
    return tab == 0 ? m_content.get() : nullptr;
}

void VTPluginsItem::setActiveTab (int)
{
    m_activeTab = 0;
    m_tabBar->setActiveTabButton (0);
    if (m_tabbedPanel != nullptr)
        m_tabbedPanel->showContentOf (this);
}

void VTPluginsItem::setNumEventsForTab (int tab, int count)
{
    if (tab == 0)
        m_numEvents = count;
}

void VTPluginsItem::buttonClicked (juce::Button* button)
{
    if (m_tabBar->indexOf (button) == 0 && button->getToggleState())
    {
        setActiveTab (0);
        notifyActiveTabChanged (0);
    }
}
