#pragma once

#include <juce_events/juce_events.h>

#include <map>
#include <memory>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

/** A map that carries its own read-write lock, shared between worker threads and the message thread.
    Values are held by value; a raw pointer value is not owned. */
template <typename MapType> class VTLockedMap
{
public:
    using key_type = typename MapType::key_type;
    using mapped_type = typename MapType::mapped_type;

    /** Inserts the key or overwrites its value, under the write lock. */
    void set (const key_type& key, const mapped_type& value)
    {
        const juce::ScopedWriteLock sl (lock);
        setWithoutLock (key, value);
    }

    /** Inserts or overwrites; the caller holds the write lock. */
    void setWithoutLock (const key_type& key, const mapped_type& value) { map.insert_or_assign (key, value); }

    /** Erases the key's entry if there is one, under the write lock. */
    void remove (const key_type& key)
    {
        const juce::ScopedWriteLock sl (lock);
        map.erase (key);
    }

    /** A copy of the stored value, or of defaultValue when the key is absent. */
    mapped_type get (const key_type& key, const mapped_type& defaultValue) const
    {
        const juce::ScopedReadLock sl (lock);
        const auto it = map.find (key);
        return it != map.end() ? it->second : defaultValue;
    }

    /** The map's lock; hold it to look up and act, or to iterate. */
    juce::ReadWriteLock& getLock() const noexcept { return lock; }

    /** The entries; only with getLock() held (read lock to read, write lock to change). */
    MapType& getMap() noexcept { return map; }
    const MapType& getMap() const noexcept { return map; }

private:
    MapType map;
    mutable juce::ReadWriteLock lock;
};

/** An ordered map with its own read-write lock. */
template <typename K, typename V> using VTMap = VTLockedMap<std::map<K, V>>;

/** A hashed map with its own read-write lock. */
template <typename K, typename V> using VTUnorderedMap = VTLockedMap<std::unordered_map<K, V>>;

//==============================================================================
/** The listener list of models, managers and views.

    `call` notifies every listener at once on the calling thread; `callAsync` posts one message to the
    message thread that does nothing once the list is gone. Listeners are notified from the most recently
    added to the first; a listener may add or remove listeners (itself included) during its call.

    The list does not own its listeners: they remove themselves before they are destroyed.

    Threads: a `call` without arguments holds the list's lock for its whole walk, so once remove() has
    returned that listener is not called again. A `call` with arguments holds the lock only while it reads
    the list: a listener removed on another thread meanwhile can still be inside that call, or be entered
    once more, after remove() has returned. Whatever can be destroyed while workers notify (views above
    all) therefore hears from worker threads only through `callAsync`, which delivers on the message
    thread, where such objects are removed and destroyed. */
template <typename ListenerType, typename ArrayType = juce::Array<ListenerType*>> class AsyncListenerList
{
public:
    /** A bail-out checker that never stops an iteration. */
    struct DummyBailOutChecker
    {
        bool shouldBailOut() const noexcept { return false; }
    };

    AsyncListenerList() = default;

    /** Detaches the list first, so that notifications still queued find nothing and do nothing. */
    ~AsyncListenerList()
    {
        const juce::ScopedLock sl (state->lock);
        state->alive = false;
        state->listeners.clear();
    }

    AsyncListenerList (const AsyncListenerList&) = delete;
    AsyncListenerList& operator= (const AsyncListenerList&) = delete;

    /** Appends a listener; null and listeners already present are ignored. */
    void add (ListenerType* listener)
    {
        if (listener == nullptr)
            return;

        const juce::ScopedLock sl (state->lock);
        state->listeners.addIfNotAlreadyThere (listener);
    }

    /** Removes a listener, keeping the order of the others; an unknown listener changes nothing. */
    void remove (ListenerType* listener)
    {
        const juce::ScopedLock sl (state->lock);
        state->listeners.removeAllInstancesOf (listener);
    }

    /** Removes every listener under the list's lock; notifications already posted then find nobody. */
    void clear()
    {
        const juce::ScopedLock sl (state->lock);
        state->listeners.clear();
    }

    int size() const
    {
        const juce::ScopedLock sl (state->lock);
        return state->listeners.size();
    }

    bool contains (ListenerType* listener) const
    {
        const juce::ScopedLock sl (state->lock);
        return state->listeners.contains (listener);
    }

    /** The list's recursive lock. */
    const juce::CriticalSection& getLock() const noexcept { return state->lock; }

    /** A copy of the listeners, first added first, taken under the lock. */
    juce::Array<ListenerType*> getListenersCopy() const
    {
        const juce::ScopedLock sl (state->lock);
        juce::Array<ListenerType*> copy;

        for (auto* listener : state->listeners)
            copy.add (listener);

        return copy;
    }

    /** Notifies every listener now, on the calling thread. */
    template <typename... MethodArgs, typename... Args> void call (void (ListenerType::*member) (MethodArgs...), Args&&... args)
    {
        callChecked (DummyBailOutChecker(), member, std::forward<Args> (args)...);
    }

    /** Notifies every listener now, stopping when the checker asks to. */
    template <typename BailOutChecker, typename... MethodArgs, typename... Args>
    void callChecked (const BailOutChecker& checker, void (ListenerType::*member) (MethodArgs...), Args&&... args)
    {
        iterate (*state, checker, member, args...);
    }

    /** Posts the notification to the message thread with copies of the arguments. Nothing is delivered
        when there is no message manager, when the application is quitting, or when the list is gone. */
    template <typename... MethodArgs, typename... Args>
    void callAsync (void (ListenerType::*member) (MethodArgs...), Args&&... args)
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();

        if (mm == nullptr || mm->hasStopMessageBeenSent())
            return;

        std::weak_ptr<State> weakState = state;
        auto arguments = std::make_tuple (std::decay_t<Args> (std::forward<Args> (args))...);

        juce::MessageManager::callAsync (
            [weakState, member, arguments]() mutable
            {
                if (auto s = weakState.lock())
                    std::apply ([&] (auto&... a) { iterate (*s, DummyBailOutChecker(), member, a...); }, arguments);
            });
    }

private:
    struct State
    {
        juce::CriticalSection lock;
        ArrayType listeners;
        bool alive = true;
    };

    template <typename BailOutChecker, typename... MethodArgs, typename... Args>
    static void iterate (State& s, const BailOutChecker& checker, void (ListenerType::*member) (MethodArgs...), Args&... args)
    {
        // Without arguments the whole walk runs under the lock; with arguments only the reads do.
        constexpr bool holdLockThroughout = sizeof...(MethodArgs) == 0;
        std::unique_ptr<juce::ScopedLock> wholeWalk;

        if constexpr (holdLockThroughout)
            wholeWalk = std::make_unique<juce::ScopedLock> (s.lock);

        auto count = [&s]
        {
            const juce::ScopedLock sl (s.lock);
            return s.alive ? s.listeners.size() : 0;
        };

        int position = count();

        while (position > 0)
        {
            ListenerType* listener = nullptr;
            {
                const juce::ScopedLock sl (s.lock);
                const int n = s.alive ? s.listeners.size() : 0;

                if (n == 0)
                    return;

                position = juce::jmin (position, n);
                listener = s.listeners.getUnchecked (position - 1);
            }

            if (checker.shouldBailOut())
                return;

            (listener->*member) (args...);
            --position;
        }
    }

    std::shared_ptr<State> state = std::make_shared<State>();
};
