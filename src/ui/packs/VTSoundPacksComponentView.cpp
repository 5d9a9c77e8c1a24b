/*
 * Turns requests from pack tiles into listener calls and walks the pack model to find the
 * neighbouring pack with a preview. The arrow keys end in playNext or playPrevious, which search
 * from m_currentIndex and hand the pack they find to prelisten. That passes the pack on together
 * with this view as the play list, so the receiver can call back for the next step.
 */
#include "ui/packs/VTSoundPacksComponentView.h"

// Example: of three listeners the one at index 2 removes itself and index 1. One entry is left, i
// is cut from 1 to 0 and that listener is still called.
template <typename Function> void VTSoundPacksComponentView::callListeners (Function&& function)
{
    // Last added first; the index is limited again before each call, so a listener may leave meanwhile.
    for (int i = m_viewListeners.size(); --i >= 0;)
    {
        i = juce::jmin (i, m_viewListeners.size() - 1);
        if (i < 0)
            break;
        if (auto* listener = m_viewListeners.getUnchecked (i))
            function (*listener);
    }
}

void VTSoundPacksComponentView::openPack (const SoundPackId& id)
{
    callListeners ([&] (Listener& l) { l.openPackClicked (id); });
}

void VTSoundPacksComponentView::openPack (const std::shared_ptr<VTSoundPack>& pack)
{
    callListeners ([&] (Listener& l) { l.openPackClicked (pack); });
}

void VTSoundPacksComponentView::closePack (const std::shared_ptr<VTSoundPack>& pack)
{
    callListeners ([&] (Listener& l) { l.closePackClicked (pack); });
}

void VTSoundPacksComponentView::prelisten (int index, std::shared_ptr<VTSoundPack> pack)
{
    if (pack == nullptr)
        return;

    // Stored before the listeners run, so a playNext or playPrevious called from one of them steps
    // from this pack.
    m_currentIndex = index;
    callListeners ([&] (Listener& l) { l.playPackClicked (pack, this); });
}

bool VTSoundPacksComponentView::playNext()
{
    auto model = getPackModel();
    if (model == nullptr)
        return false;

    for (int i = m_currentIndex + 1; i < model->size(); ++i)
    {
        m_currentIndex = i;
        auto pack = model->getDataPointer (i);
        if (pack != nullptr && pack->previewHash.isNotEmpty())
        {
            prelisten (i, pack);
            return true;
        }
    }

    return false;
}

// An index left over from a longer model is cut first: index 9 with 4 packs gives jmin (9, 4) - 1
// = 3, so the search begins at the last pack.
bool VTSoundPacksComponentView::playPrevious()
{
    auto model = getPackModel();
    if (model == nullptr)
        return false;

    // Down to the first pack: stepping back from the second preview reaches the first one too.
    for (int i = juce::jmin (m_currentIndex, model->size()) - 1; i >= 0; --i)
    {
        m_currentIndex = i;
        auto pack = model->getDataPointer (i);
        if (pack != nullptr && pack->previewHash.isNotEmpty())
        {
            prelisten (i, pack);
            return true;
        }
    }

    return false;
}

bool VTSoundPacksComponentView::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.getKeyCode() == juce::KeyPress::rightKey)
        return playNext();
    if (key.getKeyCode() == juce::KeyPress::leftKey)
        return playPrevious();
    return false;
}

void VTSoundPacksComponentView::addListenerToView (Listener* listener)
{
    if (listener != nullptr)
        m_viewListeners.addIfNotAlreadyThere (listener);
}

void VTSoundPacksComponentView::removeListenerFromView (Listener* listener)
{
    m_viewListeners.removeAllInstancesOf (listener);
}
