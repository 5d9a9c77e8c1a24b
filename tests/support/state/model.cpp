// The model layer's process-wide state that tests must leave as they found it.
#include "model/ImageCacher.h"
#include "model/VTUser.h"
#include "support/SharedState.h"

namespace
{
using vt::test::describeInstance;
using vt::test::Layer;
using vt::test::registerSharedState;

// Registers the image cache and the signed-in user during static initialisation, each with a
// function that describes the current object and one that removes it. Neither look creates
// anything.
const bool imageCacher = registerSharedState (Layer::model,
                                              { "the ImageCacher singleton",
                                                [] { return describeInstance (ImageCacher::getInstanceWithoutCreating()); },
                                                [] { ImageCacher::deleteInstance(); } });

// Only the bare pointer goes to describeInstance, and it is null when nobody is signed in. Storing
// null is the reset.
const bool signedInUser = registerSharedState (Layer::model,
                                               { "the signed-in user (VTUser::setSignedInUser)",
                                                 [] { return describeInstance (VTUser::getSignedInUser().get()); },
                                                 [] { VTUser::setSignedInUser (nullptr); } });
} // namespace
