#include "app/VantrelleClientApplication.h"

START_JUCE_APPLICATION (VantrelleClientApplication)
