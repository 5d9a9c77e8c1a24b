#pragma once

// The media list as the main window holds it (a dialog holder and a drag container on the desktop, driven
// through the peer), and the demo account's saved sounds loaded into it through the media library manager.
#include "library/MediaLibManager.h"
#include "model/MediaLibListModel.h"
#include "model/MediaLibListProxyModel.h"
#include "support/DevService.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/VTDialogHost.h"
#include "ui/packs/VTMediaItemsListBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vt::test
{
/** The main window's content as far as the list needs it: a dialog holder and a drag container, on the desktop,
    driven through its peer with times far enough apart that no two presses make a double click. */
struct ListWindow : VTDialogHost, juce::DragAndDropContainer
{
    explicit ListWindow (int rows = 8)
    {
        list.setBounds (0, 0, 900, VTMediaItemsListBox::rowHeight * rows);
        addAndMakeVisible (list);
        setBounds (40, 40, 900, VTMediaItemsListBox::rowHeight * rows + 60);
        addToDesktop (0);
        setVisible (true);
        toFront (true);
        runMessageLoopUntil ([this] { return isShowing(); }, 2000);
    }

    ~ListWindow() override
    {
        send ({ 899, getHeight() - 2 }, {});
        removeFromDesktop();
    }

    void send (juce::Point<int> inWindow, juce::ModifierKeys mods)
    {
        juce::Desktop::setMousePosition (localPointToGlobal (inWindow));
        // The framework takes the keys of a mouse event from the current modifiers, the buttons from the event.
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow.toFloat(), mods,
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     time += 30);
    }

    /** A press and release at a point of the list, with the keys held. */
    void click (juce::Point<int> at, int keys = 0, bool right = false)
    {
        const auto button = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        const auto p = getLocalPoint (&list, at);
        send (p, juce::ModifierKeys (keys));
        send (p, juce::ModifierKeys (keys | button));
        send (p, juce::ModifierKeys (keys));
        time += 1000;
    }

    void press (juce::Point<int> at) { send (getLocalPoint (&list, at), juce::ModifierKeys::leftButtonModifier); }
    void dragTo (juce::Point<int> at) { send (getLocalPoint (&list, at), juce::ModifierKeys::leftButtonModifier); }
    void release (juce::Point<int> at)
    {
        send (getLocalPoint (&list, at), {});
        time += 1000;
    }

    /** A point on a row: `x` from the left, in the row's middle. */
    juce::Point<int> onRow (int row, int x) const { return { x, row * VTMediaItemsListBox::rowHeight + 23 }; }
    /** Right of the title's first 100 pixels. */
    juce::Point<int> plainSpot (int row) { return onRow (row, titleRight (row) + 40); }
    /** On the title's start. */
    juce::Point<int> titleSpot (int row) { return onRow (row, titleRight (row) - 30); }

    int titleRight (int row)
    {
        auto* component = dynamic_cast<VTMediaItemComponent*> (list.getComponentForRowNumber (row));
        return component != nullptr ? component->getTitleRightX() : 200;
    }

    juce::Array<int> selected() const
    {
        juce::Array<int> rows;
        const auto set = list.getSelectedRows();
        for (int i = 0; i < set.size(); ++i)
            rows.add (set[i]);
        return rows;
    }

    VTMediaItemsListBox list { nullptr };
    juce::int64 time = juce::Time::currentTimeMillis();
};

struct DemoList
{
    explicit DemoList (ListWindow& window) : list (window.list)
    {
        proxy->m_mediaType = MediaType::Saved;
        proxy->setModel (model);
        list.m_mediaCategory = 4;
        list.setMediaItemsModel (proxy, nullptr);
        MediaLibManager::getInstance()->loadSoundsAsync (model, proxy->getFilterModel (true));
        loaded = runMessageLoopUntil (
            [&] { return !model->isLoadingMediaItems && proxy->size() > 0 && list.getPlaceholderRows() == 0; }, 15000);
        runMessageLoopFor (50);
    }

    /** The first row whose item passes the test, or -1. */
    int rowOf (const std::function<bool (VTMediaLibFile&)>& test) const
    {
        for (int row = 0; row < proxy->size(); ++row)
            if (auto* item = proxy->getDataPointer (row); item != nullptr && test (*item))
                return row;
        return -1;
    }

    VTMediaItemsListBox& list;
    std::shared_ptr<MediaLibListModel> model = std::make_shared<MediaLibListModel>();
    std::shared_ptr<MediaLibListProxyModel> proxy = std::make_shared<MediaLibListProxyModel>();
    bool loaded = false;
};

/** The requests of the emulator's log whose path (escapes undone) contains the text, of the method. */
inline juce::Array<juce::var> requestsSeen (DevService& service, const juce::String& part, const juce::String& method)
{
    juce::Array<juce::var> found;
    for (const auto& request : service.recentRequests())
        if (juce::URL::removeEscapeChars (request["path"].toString()).contains (part) && request["method"] == method)
            found.add (request);
    return found;
}
} // namespace vt::test
