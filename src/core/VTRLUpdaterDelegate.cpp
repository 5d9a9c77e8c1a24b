/*
 * Gives the updater the process's one comparator and writes each loaded feed to the log; neither
 * call changes the delegate.
 */
#include "core/VTRLUpdaterDelegate.h"

#include "core/VTLogger.h"

VTRLUpdaterDelegate& VTRLUpdaterDelegate::sharedUpdaterDelegate()
{
    // Made once, on first use (thread-safe), and kept until the process ends.
    static VTRLUpdaterDelegate shared;
    return shared;
}

const VTRLVersionComparator& VTRLUpdaterDelegate::versionComparatorForUpdater (const ApplicationUpdater*) const
{
    // The reference stays valid until the process ends, because it points into the static shared
    // instance.
    return m_versionComparator;
}

void VTRLUpdaterDelegate::didFinishLoadingAppcast (const ApplicationUpdater*, const Appcast& appcast) const
{
    VTLogger::writeToLog ("Finished loading appcast. Received " + juce::String (appcast.items.size()) + " items: ",
                          LogLevel::Debug);

    // An item without a version string still gets its line, with nothing after "Version: ".
    for (const auto& item : appcast.items)
        VTLogger::writeToLog ("Title: " + item.title + "\nVersion: " + item.versionString.value_or (juce::String())
                                  + "\nBuild Version: " + item.displayVersionString + "\nDate: " + item.date
                                  + "\nURL: " + item.fileURL + "\n",
                              LogLevel::Trace);
}
