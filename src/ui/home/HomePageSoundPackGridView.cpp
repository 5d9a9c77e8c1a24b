/*
 * Shows the packs of a list model as tiles in rows, with a spinner over the area when it is laid
 * out without tiles. A model notification drops the tiles and builds new ones, sets the view's own
 * width from them, places them and then tells the listeners that they are ready. A theme change
 * keeps the tiles and only recolours them.
 */
#include "ui/home/HomePageSoundPackGridView.h"

#include "ui/collections/LoadingAnimating.h"
#include "ui/home/HomePageSoundPackItem.h"

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}
} // namespace

HomePageSoundPackGridView::HomePageSoundPackGridView (std::shared_ptr<PackModel> model, HomePageSoundLibraryOpener* opener,
                                                      VTSoundPacksComponentView* soundPacksView)
    : m_model (std::move (model)), m_opener (opener), m_soundPacksView (soundPacksView)
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_spinner = std::make_unique<LoadingAnimating> (22, 22);
    addAndMakeVisible (*m_spinner);
    m_spinner->m_backgroundColour = theme().getDefaultGridViewBackgroundColour();
    m_spinner->repaint();

    // The first tiles come with the model's first notification.
    if (m_model != nullptr)
        m_model->addListener (this);
}

// Unregisters from the model and the UI model before the members go, so that neither can notify a
// half-destroyed view.
HomePageSoundPackGridView::~HomePageSoundPackGridView()
{
    if (m_model != nullptr)
        m_model->removeListener (this);
    m_listeners.clear();
    UIModel::VTUIModel::getInstance()->removeListener (this);
    m_items.clear();
}

// Returns null without a model or when the entry has no pack; updateMediaItems() skips such
// entries.
std::shared_ptr<juce::Component> HomePageSoundPackGridView::createItemComponent (int index)
{
    auto pack = m_model != nullptr ? m_model->getDataPointer (index) : nullptr;
    if (pack == nullptr)
        return nullptr;

    auto item = std::make_shared<HomePageSoundPackItem> (m_opener, m_soundPacksView);
    item->setImageSize (m_imageWidth, m_imageHeight);
    item->updateSoundPack (pack, index);
    item->getTitleLabel().setVisible (m_showTitle);
    return item;
}

void HomePageSoundPackGridView::updateItemColours (juce::Component* component)
{
    auto* item = dynamic_cast<HomePageSoundPackItem*> (component);
    if (item == nullptr)
        return;

    const auto& colours = theme();
    item->getTitleLabel().setColour (juce::Label::textColourId, colours.getMainTitleFontColour());
    item->getFilesLabel().setColour (juce::Label::textColourId, colours.getTagsFontColour());
    item->getSubtitleLabel().setColour (juce::Label::textColourId, colours.getTagsFontColour());
    item->getPlayer().setBaseColour (juce::Colours::white);
    item->getPlayer().updateColours();
    item->repaint();
}

int HomePageSoundPackGridView::getItemWidthRatio (juce::Component*)
{
    return 1;
}

// The model's size capped at m_maxItems; zero without a model.
int HomePageSoundPackGridView::getNumOfItems()
{
    return m_model != nullptr ? juce::jmin (m_maxItems, m_model->size()) : 0;
}

void HomePageSoundPackGridView::modelChanged()
{
    updateMediaItems();
}

void HomePageSoundPackGridView::appColourThemeChanged()
{
    m_spinner->m_backgroundColour = theme().getDefaultGridViewBackgroundColour();
    m_spinner->repaint();
    for (auto& item : m_items)
        updateItemColours (item.get());
}

void HomePageSoundPackGridView::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

void HomePageSoundPackGridView::updateMediaItems()
{
    // The view owns its tiles through these shared pointers; adding them as children takes no
    // ownership.
    m_items.clear();

    const int count = getNumOfItems();
    int width = 0;
    for (int i = 0; i < count; ++i)
    {
        auto item = createItemComponent (i);
        // A skipped entry adds no width and shifts later positions: if entry 1 has no pack, entry
        // 2 sits at m_items[1] but was created with index 2.
        if (item == nullptr)
            continue;
        m_items.push_back (item);
        width += getItemWidthRatio (item.get()) * m_itemWidth + m_gap;
        updateItemColours (item.get());
        addAndMakeVisible (*item);
    }

    const auto oldWidth = getWidth();
    setBounds (getX(), getY(), width, getHeight());
    // JUCE calls resized() from setBounds() only when the size changes, so at an equal width the
    // new tiles would stay unplaced without this call.
    if (oldWidth == width)
        resized();

    // Runs backwards and checks the index again, since a listener may remove itself or others
    // during the call.
    for (int i = m_listeners.size(); --i >= 0;)
        if (i < m_listeners.size())
            m_listeners.getUnchecked (i)->itemsReady();
}

void HomePageSoundPackGridView::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    if (m_items.empty())
    {
        m_spinner->setVisible (true);
        m_spinner->setRunning (true);
        m_spinner->setBounds (0, 0, w, h);
        return;
    }

    m_spinner->setVisible (false);
    m_spinner->setRunning (false);

    const int count = (int)m_items.size();
    const int rows = m_rows;
    if (rows <= 0)
        return;
    // Rounds up so that every tile finds a place: 7 tiles in 2 rows give (7 + 1) / 2 = 4 per row,
    // thus 4 and 3.
    const int perRow = (count + rows - 1) / rows;
    if (perRow <= 0)
        return;

    int y = 0;
    for (int row = 0; row < rows; ++row)
    {
        // The last rows get what height is left: with m_itemHeight 100 and h 150, the rows are 104
        // and 46 high.
        const int rowHeight = juce::jmin (m_itemHeight + 4, h - y);
        int x = 0;
        for (int column = 0; column < perRow; ++column)
        {
            const int index = row * perRow + column;
            if (index >= count)
                break;
            auto* item = m_items[(size_t)index].get();
            const int itemWidth = juce::jmin (getItemWidthRatio (item) * m_itemWidth, w - x);
            item->setBounds (x, y, itemWidth, rowHeight);
            x += itemWidth;
            // Clipping the gap as well keeps x from passing w, so the next tile's width can shrink
            // to zero but not below.
            x += juce::jmin (w - x, m_gap);
        }
        y += rowHeight;
    }
}
