/*
 * Defines both button destructors out of line, in one translation unit.
 */
#include "ui/widgets/VTIconWithTextButton.h"

VTIconWithTextButton::~VTIconWithTextButton() = default;
VTIconWithTextToggleButton::~VTIconWithTextToggleButton() = default;
