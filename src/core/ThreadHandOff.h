#pragma once

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire (void* address);
extern "C" void __tsan_release (void* address);
#endif

/** Tells ThreadSanitizer of a hand-over between threads that happens inside a library it cannot see into: GLib
    hands a bus filter's data from the thread that adds the filter to its worker thread under locks of its own,
    which the sanitizer does not know of. What a thread wrote before `handOver (token)` counts as seen by a thread
    after its `takeOver (token)`. Nothing in other builds. */
namespace ThreadHandOff
{
inline void handOver ([[maybe_unused]] const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release (const_cast<void*> (token));
#endif
}

inline void takeOver ([[maybe_unused]] const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire (const_cast<void*> (token));
#endif
}

/** Takes the token over for a scope and hands it back at its end (a callback that the library runs on its thread). */
struct Scope
{
    explicit Scope (const void* t) : token (t) { takeOver (token); }
    ~Scope() { handOver (token); }
    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;

    const void* token;
};
} // namespace ThreadHandOff
