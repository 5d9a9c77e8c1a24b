/*
 * Sends a list model's changes to its listeners, either at once on the calling thread or posted,
 * and hands out the lock that guards the rows.
 */
#include "model/VTAbstractListModelBase.h"

// An object at 0x7f8012345678 gets the id "0x12345678"; setModelId can replace it with a name that
// lasts longer than the object.
VTAbstractListModelBase::VTAbstractListModelBase()
    : m_modelId ("0x" + juce::String::toHexString ((juce::int64) (juce::uint32) (juce::pointer_sized_uint)this))
{
}

void VTAbstractListModelBase::setModelId (const juce::String& modelId)
{
    m_modelId = modelId;
}

juce::String& VTAbstractListModelBase::getModelId()
{
    return m_modelId;
}

void VTAbstractListModelBase::notifyItemAdded (int index, bool async)
{
    if (async)
        m_listeners.callAsync (&ListModelListener::itemAdded, index);
    else
        m_listeners.call (&ListModelListener::itemAdded, index);
}

void VTAbstractListModelBase::notifyItemRemoved (int index, bool async)
{
    if (async)
        m_listeners.callAsync (&ListModelListener::itemRemoved, index);
    else
        m_listeners.call (&ListModelListener::itemRemoved, index);
}

void VTAbstractListModelBase::notifyModelChanged (bool async)
{
    // modelChanged is overloaded, so the typed member pointer is needed to pick the version that
    // takes the model.
    void (ListModelListener::*changed) (VTAbstractListModelBase*) = &ListModelListener::modelChanged;
    VTAbstractListModelBase* self = this;

    if (async)
        m_listeners.callAsync (changed, self);
    else
        m_listeners.call (changed, self);
}

const juce::CriticalSection& VTAbstractListModelBase::getLock() const
{
    return m_lock;
}

void VTAbstractListModelBase::addListener (ListModelListener* listener)
{
    m_listeners.add (listener);
}

void VTAbstractListModelBase::removeListener (ListModelListener* listener)
{
    m_listeners.remove (listener);
}
