#pragma once

#include "core/VTMap.h"

#include <juce_events/juce_events.h>

class VTAbstractListModelBase;

/** Receives a list model's notifications. A listener that overrides only modelChanged() hears every kind. */
class ListModelListener
{
public:
    virtual ~ListModelListener() = default;

    virtual void modelChanged() { }
    virtual void modelChanged (VTAbstractListModelBase*) { modelChanged(); }
    virtual void itemRemoved (int) { modelChanged(); }
    virtual void itemAdded (int) { modelChanged(); }
};

/** The base of every list model: its listeners, the data lock that guards its rows, a model id, and the
    item-added, item-removed and model-changed notifications.

    Two locks: the listener list's own lock guards only the listeners; the data lock (getLock()) guards the
    rows and is held by whoever reads or changes them from more than one thread. Notifications take only the
    listener lock, so they may be sent with the data lock held; posted ones run on the message thread and
    are dropped when the model is gone. */
class VTAbstractListModelBase
{
public:
    /** Sets the model id to "0x" and the low 32 bits of the object's address in lower-case hexadecimal. */
    VTAbstractListModelBase();
    virtual ~VTAbstractListModelBase() = default;

    virtual int size() = 0;
    virtual int page() { return 0; }
    virtual bool isLoading() { return false; }
    virtual void setModelId (const juce::String& modelId);
    virtual juce::String& getModelId();

    /** Tells the listeners itemAdded(index): posted to the message thread with async, at once (last added
        listener first) without. */
    virtual void notifyItemAdded (int index, bool async);

    /** Tells the listeners itemRemoved(index), posted or at once as for notifyItemAdded. */
    virtual void notifyItemRemoved (int index, bool async);

    /** Tells the listeners modelChanged(this), posted or at once as for notifyItemAdded. */
    virtual void notifyModelChanged (bool async);

    /** The data lock (recursive). */
    virtual const juce::CriticalSection& getLock() const;

    /** Appends a listener under the listener list's lock; null and listeners already present are ignored. */
    void addListener (ListModelListener* listener);

    /** Removes a listener under the listener list's lock; an unknown one changes nothing. */
    void removeListener (ListModelListener* listener);

protected:
    AsyncListenerList<ListModelListener> m_listeners;
    juce::CriticalSection m_lock;
    juce::String m_modelId;

    JUCE_DECLARE_NON_COPYABLE (VTAbstractListModelBase)
};

/** A list model over one item type. */
template <typename T> class VTAbstractListModel : public VTAbstractListModelBase
{
public:
    /** A copy of the row's value. */
    virtual T getDataPointer (int row) = 0;

    /** The stored row itself; callers stay below size(), under getLock(). */
    virtual T& getDataPointerRef (int row) = 0;

    /** The row holding the item, or -1; -1 always where a model does not support it. */
    virtual int getIndexOf (const T&) { return -1; }
};
