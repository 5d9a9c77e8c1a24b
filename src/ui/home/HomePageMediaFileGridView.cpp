#include "ui/home/HomePageMediaFileGridView.h"

#include "ui/collections/LoadingAnimating.h"
#include "ui/home/HomePageMediaFileItem.h"

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}
} // namespace

HomePageMediaFileGridView::HomePageMediaFileGridView (std::shared_ptr<FileModel> model) : m_model (std::move (model))
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    m_loadingAnimation = std::make_unique<LoadingAnimating> (22, 22);
    if (m_model != nullptr)
        m_model->addListener (this);
    addAndMakeVisible (*m_loadingAnimation);
    m_loadingAnimation->m_backgroundColour = theme().getDefaultGridViewBackgroundColour();

    // The manager loads the popular sounds as it starts, often before the home page exists; waiting for the
    // model's next notification would leave the grid loading until the next reload.
    if (m_model != nullptr && m_model->size() > 0)
        updateMediaItems();
}

HomePageMediaFileGridView::~HomePageMediaFileGridView()
{
    cancelPendingUpdate();
    if (m_model != nullptr)
        m_model->removeListener (this);
    UIModel::VTUIModel::getInstance()->removeListener (this);
    m_items.clear();
}

void HomePageMediaFileGridView::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

void HomePageMediaFileGridView::modelChanged()
{
    // The library's lists notify several times as they load (each page, each change of a file), often in one
    // turn; making forty items with their buttons at each would hold the message thread that long.
    triggerAsyncUpdate();
}

void HomePageMediaFileGridView::handleAsyncUpdate()
{
    if (!showsModelFiles())
    {
        updateMediaItems();
        return;
    }
    // The same files, perhaps renamed or tagged anew: the items stay, their texts follow.
    for (auto& item : m_items)
        item->updateTexts();
}

bool HomePageMediaFileGridView::showsModelFiles()
{
    if (m_model == nullptr || m_items.empty())
        return false;
    const int count = juce::jmin (m_model->size(), maxItems);
    std::vector<VTMediaLibFile*> files;
    for (int i = 0; i < count; ++i)
        if (auto* file = m_model->getDataPointer (i))
            files.push_back (file);
    if (files.size() != m_items.size())
        return false;
    for (size_t i = 0; i < files.size(); ++i)
        if (m_items[i]->getFile() != files[i])
            return false;
    return true;
}

void HomePageMediaFileGridView::appColourThemeChanged()
{
    m_loadingAnimation->m_backgroundColour = theme().getDefaultGridViewBackgroundColour();
    m_loadingAnimation->repaint();
    for (auto& item : m_items)
    {
        item->updateColours();
        item->repaint();
    }
}

void HomePageMediaFileGridView::updateMediaItems()
{
    // An empty answer keeps what is shown.
    if (m_model == nullptr || m_model->size() == 0)
        return;

    m_items.clear();
    ++m_rebuilds;
    const int count = juce::jmin (m_model->size(), maxItems);
    for (int i = 0; i < count; ++i)
    {
        auto* file = m_model->getDataPointer (i);
        if (file == nullptr)
            continue;
        auto item = std::make_shared<HomePageMediaFileItem> (file);
        m_items.push_back (item);
        addAndMakeVisible (*item);
    }

    const int columns = (count + m_numOfRows - 1) / m_numOfRows;
    setBounds (getX(), getY(), juce::jmax (getWidth(), columns * columnWidth), getHeight());
    resized();

    for (int i = m_listeners.size(); --i >= 0;)
        if (i < m_listeners.size())
            m_listeners.getUnchecked (i)->itemsReady();
}

void HomePageMediaFileGridView::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    if (m_items.empty())
    {
        m_loadingAnimation->setBounds (getLocalBounds());
        m_loadingAnimation->setVisible (true);
        m_loadingAnimation->setRunning (true);
        return;
    }

    m_loadingAnimation->setVisible (false);
    m_loadingAnimation->setRunning (false);

    const int count = (int)m_items.size();
    const int perRow = (count + m_numOfRows - 1) / m_numOfRows;
    for (int k = 0; k < count; ++k)
    {
        const int row = k / perRow, column = k % perRow;
        m_items[(size_t)k]->setBounds (columnWidth * column, rowPitch * row, columnWidth, itemHeight);
    }
}
