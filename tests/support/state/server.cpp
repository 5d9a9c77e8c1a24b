// The server layer's process-wide state that tests must leave as they found it.
#include "server/ApplicationUpdater.h"
#include "server/CurlShare.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"
#include "server/VTHttp.h"
#include "support/SharedState.h"

namespace
{
using vt::test::describeInstance;
using vt::test::Layer;
using vt::test::registerSharedState;

// Registers the server layer's global settings and singletons during static initialisation, each
// with a function that describes the current state and one that sets it back. The settings come
// first and are described by their values: whether a handler is set, the five time limits, the
// probe's address. The singletons after them are described by their instance and reset by
// deletion.
const bool failureHandler = registerSharedState (Layer::server,
                                                 { "the request layer's failure handler (VTHttp::m_checkOnlineHandler)",
                                                   [] { return juce::String (VTHttp::m_checkOnlineHandler ? "set" : "none"); },
                                                   [] { VTHttp::m_checkOnlineHandler = nullptr; } });

const bool timeLimits
    = registerSharedState (Layer::server,
                           { "the request layer's time limits (VTHttp::setTimeLimits)",
                             []
                             {
                                 // All limits are read in one call, so the text describes a single
                                 // set of values.
                                 const auto limits = VTHttp::getTimeLimits();
                                 // The spaces keep neighbouring numbers apart: limits of 1 and 12
                                 // read "1 12", and 11 and 2 read "11 2", where plain joining
                                 // would give "112" for both. A change to one limit therefore
                                 // always changes the text.
                                 return juce::String (limits.connectSeconds) + " " + juce::String (limits.lowSpeedSeconds) + " "
                                     + juce::String (limits.requestSeconds) + " " + juce::String (limits.uploadSeconds) + " "
                                     + juce::String (limits.answerSeconds);
                             },
                             [] { VTHttp::setTimeLimits ({}); } });

// The address is already text and is reported as it is. The reset names the class's own default
// constant, so this entry follows along if the default changes.
const bool probeAddress = registerSharedState (Layer::server,
                                               { "the connectivity probe's address (OnlineChecker::setProbeAddress)",
                                                 [] { return OnlineChecker::getProbeAddress(); },
                                                 [] { OnlineChecker::setProbeAddress (OnlineChecker::DEFAULT_PROBE_ADDRESS); } });

// The look must not create the checker, or every look would leave behind an instance that was not
// there before.
const bool onlineChecker = registerSharedState (Layer::server,
                                                { "the OnlineChecker singleton",
                                                  [] { return describeInstance (OnlineChecker::getInstanceWithoutCreating()); },
                                                  [] { OnlineChecker::deleteInstance(); } });

const bool api
    = registerSharedState (Layer::server,
                           { "the VTAPI singleton", [] { return describeInstance (VTAPI::getInstanceWithoutCreating()); },
                             [] { VTAPI::deleteInstance(); } });

const bool updater = registerSharedState (Layer::server,
                                          { "the ApplicationUpdater singleton",
                                            [] { return describeInstance (ApplicationUpdater::getInstanceWithoutCreating()); },
                                            [] { ApplicationUpdater::deleteInstance(); } });

const bool curlShare
    = registerSharedState (Layer::server,
                           { "the CurlShare singleton", [] { return describeInstance (CurlShare::getInstanceWithoutCreating()); },
                             [] { CurlShare::deleteInstance(); } });
} // namespace
