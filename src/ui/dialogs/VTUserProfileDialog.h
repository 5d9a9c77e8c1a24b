#pragma once

#include "app/VTDialogs.h"
#include "model/VTUser.h"

#include <memory>

/** A small card about the creator of a sound (220 x 326): avatar, name, two figures, "Show all sounds" and
    four links. Informational: its buttons carry no action. Unlike the other dialogs it is not kept on top
    nor inside the main window: it can be dragged anywhere. */
class VTUserProfileDialog : public IVTDialog
{
public:
    /** The creator may be empty. */
    explicit VTUserProfileDialog (std::shared_ptr<VTUser> creator);
    ~VTUserProfileDialog() override;

    void show() override;

    /** The card (its children carry their member names as component names). */
    juce::Component& getContent() { return *m_content; }

private:
    std::unique_ptr<juce::Component> m_content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTUserProfileDialog)
};
