#pragma once

#include "core/Appcast.h"
#include "core/VTRLVersionComparator.h"

class ApplicationUpdater;

/** What the updater asks of the application: the version comparator, and a record of each feed it loaded.
    One shared instance per process. */
class VTRLUpdaterDelegate
{
public:
    /** The shared delegate, made on the first call (safe from any thread). */
    static VTRLUpdaterDelegate& sharedUpdaterDelegate();

    /** The comparator that orders the feed's versions, kept for the delegate's whole life. */
    const VTRLVersionComparator& versionComparatorForUpdater (const ApplicationUpdater* updater) const;

    /** Writes the loaded feed to the log: one Debug line with the number of items, then one Trace line per
        item with its title, version, display version, date and file URL. */
    void didFinishLoadingAppcast (const ApplicationUpdater* updater, const Appcast& appcast) const;

private:
    VTRLUpdaterDelegate() = default;

    VTRLVersionComparator m_versionComparator;

    JUCE_DECLARE_NON_COPYABLE (VTRLUpdaterDelegate)
};
