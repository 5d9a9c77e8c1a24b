/*
 * The two labels differ only in the face their constructor takes from the shared font table; it is
 * set once, so a later setFont by the owner replaces it.
 */
#include "ui/widgets/RobotoLabels.h"

#include "ui/lookandfeel/VTFonts.h"

RobotoBoldLabel::RobotoBoldLabel (const juce::String& componentName, const juce::String& text)
    : juce::Label (componentName, text)
{
    setFont (VTFonts::getInstance()->getFont (VTFonts::RobotoBold));
}

RobotoBoldLabel::~RobotoBoldLabel() = default;

RobotoRegularLabel::RobotoRegularLabel (const juce::String& componentName, const juce::String& text)
    : juce::Label (componentName, text)
{
    setFont (VTFonts::getInstance()->getFont (VTFonts::RobotoRegular));
}

RobotoRegularLabel::~RobotoRegularLabel() = default;
