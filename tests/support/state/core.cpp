// The core layer's process-wide state that tests must leave as they found it.
#include "core/FeatureManager.h"
#include "core/FileSystemWatcher.h"
#include "core/FoldersManager.h"
#include "core/NativeFileSystemWatcher.h"
#include "core/UrlOpener.h"
#include "core/UserData.h"
#include "core/VTLogger.h"
#include "support/SharedState.h"

namespace
{
using vt::test::describeInstance;
using vt::test::Layer;
using vt::test::registerSharedState;

// Registers the core layer's globals during static initialisation, each as a name, a function that
// puts the present value into text and, where the state can be set back from here, a function that
// does so. The describing functions have to leave things as they were: singletons are looked up
// without being created, the cipher entry silences the log and then restores the level that the
// first entry reports, and the feature manager entry lets go of the pointer it took.
const bool logLevel = registerSharedState (Layer::core,
                                           { "the log level (VTLogger::currentLogLevel)",
                                             [] { return VTLogger::getLevelName (VTLogger::currentLogLevel.load()); },
                                             [] { VTLogger::currentLogLevel = LogLevel::Debug; } });

// The logger is described by its address, so another logger object in its place gives another
// text, even when both are of the same class. With no logger the text is "0".
const bool logger = registerSharedState (
    Layer::core,
    { "the current juce::Logger", [] { return juce::String::toHexString ((juce::pointer_sized_int)VTLogger::getLogger()); },
      [] { VTLogger::setLogger (nullptr); } });

// The key itself stays out of failure messages: what it makes of a fixed text stands for it.
const bool cipherKey = registerSharedState (Layer::core,
                                            { "the user-data cipher key (UserData::setEncryptionKey)",
                                              []
                                              {
                                                  // Without a key the cipher logs an error: not while looking.
                                                  const auto level = VTLogger::currentLogLevel.exchange (LogLevel::None);
                                                  // The result is kept in a local so that the log
                                                  // level can go back before the text is put together.
                                                  const auto text = UserData::encryptData ("shared state check");
                                                  // The level is itself a registered entry. Left at
                                                  // None, a look at the key would show up as a changed
                                                  // log level.
                                                  VTLogger::currentLogLevel = level;
                                                  // An empty result is read as "no key". Comparing two
                                                  // looks relies on encryptData giving the same output
                                                  // for the same key and text; a different output then
                                                  // means a different key.
                                                  return text.empty()
                                                      ? juce::String ("no key")
                                                      : "a key that makes " + juce::String (text) + " of a fixed text";
                                              },
                                              [] { UserData::setEncryptionKey ({}); } });

const bool foldersManager = registerSharedState (Layer::core,
                                                 { "the FoldersManager singleton",
                                                   [] { return describeInstance (FoldersManager::getInstanceWithoutCreating()); },
                                                   [] { FoldersManager::deleteInstance(); } });

const bool folderWatcher = registerSharedState (
    Layer::core,
    { "the FileSystemWatcher singleton", [] { return describeInstance (FileSystemWatcher::getInstanceWithoutCreating()); },
      [] { FileSystemWatcher::deleteInstance(); } });

const bool nativeWatcher
    = registerSharedState (Layer::core,
                           { "the NativeFileSystemWatcher singleton",
                             [] { return describeInstance (NativeFileSystemWatcher::getInstanceWithoutCreating()); },
                             [] { NativeFileSystemWatcher::deleteInstance(); } });

// The shared feature manager lives while any SharedResourcePointer holds it; one more pointer tells whether
// it was there already (and, if it was not, deletes the one it made on going).
const bool featureManager = registerSharedState (Layer::core,
                                                 { "the shared FeatureManager",
                                                   []
                                                   {
                                                       // With no other holder this pointer makes the
                                                       // manager, the count is 1 and the answer is "none".
                                                       // With one other holder the count is 2 and the
                                                       // answer is "alive". The entry has no reset
                                                       // function, since the manager's life is in the hands
                                                       // of its holders and cannot be ended from here.
                                                       const juce::SharedResourcePointer<FeatureManager> look;
                                                       return juce::String (look.getReferenceCount() > 1 ? "alive" : "none");
                                                   },
                                                   {} });
const bool urlOpener = registerSharedState (Layer::core,
                                            { "the URL opener's launcher and item shower",
                                              [] { return juce::String (UrlOpener::hasCustomLauncher() ? "custom" : "desktop"); },
                                              []
                                              {
                                                  // Launcher and item shower share one entry, so its
                                                  // reset has to clear both.
                                                  UrlOpener::setLauncher (nullptr);
                                                  UrlOpener::setItemShower (nullptr);
                                              } });
} // namespace
