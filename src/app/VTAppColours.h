/*
 * Names fixed ARGB colours, written as 0xAARRGGBB, for code that draws without asking a theme and
 * for the themes that build on them. Being inline, each constant is one object shared by all the
 * files that include the header.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The fixed colours that views and look-and-feels use besides the theme's; they never change with the
    theme. Several carry the alpha 0xFE and are used exactly so. */
namespace VTAppColours
{
// Both app themes return this colour from many getters, so a new value here recolours the day and
// the night look together.
inline const juce::Colour DefaultHighlightColour { 0xFF7070EE };
inline const juce::Colour GlobalGrey { 0xFFAFB5D3 };
inline const juce::Colour GlobalDarkGrey { 0xFF959391 };
inline const juce::Colour GlobalNavyBlue { 0xFF6772A2 };
inline const juce::Colour GlobalDarkBlue { 0xFF475282 };
inline const juce::Colour MediaFileContextMenuTextColour { 0xFF465282 };
// The alpha 0x7C is about 49 %, so what lies beneath shows through: over white, the red channel
// 0xE6 (230) ends up near 243.
inline const juce::Colour MediaFileContextMenuHeaderBackground { 0x7CE6E9F1 };
inline const juce::Colour MediaFileContextMenuHeaderSeparator { 0xFFE5E7EF };
inline const juce::Colour MediaFileContextMenuItemSeparator { 0xFFEEF1F7 };
inline const juce::Colour TabContentBackground { 0xFFE5E5E5 };
inline const juce::Colour TabBarButtonTextColour { 0xFF697790 };
// Holds the same value as DefaultHighlightColour but as its own literal, so it does not follow a
// change there.
inline const juce::Colour TabBarButtonSelectedTextColour { 0xFF7070EE };
inline const juce::Colour TabHeaderBackgroundColour { 0xFEFFFFFF };
inline const juce::Colour NotificationsTabContentBackground { 0xFEFFFFFF };
inline const juce::Colour NewProjectTabContentColour { 0xFEE5E5E5 };
inline const juce::Colour TextEditorBackgroundColour { 0xFEFFFFFF };
inline const juce::Colour TextEditorOutlineColour { 0xFED8D8D8 };
inline const juce::Colour ComboBoxTriangleColour { 0xFE888888 };
inline const juce::Colour RadioTickBoxBorderDropColour { 0xFED3D3D3 };
inline const juce::Colour RadioTickBoxBorderColour { 0xFEC4C4C4 };
inline const juce::Colour RadioTickBoxBackgroundColour { 0xFEFAFAFA };
inline const juce::Colour RadioTickBoxTickedBackgroundColour { 0xFE757575 };
inline const juce::Colour ProgressBarTrackColour { 0xFFD4D9E2 };
// The day theme also uses this at half alpha for the buffered part of a progress bar.
inline const juce::Colour ProgressBarTrackProgressedColour { 0xFFFF7554 };
inline const juce::Colour ButtonStdBackgroundColour { 0xFEB9B9B9 };
inline const juce::Colour ButtonMainBackgroundColour { 0xFE44B3E2 };
inline const juce::Colour ButtonTextColour { 0xFEF5F5F5 };
inline const juce::Colour ChatButtonBorderColour { 0xFED8D8D8 };
inline const juce::Colour ChatButtonBackgroundColour { 0xFEFEFEFE };
inline const juce::Colour ChatButtonSelectedBackgroundColour { 0xFEE5E5E5 };
// Slightly see-through: 0xE8 is about 91 % opaque.
inline const juce::Colour PopupMenuBackgroundColour { 0xE84D4D4D };
inline const juce::Colour TagsTextEditorTextColour { 0xFE333333 };
inline const juce::Colour TagsTextEditorObjectBackgroundColour { 0xFEE5E5E5 };
} // namespace VTAppColours
