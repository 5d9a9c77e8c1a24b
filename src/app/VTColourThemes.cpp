/*
 * Supplies the concrete colour sets behind the app themes and the side-bar themes. Palette
 * constants, private to this file, feed small theme classes whose getters return a constant, a
 * colour derived from one, or the answer of another getter of the same object. Two factory
 * functions turn a theme id into one of these classes and hand it out through its base type, so
 * callers never name a concrete theme. Because several getters share a constant or lean on each
 * other, a single edit can recolour many parts of the interface; check who uses a value before
 * changing it.
 */
#include "app/VTColourThemes.h"

#include "app/VTAppColours.h"

namespace UIModel
{
namespace
{
// The base of many derived tones too: the themes call withAlpha on it to get softer whites, so it
// has to stay fully opaque white for those to come out as expected.
const juce::Colour white { 0xFFFFFFFF };
// Alpha 0 paints nothing. The themes return it where a line, outline or fill should not show,
// which lets callers draw without a special case. It differs from transparentBlack only once a
// caller replaces the alpha, since the RGB part is kept.
const juce::Colour transparentWhite { 0x00FFFFFF };
const juce::Colour transparentBlack { 0x00000000 };

// Day palette.
const juce::Colour DAY_MAIN_HIGHLIGHTED_BACKGROUND { 0xFFF0F2F6 };
// Not for separators only: the day theme also returns it for the player line, the popularity
// icon's background and the free sector of the pie chart.
const juce::Colour DAY_LINE_SEPARATOR_COLOUR { 0xFFDEE2EA };
// Shared by the project viewport and the expanded area of a revision list item, so the two keep
// one background.
const juce::Colour DAY_VIEWPORT_BACKGROUND { 0xFFF7F7F9 };
// Has the same value as the viewport background but its own constant, so the preferences window
// can be changed without touching the viewports.
const juce::Colour DAY_PREFERENCES_WINDOW_BACKGROUND_COLOUR { 0xFFF7F7F9 };
// With the next constant this forms a pair of close dark greys, 0x35 and 0x39. The filter popup
// and the tag editor stay dark even in the day theme, which is why their texts need a light
// colour.
const juce::Colour DAY_FILTER_POPUP_MENU_BACKGROUND_COLOUR1 { 0xFF353535 };
const juce::Colour DAY_FILTER_POPUP_MENU_BACKGROUND_COLOUR2 { 0xFF393939 };
// The alpha 0x87 makes the shadow about 53 % opaque, a blue-grey tint instead of the black that
// the night theme uses.
const juce::Colour DAY_SHADOW_COLOUR { 0x87B9BFD6 };
const juce::Colour DAY_FILTER_PANEL_ITEM_HIGHLIGHTED_BACKGROUND_COLOUR { 0xFF4D4D4D };
// Near white because it is read on the dark filter greys above. The night theme returns it as well
// for the filter panel's off state, so a change here shows in both themes.
const juce::Colour DAY_FILTER_PANEL_FONT_COLOUR { 0xFFF5F5F5 };
// The midpoint of two greys: 0x27 (39) and 0x30 (48) give a channel value of about 43. It is
// computed while the program starts, so code that runs in another file's static initialisers must
// not count on it.
const juce::Colour DAY_SCROLLBAR_TRACK_COLOUR = juce::Colour (0xFF272727).interpolatedWith (juce::Colour (0xFF303030), 0.5f);
// Used for the outline of rounded buttons and of the push/pull button in the revision list; the
// text colour below is paired with it in the same two places.
const juce::Colour DAY_ROUNDED_BUTTON_OUTLINE_COLOUR { 0xFFD7DAE7 };
const juce::Colour DAY_ROUNDED_BUTTON_TEXT_COLOUR { 0xFF9BA1BF };
const juce::Colour DAY_CLOUD_PROJECT_VIEW_HEADER_INFO_FONT_COLOUR { 0xFF4F5987 };
const juce::Colour DAY_CLOUD_PROJECT_VIEW_HEADER_INFO_BAR_BACKGROUND_COLOUR { 0xFFEEF1F8 };
const juce::Colour DAY_CLOUD_PROJECT_REVISION_LIST_ITEM_PROJECT_SIZE_BACKGROUND_COLOUR { 0xFFF3F3FC };
const juce::Colour DAY_ADD_TAGS_TEXT_EDITOR_OUTLINE_COLOUR { 0xFFE9E9E9 };
// Also the highlight of an item in the active tags bar, not only of the add-tags list.
const juce::Colour DAY_ADD_TAGS_HIGHLIGHTED_BACKGROUND_COLOUR { 0xFFE6E9F1 };
const juce::Colour DAY_CHECKBOX_OUTLINE_COLOUR { 0xFFBFC3D6 };
// Returned both by the main player and by the player button of a revision list item, which keeps
// their off states alike.
const juce::Colour DAY_PLAYER_ICON_OFF_COLOUR { 0xFFA9AFCB };
const juce::Colour DAY_SEARCH_BAR_BACKGROUND { 0xFFF0F1F4 };
// The day side menu's title, and through it the show/hide button, take this colour too.
const juce::Colour DAY_SEARCH_BAR_TEXT_COLOUR { 0xFF697790 };
// Only the plain page background uses this constant. The landing page's gradient, block and arrow
// pairs use white directly, so a page colour other than white has to be changed there as well.
const juce::Colour DAY_PLUGINS_LANDING_PAGE_BACKGROUND_COLOUR { 0xFFFFFFFF };
const juce::Colour DAY_PLUGINS_LANDING_PAGE_SECTION_COLOUR { 0xFFF5F5F8 };
// Carries nearly all the text on the day landing page: texts, descriptions, the arrow and the link
// buttons. Fainter versions of it come from withAlpha, so the constant itself must stay opaque.
const juce::Colour DAY_PLUGINS_LANDING_PAGE_DESCRIPTION_COLOUR { 0xFF4A477A };
const juce::Colour DAY_PLUGINS_LANDING_PAGE_BUTTON_ACTIVE_COLOUR { 0xFFFE5444 };
const juce::Colour DAY_PLUGINS_LANDING_PAGE_BUTTON_DEFAULT_COLOUR { 0xFF4B5989 };
// Equal to the description colour today but independent of it: recolouring the texts leaves the
// secondary button as it is.
const juce::Colour DAY_PLUGINS_LANDING_PAGE_BUTTON_SECONDARY_COLOUR { 0xFF4A477A };

// Night palette.
const juce::Colour NIGHT_DARK_BACKGROUND { 0xFF2C2D30 };
// The middle tone of the night look. Panels lie on it, while bars and side areas use the slightly
// darker NIGHT_DARK_BACKGROUND, so the step between the two marks the edges where no line is
// drawn.
const juce::Colour NIGHT_MAIN_BACKGROUND { 0xFF343537 };
// Has a blue-violet cast (blue 0x3F against red 0x2D), so a highlighted row stands out from the
// neutral greys by hue and not by brightness.
const juce::Colour NIGHT_MAIN_HIGHLIGHTED_BACKGROUND { 0xFF2D2B3F };
const juce::Colour NIGHT_SEARCH_BAR_BACKGROUND { 0xFF2B2C2E };
// The same grey as the general off colour but a constant of its own; the search field's text can
// be tuned without dimming every inactive icon.
const juce::Colour NIGHT_SEARCH_BAR_TEXT_COLOUR { 0xFF939393 };
// The disc behind the clear glyph: darker than the glyph, lighter than the field, so that both read.
const juce::Colour NIGHT_SEARCH_BAR_BUTTON_COLOUR { 0xFF3F4146 };
// Used for the unfilled part of the pie chart, where the day theme falls back on its separator
// colour.
const juce::Colour NIGHT_CHART_PIE_FREE_BACKGROUND_COLOUR { 0xFF444647 };
// Only the default icon getter reads this alias. Other night getters name DefaultHighlightColour
// directly, so giving this constant another value would recolour the default icons alone.
const juce::Colour NIGHT_DEFAULT_ICON_FONT_COLOUR_ON = VTAppColours::DefaultHighlightColour;
// The workhorse of the night theme: it stands for inactive icons, secondary text, outlines and the
// scrollbar thumb. Any change must be judged on all the night backgrounds.
const juce::Colour NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF { 0xFF939393 };
const juce::Colour NIGHT_SIDE_MENU_ICON_FONT_COLOUR_ON = VTAppColours::DefaultHighlightColour;
// Kept apart from the general off colour although the value is the same, so the side menu can
// differ from the rest.
const juce::Colour NIGHT_SIDE_MENU_ICON_FONT_COLOUR_OFF { 0xFF939393 };
const juce::Colour NIGHT_SIDE_MENU_OPEN_CLOSE_BACKGROUND_COLOUR { 0xFF444647 };
const juce::Colour NIGHT_SIDE_MENU_OPEN_CLOSE_ICON_COLOUR { 0xFF939393 };
// Lighter than the night backgrounds, so the line reads as a thin bright edge. It also serves as
// the outline of the add-tags editor and the push/pull button and as the part of the progress bar
// that is not buffered.
const juce::Colour NIGHT_LINE_SEPARATOR_COLOUR { 0xFF404243 };
// The opposite approach to the line above: darker than the surfaces, it reads as a groove. Header
// bars, items and the player line use it.
const juce::Colour NIGHT_DARK_LINE_SEPARATOR_COLOUR { 0xFF232426 };
const juce::Colour NIGHT_TAGS_FONT_COLOUR { 0xFF666668 };
// Sound items have their own pair of night backgrounds, darker than the main area, and do not use
// the violet highlight of the other lists.
const juce::Colour NIGHT_SOUND_ITEM_BACKGROUND_COLOUR { 0xFF2A2A2C };
const juce::Colour NIGHT_SOUND_ITEM_HIGHLIGHTED_BACKGROUND_COLOUR { 0xFF313235 };
// Shared by the main player's off icons and the player button of a revision list item, as in the
// day palette.
const juce::Colour NIGHT_PLAYER_ICON_COLOUR { 0xFF828282 };
const juce::Colour NIGHT_PLAYER_LIGHT_ICON_COLOUR { 0xFF979797 };
// Despite its name this does not colour the player line, which uses the dark separator. It is the
// slider's track and the buffered part of the progress bar.
const juce::Colour NIGHT_PLAYER_LINE_COLOUR { 0xFF545656 };
const juce::Colour NIGHT_DEFAULT_GRIDVIEW_BACKGROUND_COLOUR { 0xFF232426 };
// The darkest background outside the landing page; project and revision items in
// NIGHT_MAIN_BACKGROUND appear raised above it.
const juce::Colour NIGHT_PROJECT_VIEWPORT_BACKGROUND_COLOUR { 0xFF1F2022 };
const juce::Colour NIGHT_PROJECT_VIEWPORT_LINE_SEPARATOR_COLOUR { 0xFF2D2D2F };
const juce::Colour NIGHT_LOCAL_PROJECT_BUTTON_FONT_COLOUR { 0xFF666668 };
// Besides the page itself, the night gradient, block and arrow pairs are built from this constant,
// so they follow a change to it.
const juce::Colour NIGHT_PLUGINS_LANDING_PAGE_BACKGROUND_COLOUR { 0xFF191A1C };
const juce::Colour NIGHT_PLUGINS_LANDING_PAGE_SECTION_COLOUR { 0xFF242527 };
const juce::Colour NIGHT_PLUGINS_LANDING_PAGE_DESCRIPTION_COLOUR { 0xFFD6D6D6 };
const juce::Colour NIGHT_PLUGINS_LANDING_PAGE_BUTTON_ACTIVE_COLOUR { 0xFFFE5444 };
// Darker than the page and its sections, so a default button looks sunk in; the label needs a
// light colour.
const juce::Colour NIGHT_PLUGINS_LANDING_PAGE_BUTTON_DEFAULT_COLOUR { 0xFF121314 };

// The light theme. It adds no data of its own: every getter works its answer out at the time of
// the call, so one object can serve any number of views. Several getters call other virtual
// getters of the class, most of them the filter font pair, and those groups are meant to be
// changed at their source.
class AppDefaultDayTheme final : public VTAppColourTheme
{
public:
    // The id passed to the base is the one for this class. The factory creates the class for any
    // id but Night, so an object made from an unknown id still reports itself to the base as
    // DefaultDay.
    AppDefaultDayTheme() : VTAppColourTheme (DefaultDay) { }

    juce::Colour getDefaultFontIconColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getDefaultFontIconColourOff() const override { return VTAppColours::GlobalGrey; }
    // Fully transparent, in the night theme too, so a fill drawn in this colour leaves no mark on
    // the box.
    juce::Colour getDefaultCheckBoxColourOn() const override { return transparentBlack; }
    juce::Colour getWindowSystemButtonsColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getWindowSystemButtonsColourOff() const override { return VTAppColours::GlobalGrey; }
    juce::Colour getSideMenuBackgroundColour() const override { return white; }
    juce::Colour getMainAreaBackgroundColour() const override { return white; }
    juce::Colour getMainTopBarBackgroundColour() const override { return white; }
    juce::Colour getModalWindowBackgroundColour() const override { return white; }
    juce::Colour getModalWindowTitleFontColour() const override { return VTAppColours::GlobalDarkBlue; }
    juce::Colour getPreferencesWindowBackgroundColour() const override { return DAY_PREFERENCES_WINDOW_BACKGROUND_COLOUR; }
    // Follows the filter font pair instead of naming colours; the top bar's on and off states
    // change along with the filters.
    juce::Colour getMainTopBarFontColourOn() const override { return getFilterFontColourOn(); }
    juce::Colour getMainTopBarFontColourOff() const override { return getFilterFontColourOff(); }
    juce::Colour getReadMoreDescriptionTextFontColour() const override { return VTAppColours::MediaFileContextMenuTextColour; }
    juce::Colour getAddTagsTextFontColour() const override { return VTAppColours::GlobalDarkBlue; }
    juce::Colour getAddTagsItemFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getAddTagsItemFontColourOff() const override { return VTAppColours::MediaFileContextMenuTextColour; }
    juce::Colour getAddTagsTextEditorOutlineColour() const override { return DAY_ADD_TAGS_TEXT_EDITOR_OUTLINE_COLOUR; }
    juce::Colour getAddTagsHighlightedBackgroundColour() const override { return DAY_ADD_TAGS_HIGHLIGHTED_BACKGROUND_COLOUR; }
    juce::Colour getAddTagsScrollbarThumbColour() const override { return VTAppColours::GlobalGrey; }
    // Each brighter() with its default amount keeps 1/1.4 of the distance to white. The red
    // channel goes from 175 to about 198 and then to about 214, which makes a pale track under a
    // thumb in the unchanged GlobalGrey.
    juce::Colour getAddTagsScrollbarTrackColour() const override { return VTAppColours::GlobalGrey.brighter().brighter(); }
    // No outline is visible; the track is told from its surroundings by its fill alone.
    juce::Colour getAddTagsScrollbarTrackOutlineColour() const override { return transparentWhite; }
    juce::Colour getShareCollectionCheckboxOutlineColour() const override { return DAY_CHECKBOX_OUTLINE_COLOUR; }
    juce::Colour getShareCollectionOptionFontColour() const override { return VTAppColours::MediaFileContextMenuTextColour; }
    juce::Colour getShareCollectionFontColour() const override { return VTAppColours::GlobalDarkBlue; }
    juce::Colour getPreferencesSwitchOptionFontColour() const override { return VTAppColours::MediaFileContextMenuTextColour; }
    juce::Colour getNotificationPanelBackgroundColour() const override { return white; }
    // The pale day highlight comes back in many places, such as list rows, sound items, the tags
    // bar and project buttons, so its constant should be tested against white text areas and the
    // viewport grey alike.
    juce::Colour getNotificationPanelHighlightBackgroundColour() const override { return DAY_MAIN_HIGHLIGHTED_BACKGROUND; }
    juce::Colour getNotificationPanelActionButtonColourOn() const override { return getFilterFontColourOn(); }
    juce::Colour getNotificationPanelActionButtonColourOff() const override { return getFilterFontColourOff(); }
    juce::Colour getNotificationDateTimeFontColour() const override { return VTAppColours::GlobalGrey; }
    juce::Colour getNotificationContentTextFontColour() const override { return VTAppColours::MediaFileContextMenuTextColour; }
    // The order in a ColourPair matters to the caller. Here white comes first and the highlight
    // second; the night theme keeps the second and makes the first transparent.
    ColourPair getAvatarNotificationsMarkColours() const override { return { white, VTAppColours::DefaultHighlightColour }; }
    // The same dark pair as the filter popup menu below, so the editor and the popup match. The
    // title and the off buttons are light for that reason.
    ColourPair getEditTagsBackgroundColours() const override { return { DAY_FILTER_POPUP_MENU_BACKGROUND_COLOUR1, DAY_FILTER_POPUP_MENU_BACKGROUND_COLOUR2 }; }
    juce::Colour getEditTagsTitleFontColour() const override { return DAY_FILTER_PANEL_FONT_COLOUR; }
    juce::Colour getEditTagsFilterButtonColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getEditTagsFilterButtonColourOff() const override { return DAY_FILTER_PANEL_FONT_COLOUR; }
    // A literal that the night theme repeats with the same value; the panel looks alike in both
    // themes only while both literals are kept equal.
    juce::Colour getEditTagsFilterPanelBackgroundColour() const override { return juce::Colour (0xFF3E3E3E); }
    juce::Colour getDropdownListFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getDropdownListFontColourOff() const override { return VTAppColours::MediaFileContextMenuTextColour; }
    juce::Colour getSideMenuTitleColour() const override { return DAY_SEARCH_BAR_TEXT_COLOUR; }
    // Asks the title getter, so the button and the title of the side menu cannot drift apart in
    // this theme. The night theme separates them.
    juce::Colour getSideMenuShowHideButtonColour() const override { return getSideMenuTitleColour(); }
    juce::Colour getSideMenuIconAndFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    // The off state comes from the filter pair while the on state above names the highlight
    // directly. Both give matching results now, but only the off state would follow a change to
    // the filter colours.
    juce::Colour getSideMenuIconAndFontColourOff() const override { return getFilterFontColourOff(); }
    juce::Colour getSideMenuActiveTabColour() const override { return getFilterFontColourOn(); }
    juce::Colour getSideMenuPackListIconAndFontColourOn() const override { return getFilterFontColourOn(); }
    juce::Colour getSideMenuPackListIconAndFontColourOff() const override { return getFilterFontColourOff(); }
    juce::Colour getMainTitleFontColour() const override { return VTAppColours::GlobalDarkBlue; }
    juce::Colour getTitleFontColour() const override { return getFilterFontColourOff(); }
    juce::Colour getTagsFontColour() const override { return VTAppColours::GlobalGrey; }
    juce::Colour getDefaultHeaderBarBackground() const override { return white; }
    // A little darker than the usual day separator and not tied to it, so a new separator colour
    // leaves the header bars and item lines unchanged.
    juce::Colour getDefaultHeaderBarOrItemLineSeparatorColour() const override { return juce::Colour (0xFFD4D8DF); }
    juce::Colour getSoundPackHeaderFontColour() const override { return VTAppColours::MediaFileContextMenuTextColour; }
    juce::Colour getSoundPackHeaderTitleFontColour() const override { return VTAppColours::GlobalDarkBlue; }
    juce::Colour getSoundPackHeaderOptionsOnColour() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getSoundPackHeaderOptionsOffColour() const override { return VTAppColours::GlobalGrey; }
    juce::Colour getSoundFolderHeaderFontColour() const override { return VTAppColours::GlobalDarkBlue; }
    juce::Colour getSoundPackViewFilterBarBackgroundColour() const override { return DAY_MAIN_HIGHLIGHTED_BACKGROUND; }
    // Takes the filter's off colour: the track title is plain text here and not a highlighted
    // state.
    juce::Colour getPlayerTrackBarTitleFontColour() const override { return getFilterFontColourOff(); }
    juce::Colour getPlayerIconOnColour() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getPlayerIconOffColour() const override { return DAY_PLAYER_ICON_OFF_COLOUR; }
    juce::Colour getPlayerIconLightOffColour() const override { return VTAppColours::GlobalGrey; }
    juce::Colour getPlayerLineColour() const override { return DAY_LINE_SEPARATOR_COLOUR; }
    // Two near-whites, the second one darker, give the thumb some shading. The night theme returns
    // the same colour twice, for a flat thumb.
    ColourPair getSliderThumbColours() const override { return { juce::Colour (0xFFFDFDFD), juce::Colour (0xFFE2E2E2) }; }
    juce::Colour getSliderTrackForegroundColour() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getSliderTrackBackgroundColour() const override { return VTAppColours::ProgressBarTrackColour; }
    juce::Colour getButtonedProgressColour() const override { return VTAppColours::ProgressBarTrackProgressedColour; }
    // The buffered part is the progress colour at alpha 0x80, about 50 %, so it reads as a weaker
    // form of the played part. The cast is needed because withAlpha takes either an 8-bit value or
    // a float, and a plain int would be ambiguous between the two.
    juce::Colour getButtonedBufferedProgressColour() const override { return VTAppColours::ProgressBarTrackProgressedColour.withAlpha ((juce::uint8) 0x80); }
    juce::Colour getButtonedNonBufferedProgressColour() const override { return VTAppColours::ProgressBarTrackColour; }
    // Just off white: darker (0.05f) divides each channel by 1.05, so 255 becomes about 242.
    // Without this step the white thumb would vanish in its slot.
    juce::Colour getSwitchButtonSlotColour() const override { return white.darker (0.05f); }
    juce::Colour getSwitchButtonThumbOffColour() const override { return white; }
    juce::Colour getSwitchButtonThumbOnColour() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getSwitchButtonTextOffColour() const override { return VTAppColours::GlobalGrey; }
    juce::Colour getSwitchButtonTextOnColour() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getIntervalBarValueColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getIntervalBarValueColourOff() const override { return VTAppColours::GlobalGrey; }
    juce::Colour getRoundedButtonBackgroundColour() const override { return white; }
    juce::Colour getRoundedButtonOutlineColour() const override { return DAY_ROUNDED_BUTTON_OUTLINE_COLOUR; }
    juce::Colour getRoundedButtonTextColour() const override { return DAY_ROUNDED_BUTTON_TEXT_COLOUR; }
    juce::Colour getOpenCloseSideMenuBackgroundColour() const override { return DAY_MAIN_HIGHLIGHTED_BACKGROUND; }
    juce::Colour getOpenCloseSideMenuIconColour() const override { return VTAppColours::GlobalGrey; }
    juce::Colour getLinkButtonTextColour() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getArrowIconColour() const override { return VTAppColours::GlobalGrey; }
    juce::Colour getLineSeparatorColour() const override { return DAY_LINE_SEPARATOR_COLOUR; }
    juce::Colour getComboBoxBackgroundColour() const override { return white; }
    juce::Colour getSearchBarColour() const override { return DAY_SEARCH_BAR_BACKGROUND; }
    juce::Colour getSearchBarTextColour() const override { return DAY_SEARCH_BAR_TEXT_COLOUR; }
    // At 0x40, about 25 % opaque, the highlight tints the selected text without covering it. Both
    // themes use the same value.
    juce::Colour getSearchBarHighlightColour() const override { return VTAppColours::DefaultHighlightColour.withAlpha ((juce::uint8) 0x40); }
    // The grey used here suits a light search field; the night theme needs a separate tone, chosen
    // so that the glyph on the disc stays readable.
    juce::Colour getSearchBarButtonColour() const override { return VTAppColours::GlobalGrey; }
    // The source of a whole group. In this theme the top bar, the notification action buttons, the
    // side menu's active tab, the pack list and the active tags items all take their on colour
    // from this getter.
    juce::Colour getFilterFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    // Even more widely used than its partner: titles, the side menu, the player's track title, the
    // tags bar, the empty screen and the loading animation ask this getter. A change made only for
    // the filters would spread to all of them.
    juce::Colour getFilterFontColourOff() const override { return VTAppColours::MediaFileContextMenuTextColour; }
    // An orange-red in place of the violet highlight, so an active main-type filter differs from
    // the ordinary filters in the day theme. The night theme makes no such distinction.
    juce::Colour getMainTypeFilterFontColourOn() const override { return juce::Colour (0xFFFE5636); }
    juce::Colour getMainTypeFilterFontColourOff() const override { return VTAppColours::GlobalGrey; }
    juce::Colour getPopupMenuBackgroundColour() const override { return white; }
    // The constant is only about 49 % opaque, so the header's final tone depends on the popup
    // background under it; on the white returned above it turns into a very pale grey-blue.
    juce::Colour getPopupMenuItemHeaderColour() const override { return VTAppColours::MediaFileContextMenuHeaderBackground; }
    juce::Colour getPopupMenuItemFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getPopupMenuItemFontColourOff() const override { return VTAppColours::MediaFileContextMenuTextColour; }
    // Alpha 0, so text drawn in this colour cannot be seen. Both themes return the same value.
    juce::Colour getPopupMenuItemActiveFontColour() const override { return transparentBlack; }
    // No visible fill in the day theme; among the popup item colours only the on and off font
    // colours tell the states apart. At night there is a real fill as well.
    juce::Colour getPopupMenuItemHighlightedBackground() const override { return transparentWhite; }
    juce::Colour getPopupMenuLineSeparatorColour() const override { return VTAppColours::MediaFileContextMenuItemSeparator; }
    juce::Colour getPopupMenuHeaderLineSeparatorColour() const override { return VTAppColours::MediaFileContextMenuHeaderSeparator; }
    // Dark although the ordinary popup menus of this theme are white, so the two kinds of menu
    // need different font colours.
    ColourPair getFilterPopupMenuBackgroundColours() const override { return { DAY_FILTER_POPUP_MENU_BACKGROUND_COLOUR1, DAY_FILTER_POPUP_MENU_BACKGROUND_COLOUR2 }; }
    juce::Colour getCallOutBoxFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getCallOutBoxFontColourOff() const override { return VTAppColours::MediaFileContextMenuTextColour; }
    juce::Colour getSoundItemBackgroundColour() const override { return white; }
    juce::Colour getSoundItemHighlightedBackgroundColour() const override { return DAY_MAIN_HIGHLIGHTED_BACKGROUND; }
    juce::Colour getSoundItemFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getSoundItemFontColourOff() const override { return VTAppColours::MediaFileContextMenuTextColour; }
    // The default item text equals the off state, and the two getters that follow map the default
    // on and off variants to the plain pair. A change to the pair therefore reaches all five
    // getters.
    juce::Colour getSoundItemDefaultFontColour() const override { return getSoundItemFontColourOff(); }
    juce::Colour getSoundItemDefaultOnFontColour() const override { return getSoundItemFontColourOn(); }
    juce::Colour getSoundItemDefaultOffFontColour() const override { return getSoundItemFontColourOff(); }
    // A light grey close to the white item background, so a disabled item recedes; the night theme
    // does the same with a dark grey close to its dark background.
    juce::Colour getSoundItemDisabledFontColour() const override { return juce::Colour (0xFFD8D8D8); }
    juce::Colour getSoundItemActionIconColour() const override { return getSoundItemFontColourOff(); }
    juce::Colour getPopularityIconBackgroundColour() const override { return DAY_LINE_SEPARATOR_COLOUR; }
    juce::Colour getPopularityIconColour() const override { return getSoundItemFontColourOff(); }
    // Gives the same colour as the inactive popularity icon, so the active state is not visible
    // through this colour in the day theme. The night theme sets it apart with white.
    juce::Colour getPopularityIconActiveColour() const override { return getSoundItemFontColourOff(); }
    juce::Colour getDownloadPopupFontColour() const override { return VTAppColours::MediaFileContextMenuTextColour; }
    juce::Colour getDownloadPanelCounterColour() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getFilterPanelFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    // The filter panel is dark in the day theme, so its off text is near white and not the
    // blue-grey that the filter bar uses on white.
    juce::Colour getFilterPanelFontColourOff() const override { return DAY_FILTER_PANEL_FONT_COLOUR; }
    // Reuses the second grey of the popup pair, so an item without highlight blends with that end
    // of the popup's background; the highlight is a lighter grey.
    juce::Colour getFilterPanelItemBackgroundColour() const override { return DAY_FILTER_POPUP_MENU_BACKGROUND_COLOUR2; }
    juce::Colour getFilterPanelItemHighlightedBackgroundColour() const override { return DAY_FILTER_PANEL_ITEM_HIGHLIGHTED_BACKGROUND_COLOUR; }
    juce::Colour getTagsSearchBarCloseButtonColour() const override { return VTAppColours::GlobalGrey; }
    juce::Colour getActiveTagsBarBackgroundColour() const override { return DAY_MAIN_HIGHLIGHTED_BACKGROUND; }
    juce::Colour getActiveTagsBarItemBackgroundColour() const override { return white; }
    juce::Colour getActiveTagsBarItemHighlightedBackgroundColour() const override { return DAY_ADD_TAGS_HIGHLIGHTED_BACKGROUND_COLOUR; }
    // The items of the active tags bar are filters that are in use, and they take the filter font
    // pair so that both look the same.
    juce::Colour getActiveTagsBarItemFontColourOn() const override { return getFilterFontColourOn(); }
    juce::Colour getActiveTagsBarItemFontColourOff() const override { return getFilterFontColourOff(); }
    juce::Colour getActiveTagsBarClearAllBackground() const override { return white; }
    juce::Colour getActiveTagsBarClearAllTextColour() const override { return getFilterFontColourOff(); }
    juce::Colour getShadowColour() const override { return DAY_SHADOW_COLOUR; }
    juce::Colour getScrollbarThumbColour() const override { return VTAppColours::GlobalGrey; }
    // A dark track in a light theme: the list scrollbar and the filter section share this
    // constant, while the add-tags list has its own pale track.
    juce::Colour getScrollbarTrackColour() const override { return DAY_SCROLLBAR_TRACK_COLOUR; }
    juce::Colour getFilterSectionScrollbarThumbColour() const override { return VTAppColours::GlobalGrey; }
    // Returns the constant itself and not getScrollbarTrackColour(), so the two day tracks must be
    // changed together by hand if they are to stay alike.
    juce::Colour getFilterSectionScrollbarTrackColour() const override { return DAY_SCROLLBAR_TRACK_COLOUR; }
    juce::Colour getListBoxItemBackground() const override { return white; }
    juce::Colour getListBoxItemHighlightedBackground() const override { return DAY_MAIN_HIGHLIGHTED_BACKGROUND; }
    juce::Colour getProjectViewportBackgroundColour() const override { return DAY_VIEWPORT_BACKGROUND; }
    juce::Colour getProjectViewportLineSeparatorColour() const override { return DAY_LINE_SEPARATOR_COLOUR; }
    juce::Colour getLocalProjectTitleFontColour() const override { return VTAppColours::GlobalDarkBlue; }
    juce::Colour getLocalProjectFontColour() const override { return VTAppColours::MediaFileContextMenuTextColour; }
    juce::Colour getLocalProjectValueFontColour() const override { return VTAppColours::GlobalDarkBlue; }
    // Project buttons use the highlight tone as their normal background, which lets them stand out
    // on white without an outline.
    juce::Colour getLocalProjectButtonBackgroundColour() const override { return DAY_MAIN_HIGHLIGHTED_BACKGROUND; }
    juce::Colour getLocalProjectButtonFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getLocalProjectButtonFontColourOff() const override { return VTAppColours::GlobalGrey; }
    juce::Colour getProjectsListViewStatusColour() const override { return VTAppColours::GlobalGrey; }
    juce::Colour getCloudProjectViewHeaderTitleFontColour() const override { return VTAppColours::GlobalDarkBlue; }
    juce::Colour getCloudProjectViewHeaderDescriptionFontColour() const override { return VTAppColours::MediaFileContextMenuTextColour; }
    juce::Colour getCloudProjectViewHeaderFontColour() const override { return VTAppColours::MediaFileContextMenuTextColour; }
    juce::Colour getCloudProjectViewHeaderOptionsBackgroundColour() const override { return white; }
    juce::Colour getCloudProjectViewHeaderOptionsHighlightedBackgroundColour() const override { return DAY_MAIN_HIGHLIGHTED_BACKGROUND; }
    juce::Colour getCloudProjectViewHeaderOptionsFontColour() const override { return VTAppColours::MediaFileContextMenuTextColour; }
    juce::Colour getCloudProjectViewHeaderOptionsIconFontColour() const override { return VTAppColours::GlobalGrey; }
    juce::Colour getCloudProjectViewHeaderComboBoxBackgroundColour() const override { return white; }
    juce::Colour getCloudProjectViewHeaderComboBoxFontColour() const override { return VTAppColours::MediaFileContextMenuTextColour; }
    juce::Colour getCloudProjectViewHeaderInfoFontColour() const override { return DAY_CLOUD_PROJECT_VIEW_HEADER_INFO_FONT_COLOUR; }
    juce::Colour getCloudProjectViewHeaderInfoBarBackgroundColour() const override { return DAY_CLOUD_PROJECT_VIEW_HEADER_INFO_BAR_BACKGROUND_COLOUR; }
    juce::Colour getCloudProjectRevisionListItemBackgroundColour() const override { return white; }
    juce::Colour getCloudProjectRevisionListItemHighlightedBackgroundColour() const override { return DAY_MAIN_HIGHLIGHTED_BACKGROUND; }
    // The same grey as the project viewport, so an opened revision looks like a cut-out onto that
    // background while the item itself stays white.
    juce::Colour getCloudProjectRevisionListItemViewportBackgroundColour() const override { return DAY_VIEWPORT_BACKGROUND; }
    juce::Colour getCloudProjectRevisionListItemFontColour() const override { return VTAppColours::MediaFileContextMenuTextColour; }
    juce::Colour getCloudProjectRevisionListItemExpandedFontColour() const override { return VTAppColours::GlobalDarkBlue; }
    juce::Colour getCloudProjectRevisionListItemDescriptionFontColour() const override { return VTAppColours::GlobalGrey; }
    // A faint violet-grey chosen for this one label; the highlight colour of its text is readable
    // on it.
    juce::Colour getCloudProjectRevisionListItemProjectSizeBackgroundColour() const override { return DAY_CLOUD_PROJECT_REVISION_LIST_ITEM_PROJECT_SIZE_BACKGROUND_COLOUR; }
    juce::Colour getCloudProjectRevisionListItemProjectSizeFontColour() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getCloudProjectRevisionListItemViewportButtonOnColour() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getCloudProjectRevisionListItemViewportButtonOffColour() const override { return VTAppColours::GlobalGrey; }
    juce::Colour getCloudProjectRevisionListItemRevisionIndexBackgroundColour() const override { return DAY_MAIN_HIGHLIGHTED_BACKGROUND; }
    juce::Colour getCloudProjectRevisionListItemPushPullBackgroundColour() const override { return white; }
    // The push/pull button borrows the outline and off text of the rounded buttons, so it follows
    // any change to those constants.
    juce::Colour getCloudProjectRevisionListItemPushPullOutlineColour() const override { return DAY_ROUNDED_BUTTON_OUTLINE_COLOUR; }
    juce::Colour getCloudProjectRevisionListItemPushPullFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getCloudProjectRevisionListItemPushPullFontColourOff() const override { return DAY_ROUNDED_BUTTON_TEXT_COLOUR; }
    juce::Colour getCloudProjectRevisionListItemPlayerButtonColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getCloudProjectRevisionListItemPlayerButtonColourOff() const override { return DAY_PLAYER_ICON_OFF_COLOUR; }
    juce::Colour getDefaultGridViewBackgroundColour() const override { return white; }
    juce::Colour getChartPieFreeSectorColour() const override { return DAY_LINE_SEPARATOR_COLOUR; }
    juce::Colour getNavigationFontIconColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getNavigationFontIconColourOff() const override { return VTAppColours::GlobalDarkBlue; }
    juce::Colour getEmptyScreenIconTextColour() const override { return getFilterFontColourOff(); }
    juce::Colour getEmptyScreenFilterFontColour() const override { return VTAppColours::DefaultHighlightColour; }
    // The empty screen's button shows the on and off colours of the screen's filter text and icon
    // text. Both themes use these links, so recolouring the texts recolours the button too.
    juce::Colour getEmptyScreenButtonColourOn() const override { return getEmptyScreenFilterFontColour(); }
    juce::Colour getEmptyScreenButtonColourOff() const override { return getEmptyScreenIconTextColour(); }
    // The first colour is about 73 % opaque (0xBA of 255) and the second is solid, so what lies
    // behind the header shows through at one end of the gradient and is hidden at the other.
    ColourPair getDetailPageHeaderBackgroundGradient() const override { return { juce::Colour (0xBA797794), juce::Colour (0xFF313048) }; }
    juce::Colour getLoadingAnimatingColour() const override { return getFilterFontColourOff(); }
    juce::Colour getLoadingAnimatingLogoColour() const override { return VTAppColours::DefaultHighlightColour; }
    // Runs from white at 80 % (0xCC) to solid white; content under it fades out towards the second
    // colour instead of being cut off at an edge.
    ColourPair getPluginsLandingPageGradientColours() const override { return { white.withAlpha ((juce::uint8) 0xCC), white }; }
    juce::Colour getPluginsLandingPageBackgroundColour() const override { return DAY_PLUGINS_LANDING_PAGE_BACKGROUND_COLOUR; }
    juce::Colour getPluginsLandingPageSectionColour() const override { return DAY_PLUGINS_LANDING_PAGE_SECTION_COLOUR; }
    // The text colour at 0x26, about 15 %, gives a pale wash in the same hue, so the text placed
    // on it keeps its contrast.
    juce::Colour getPluginsLandingPageTMBackgroundColour() const override { return DAY_PLUGINS_LANDING_PAGE_DESCRIPTION_COLOUR.withAlpha ((juce::uint8) 0x26); }
    juce::Colour getPluginsLandingPageTMTextColour() const override { return DAY_PLUGINS_LANDING_PAGE_DESCRIPTION_COLOUR; }
    juce::Colour getPluginsLandingPageTextColour() const override { return DAY_PLUGINS_LANDING_PAGE_DESCRIPTION_COLOUR; }
    juce::Colour getPluginsLandingPageDescriptionColour() const override { return DAY_PLUGINS_LANDING_PAGE_DESCRIPTION_COLOUR; }
    juce::Colour getPluginsLandingPageButtonActiveColour() const override { return DAY_PLUGINS_LANDING_PAGE_BUTTON_ACTIVE_COLOUR; }
    juce::Colour getPluginsLandingPageButtonDefaultColour() const override { return DAY_PLUGINS_LANDING_PAGE_BUTTON_DEFAULT_COLOUR; }
    juce::Colour getPluginsLandingPageButtonSecondaryColour() const override { return DAY_PLUGINS_LANDING_PAGE_BUTTON_SECONDARY_COLOUR; }
    ColourPair getPluginsLandingPageBlockColours() const override { return { DAY_PLUGINS_LANDING_PAGE_SECTION_COLOUR, white }; }
    juce::Colour getPluginsLandingPageArrowColour() const override { return DAY_PLUGINS_LANDING_PAGE_DESCRIPTION_COLOUR; }
    // The block pair above with its two colours swapped: the arrow's background runs the other
    // way, so it stays visible against the block.
    ColourPair getPluginsLandingPageArrowBackgroundColours() const override { return { white, DAY_PLUGINS_LANDING_PAGE_SECTION_COLOUR }; }
    juce::Colour getPluginsLandingPageLinkButtonColourOn() const override { return DAY_PLUGINS_LANDING_PAGE_DESCRIPTION_COLOUR; }
    // The off state is the on colour at about 30 % alpha (0x4C), so it adapts to the background
    // and needs no second constant.
    juce::Colour getPluginsLandingPageLinkButtonColourOff() const override { return DAY_PLUGINS_LANDING_PAGE_DESCRIPTION_COLOUR.withAlpha ((juce::uint8) 0x4C); }
};

// The dark theme. It links its getters far less than the day theme does: the top bar,
// notifications, side menu and tags bar name their colours directly, so changing the filter pair
// here does not carry over to them. On and off states are often white against grey, where the day
// theme uses the highlight.
class AppNightTheme final : public VTAppColourTheme
{
public:
    // The factory picks this class for exactly the id that is passed to the base here.
    AppNightTheme() : VTAppColourTheme (Night) { }

    juce::Colour getDefaultFontIconColourOn() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_ON; }
    juce::Colour getDefaultFontIconColourOff() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getDefaultCheckBoxColourOn() const override { return transparentBlack; }
    // White for the active window buttons; the day theme uses the highlight colour.
    juce::Colour getWindowSystemButtonsColourOn() const override { return white; }
    juce::Colour getWindowSystemButtonsColourOff() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getSideMenuBackgroundColour() const override { return NIGHT_DARK_BACKGROUND; }
    juce::Colour getMainAreaBackgroundColour() const override { return NIGHT_MAIN_BACKGROUND; }
    juce::Colour getMainTopBarBackgroundColour() const override { return NIGHT_DARK_BACKGROUND; }
    juce::Colour getModalWindowBackgroundColour() const override { return NIGHT_MAIN_BACKGROUND; }
    // White at 0xCC, or 80 %, softens large text on dark surfaces. Over the modal window's
    // background the red channel becomes 0.8 * 255 + 0.2 * 52, about 214. Since the result depends
    // on what is beneath, such a colour is not a fixed grey.
    juce::Colour getModalWindowTitleFontColour() const override { return white.withAlpha ((juce::uint8) 0xCC); }
    juce::Colour getPreferencesWindowBackgroundColour() const override { return NIGHT_MAIN_BACKGROUND; }
    juce::Colour getMainTopBarFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getMainTopBarFontColourOff() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getReadMoreDescriptionTextFontColour() const override { return white.withAlpha ((juce::uint8) 0xCC); }
    juce::Colour getAddTagsTextFontColour() const override { return white; }
    juce::Colour getAddTagsItemFontColourOn() const override { return white; }
    juce::Colour getAddTagsItemFontColourOff() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getAddTagsTextEditorOutlineColour() const override { return NIGHT_LINE_SEPARATOR_COLOUR; }
    juce::Colour getAddTagsHighlightedBackgroundColour() const override { return NIGHT_MAIN_HIGHLIGHTED_BACKGROUND; }
    juce::Colour getAddTagsScrollbarThumbColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    // Darker than the thumb by a wide margin, where the day theme derives a pale track from the
    // thumb's own grey.
    juce::Colour getAddTagsScrollbarTrackColour() const override { return NIGHT_DARK_BACKGROUND; }
    juce::Colour getAddTagsScrollbarTrackOutlineColour() const override { return transparentWhite; }
    juce::Colour getShareCollectionCheckboxOutlineColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getShareCollectionOptionFontColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getShareCollectionFontColour() const override { return white; }
    juce::Colour getPreferencesSwitchOptionFontColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getNotificationPanelBackgroundColour() const override { return NIGHT_DARK_BACKGROUND; }
    juce::Colour getNotificationPanelHighlightBackgroundColour() const override { return NIGHT_MAIN_HIGHLIGHTED_BACKGROUND; }
    juce::Colour getNotificationPanelActionButtonColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getNotificationPanelActionButtonColourOff() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getNotificationDateTimeFontColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getNotificationContentTextFontColour() const override { return white.withAlpha ((juce::uint8) 0xCC); }
    // The first colour is transparent in this theme, so only the second, the highlight, leaves a
    // visible mark.
    ColourPair getAvatarNotificationsMarkColours() const override { return { transparentWhite, VTAppColours::DefaultHighlightColour }; }
    // The same colour twice makes a flat background out of what is a two-tone pair in the day
    // theme; callers can go on drawing a gradient.
    ColourPair getEditTagsBackgroundColours() const override { return { NIGHT_MAIN_BACKGROUND, NIGHT_MAIN_BACKGROUND }; }
    juce::Colour getEditTagsTitleFontColour() const override { return white; }
    juce::Colour getEditTagsFilterButtonColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getEditTagsFilterButtonColourOff() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getEditTagsFilterPanelBackgroundColour() const override { return juce::Colour (0xFF3E3E3E); }
    juce::Colour getDropdownListFontColourOn() const override { return white; }
    juce::Colour getDropdownListFontColourOff() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getSideMenuTitleColour() const override { return white; }
    // Unlike in the day theme this does not follow the title: the title is white and the button
    // has the quieter off grey.
    juce::Colour getSideMenuShowHideButtonColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getSideMenuIconAndFontColourOn() const override { return NIGHT_SIDE_MENU_ICON_FONT_COLOUR_ON; }
    juce::Colour getSideMenuIconAndFontColourOff() const override { return NIGHT_SIDE_MENU_ICON_FONT_COLOUR_OFF; }
    juce::Colour getSideMenuActiveTabColour() const override { return white; }
    // Follows the side menu's on colour through its getter, while the off colour below names the
    // constant. The off colours match only because both getters return that same constant.
    juce::Colour getSideMenuPackListIconAndFontColourOn() const override { return getSideMenuIconAndFontColourOn(); }
    juce::Colour getSideMenuPackListIconAndFontColourOff() const override { return NIGHT_SIDE_MENU_ICON_FONT_COLOUR_OFF; }
    juce::Colour getMainTitleFontColour() const override { return white; }
    juce::Colour getTitleFontColour() const override { return white; }
    juce::Colour getTagsFontColour() const override { return NIGHT_TAGS_FONT_COLOUR; }
    juce::Colour getDefaultHeaderBarBackground() const override { return NIGHT_MAIN_BACKGROUND; }
    juce::Colour getDefaultHeaderBarOrItemLineSeparatorColour() const override { return NIGHT_DARK_LINE_SEPARATOR_COLOUR; }
    juce::Colour getSoundPackHeaderFontColour() const override { return white.withAlpha ((juce::uint8) 0xCC); }
    juce::Colour getSoundPackHeaderTitleFontColour() const override { return white; }
    juce::Colour getSoundPackHeaderOptionsOnColour() const override { return white.withAlpha ((juce::uint8) 0xCC); }
    // The on and off states share the hue and differ in opacity alone, 80 % against 50 %, so an
    // inactive option looks dimmed and not recoloured.
    juce::Colour getSoundPackHeaderOptionsOffColour() const override { return white.withAlpha ((juce::uint8) 0x80); }
    juce::Colour getSoundFolderHeaderFontColour() const override { return white.withAlpha ((juce::uint8) 0xCC); }
    juce::Colour getSoundPackViewFilterBarBackgroundColour() const override { return NIGHT_MAIN_BACKGROUND; }
    juce::Colour getPlayerTrackBarTitleFontColour() const override { return white.withAlpha ((juce::uint8) 0xCC); }
    juce::Colour getPlayerIconOnColour() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getPlayerIconOffColour() const override { return NIGHT_PLAYER_ICON_COLOUR; }
    juce::Colour getPlayerIconLightOffColour() const override { return NIGHT_PLAYER_LIGHT_ICON_COLOUR; }
    // The dark separator, which draws the line as a groove, and not the constant that has the
    // player line in its name.
    juce::Colour getPlayerLineColour() const override { return NIGHT_DARK_LINE_SEPARATOR_COLOUR; }
    // Both halves ask the switch's thumb colour, so sliders and switches have the same flat
    // light-grey thumb and change together.
    ColourPair getSliderThumbColours() const override { return { getSwitchButtonThumbOffColour(), getSwitchButtonThumbOffColour() }; }
    juce::Colour getSliderTrackForegroundColour() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getSliderTrackBackgroundColour() const override { return NIGHT_PLAYER_LINE_COLOUR; }
    // The violet highlight replaces the day theme's orange. The buffered and the remaining part
    // are two neutral greys, the buffered one lighter, so the three zones stay in order of
    // brightness.
    juce::Colour getButtonedProgressColour() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getButtonedBufferedProgressColour() const override { return NIGHT_PLAYER_LINE_COLOUR; }
    juce::Colour getButtonedNonBufferedProgressColour() const override { return NIGHT_LINE_SEPARATOR_COLOUR; }
    // Lighter than the night backgrounds and much darker than the thumb, so both the slot and the
    // thumb remain visible.
    juce::Colour getSwitchButtonSlotColour() const override { return juce::Colour (0xFF525355); }
    juce::Colour getSwitchButtonThumbOffColour() const override { return juce::Colour (0xFFBEBFC0); }
    juce::Colour getSwitchButtonThumbOnColour() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getSwitchButtonTextOffColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getSwitchButtonTextOnColour() const override { return white; }
    juce::Colour getIntervalBarValueColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getIntervalBarValueColourOff() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getRoundedButtonBackgroundColour() const override { return NIGHT_MAIN_BACKGROUND; }
    juce::Colour getRoundedButtonOutlineColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getRoundedButtonTextColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getOpenCloseSideMenuBackgroundColour() const override { return NIGHT_SIDE_MENU_OPEN_CLOSE_BACKGROUND_COLOUR; }
    juce::Colour getOpenCloseSideMenuIconColour() const override { return NIGHT_SIDE_MENU_OPEN_CLOSE_ICON_COLOUR; }
    juce::Colour getLinkButtonTextColour() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getArrowIconColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getLineSeparatorColour() const override { return NIGHT_LINE_SEPARATOR_COLOUR; }
    // Nothing is filled, so a combo box shows the surface it stands on and fits any of the night
    // backgrounds.
    juce::Colour getComboBoxBackgroundColour() const override { return transparentWhite; }
    juce::Colour getSearchBarColour() const override { return NIGHT_SEARCH_BAR_BACKGROUND; }
    juce::Colour getSearchBarTextColour() const override { return NIGHT_SEARCH_BAR_TEXT_COLOUR; }
    juce::Colour getSearchBarHighlightColour() const override { return VTAppColours::DefaultHighlightColour.withAlpha ((juce::uint8) 0x40); }
    juce::Colour getSearchBarButtonColour() const override { return NIGHT_SEARCH_BAR_BUTTON_COLOUR; }
    juce::Colour getFilterFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getFilterFontColourOff() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getMainTypeFilterFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getMainTypeFilterFontColourOff() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    // Only one step per channel above NIGHT_MAIN_BACKGROUND (0x35 against 0x34), so a menu hardly
    // differs from the main area by its fill.
    juce::Colour getPopupMenuBackgroundColour() const override { return juce::Colour (0xFF353638); }
    // The header fill and, below, both kinds of separator are transparent: night popups show no
    // header band and no lines, and the entries are divided by spacing and text only.
    juce::Colour getPopupMenuItemHeaderColour() const override { return transparentWhite; }
    juce::Colour getPopupMenuItemFontColourOn() const override { return white; }
    juce::Colour getPopupMenuItemFontColourOff() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getPopupMenuItemActiveFontColour() const override { return transparentBlack; }
    // A visible grey, needed because the fill is the main sign of the item under the mouse in this
    // theme, along with the white text.
    juce::Colour getPopupMenuItemHighlightedBackground() const override { return juce::Colour (0xFF424447); }
    juce::Colour getPopupMenuLineSeparatorColour() const override { return transparentWhite; }
    juce::Colour getPopupMenuHeaderLineSeparatorColour() const override { return transparentWhite; }
    // Asks the header bar's background for both halves, so the filter popup is flat and always
    // matches the header bar.
    ColourPair getFilterPopupMenuBackgroundColours() const override { return { getDefaultHeaderBarBackground(), getDefaultHeaderBarBackground() }; }
    juce::Colour getCallOutBoxFontColourOn() const override { return white; }
    juce::Colour getCallOutBoxFontColourOff() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getSoundItemBackgroundColour() const override { return NIGHT_SOUND_ITEM_BACKGROUND_COLOUR; }
    juce::Colour getSoundItemHighlightedBackgroundColour() const override { return NIGHT_SOUND_ITEM_HIGHLIGHTED_BACKGROUND_COLOUR; }
    juce::Colour getSoundItemFontColourOn() const override { return white; }
    juce::Colour getSoundItemFontColourOff() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getSoundItemDefaultFontColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getSoundItemDefaultOnFontColour() const override { return white; }
    juce::Colour getSoundItemDefaultOffFontColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    // Close to the item's dark background on purpose of contrast: it has to stay below the off
    // grey, or a disabled item would look like an inactive one.
    juce::Colour getSoundItemDisabledFontColour() const override { return juce::Colour (0xFF4F4F51); }
    juce::Colour getSoundItemActionIconColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getPopularityIconBackgroundColour() const override { return NIGHT_LINE_SEPARATOR_COLOUR; }
    juce::Colour getPopularityIconColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getPopularityIconActiveColour() const override { return white; }
    juce::Colour getDownloadPopupFontColour() const override { return white.withAlpha ((juce::uint8) 0xCC); }
    juce::Colour getDownloadPanelCounterColour() const override { return white; }
    juce::Colour getFilterPanelFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    // Borrowed from the day palette. It works in both themes because the filter panel is dark in
    // both.
    juce::Colour getFilterPanelFontColourOff() const override { return DAY_FILTER_PANEL_FONT_COLOUR; }
    juce::Colour getFilterPanelItemBackgroundColour() const override { return NIGHT_MAIN_BACKGROUND; }
    juce::Colour getFilterPanelItemHighlightedBackgroundColour() const override { return juce::Colour (0xFF525355); }
    // The one night getter that follows the filter pair; a new filter off colour also changes the
    // close button of the tags search bar.
    juce::Colour getTagsSearchBarCloseButtonColour() const override { return getFilterFontColourOff(); }
    juce::Colour getActiveTagsBarBackgroundColour() const override { return NIGHT_MAIN_BACKGROUND; }
    juce::Colour getActiveTagsBarItemBackgroundColour() const override { return NIGHT_DARK_BACKGROUND; }
    juce::Colour getActiveTagsBarItemHighlightedBackgroundColour() const override { return NIGHT_MAIN_HIGHLIGHTED_BACKGROUND; }
    juce::Colour getActiveTagsBarItemFontColourOn() const override { return white; }
    juce::Colour getActiveTagsBarItemFontColourOff() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getActiveTagsBarClearAllBackground() const override { return NIGHT_DARK_BACKGROUND; }
    juce::Colour getActiveTagsBarClearAllTextColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    // Black at about 50 %. On dark surfaces a tinted shadow like the day theme's would be lighter
    // than the background and look like a glow.
    juce::Colour getShadowColour() const override { return juce::Colour (0x80000000); }
    juce::Colour getScrollbarThumbColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getScrollbarTrackColour() const override { return NIGHT_DARK_BACKGROUND; }
    // The filter section asks the general scrollbar getters for its thumb and track, so one change
    // covers both. The day theme has no such link.
    juce::Colour getFilterSectionScrollbarThumbColour() const override { return getScrollbarThumbColour(); }
    juce::Colour getFilterSectionScrollbarTrackColour() const override { return getScrollbarTrackColour(); }
    juce::Colour getListBoxItemBackground() const override { return NIGHT_MAIN_BACKGROUND; }
    juce::Colour getListBoxItemHighlightedBackground() const override { return NIGHT_MAIN_HIGHLIGHTED_BACKGROUND; }
    juce::Colour getProjectViewportBackgroundColour() const override { return NIGHT_PROJECT_VIEWPORT_BACKGROUND_COLOUR; }
    juce::Colour getProjectViewportLineSeparatorColour() const override { return NIGHT_PROJECT_VIEWPORT_LINE_SEPARATOR_COLOUR; }
    juce::Colour getLocalProjectTitleFontColour() const override { return white; }
    juce::Colour getLocalProjectFontColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getLocalProjectValueFontColour() const override { return white.withAlpha ((juce::uint8) 0xCC); }
    juce::Colour getLocalProjectButtonBackgroundColour() const override { return NIGHT_MAIN_BACKGROUND; }
    juce::Colour getLocalProjectButtonFontColourOn() const override { return white; }
    // Dimmer than the general off grey (0x66 against 0x93), so project buttons stay in the
    // background until they turn white in the on state.
    juce::Colour getLocalProjectButtonFontColourOff() const override { return NIGHT_LOCAL_PROJECT_BUTTON_FONT_COLOUR; }
    juce::Colour getProjectsListViewStatusColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getCloudProjectViewHeaderTitleFontColour() const override { return white; }
    juce::Colour getCloudProjectViewHeaderDescriptionFontColour() const override { return white.withAlpha ((juce::uint8) 0xCC); }
    juce::Colour getCloudProjectViewHeaderFontColour() const override { return white.withAlpha ((juce::uint8) 0xCC); }
    juce::Colour getCloudProjectViewHeaderOptionsBackgroundColour() const override { return NIGHT_MAIN_BACKGROUND; }
    juce::Colour getCloudProjectViewHeaderOptionsHighlightedBackgroundColour() const override { return NIGHT_MAIN_HIGHLIGHTED_BACKGROUND; }
    juce::Colour getCloudProjectViewHeaderOptionsFontColour() const override { return white.withAlpha ((juce::uint8) 0xCC); }
    juce::Colour getCloudProjectViewHeaderOptionsIconFontColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getCloudProjectViewHeaderComboBoxBackgroundColour() const override { return NIGHT_DARK_BACKGROUND; }
    juce::Colour getCloudProjectViewHeaderComboBoxFontColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getCloudProjectViewHeaderInfoFontColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getCloudProjectViewHeaderInfoBarBackgroundColour() const override { return NIGHT_DARK_BACKGROUND; }
    juce::Colour getCloudProjectRevisionListItemBackgroundColour() const override { return NIGHT_MAIN_BACKGROUND; }
    juce::Colour getCloudProjectRevisionListItemHighlightedBackgroundColour() const override { return NIGHT_MAIN_HIGHLIGHTED_BACKGROUND; }
    juce::Colour getCloudProjectRevisionListItemViewportBackgroundColour() const override { return NIGHT_PROJECT_VIEWPORT_BACKGROUND_COLOUR; }
    juce::Colour getCloudProjectRevisionListItemFontColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getCloudProjectRevisionListItemExpandedFontColour() const override { return white; }
    // The description and, further below, the inactive viewport button ask the item's font colour,
    // so these secondary parts of a revision change as one.
    juce::Colour getCloudProjectRevisionListItemDescriptionFontColour() const override { return getCloudProjectRevisionListItemFontColour(); }
    juce::Colour getCloudProjectRevisionListItemProjectSizeBackgroundColour() const override { return NIGHT_DARK_BACKGROUND; }
    juce::Colour getCloudProjectRevisionListItemProjectSizeFontColour() const override { return white.withAlpha ((juce::uint8) 0xCC); }
    juce::Colour getCloudProjectRevisionListItemViewportButtonOnColour() const override { return white; }
    juce::Colour getCloudProjectRevisionListItemViewportButtonOffColour() const override { return getCloudProjectRevisionListItemFontColour(); }
    juce::Colour getCloudProjectRevisionListItemRevisionIndexBackgroundColour() const override { return NIGHT_DARK_BACKGROUND; }
    juce::Colour getCloudProjectRevisionListItemPushPullBackgroundColour() const override { return NIGHT_MAIN_BACKGROUND; }
    juce::Colour getCloudProjectRevisionListItemPushPullOutlineColour() const override { return NIGHT_LINE_SEPARATOR_COLOUR; }
    juce::Colour getCloudProjectRevisionListItemPushPullFontColourOn() const override { return white; }
    juce::Colour getCloudProjectRevisionListItemPushPullFontColourOff() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getCloudProjectRevisionListItemPlayerButtonColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getCloudProjectRevisionListItemPlayerButtonColourOff() const override { return NIGHT_PLAYER_ICON_COLOUR; }
    juce::Colour getDefaultGridViewBackgroundColour() const override { return NIGHT_DEFAULT_GRIDVIEW_BACKGROUND_COLOUR; }
    juce::Colour getChartPieFreeSectorColour() const override { return NIGHT_CHART_PIE_FREE_BACKGROUND_COLOUR; }
    juce::Colour getNavigationFontIconColourOn() const override { return white.withAlpha ((juce::uint8) 0xCC); }
    // withAlpha replaces the alpha and does not multiply it: the on colour's 0xCC is dropped and
    // the result is white at 0x80, 50 %, not 40 %.
    juce::Colour getNavigationFontIconColourOff() const override { return getNavigationFontIconColourOn().withAlpha ((juce::uint8) 0x80); }
    juce::Colour getEmptyScreenIconTextColour() const override { return white.withAlpha ((juce::uint8) 0x80); }
    juce::Colour getEmptyScreenFilterFontColour() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getEmptyScreenButtonColourOn() const override { return getEmptyScreenFilterFontColour(); }
    juce::Colour getEmptyScreenButtonColourOff() const override { return getEmptyScreenIconTextColour(); }
    // The first end is 73 % opaque as in the day theme, and the second is the solid value of the
    // main background, so the header runs into the area around it.
    ColourPair getDetailPageHeaderBackgroundGradient() const override { return { juce::Colour (0xBA535455), juce::Colour (0xFF343537) }; }
    juce::Colour getLoadingAnimatingColour() const override { return NIGHT_DEFAULT_ICON_FONT_COLOUR_OFF; }
    juce::Colour getLoadingAnimatingLogoColour() const override { return white; }
    // From the page colour at 40 % (0x66) to the solid page colour, so content fades into the
    // page. The fade works only as long as both ends come from the page's own background constant.
    ColourPair getPluginsLandingPageGradientColours() const override { return { NIGHT_PLUGINS_LANDING_PAGE_BACKGROUND_COLOUR.withAlpha ((juce::uint8) 0x66), NIGHT_PLUGINS_LANDING_PAGE_BACKGROUND_COLOUR }; }
    juce::Colour getPluginsLandingPageBackgroundColour() const override { return NIGHT_PLUGINS_LANDING_PAGE_BACKGROUND_COLOUR; }
    juce::Colour getPluginsLandingPageSectionColour() const override { return NIGHT_PLUGINS_LANDING_PAGE_SECTION_COLOUR; }
    juce::Colour getPluginsLandingPageTMBackgroundColour() const override { return white.withAlpha ((juce::uint8) 0x26); }
    juce::Colour getPluginsLandingPageTMTextColour() const override { return white; }
    juce::Colour getPluginsLandingPageTextColour() const override { return white; }
    juce::Colour getPluginsLandingPageDescriptionColour() const override { return NIGHT_PLUGINS_LANDING_PAGE_DESCRIPTION_COLOUR; }
    juce::Colour getPluginsLandingPageButtonActiveColour() const override { return NIGHT_PLUGINS_LANDING_PAGE_BUTTON_ACTIVE_COLOUR; }
    juce::Colour getPluginsLandingPageButtonDefaultColour() const override { return NIGHT_PLUGINS_LANDING_PAGE_BUTTON_DEFAULT_COLOUR; }
    // White at 0x1A, about 10 %, lightens whatever is under the button slightly; it has no fixed
    // colour of its own.
    juce::Colour getPluginsLandingPageButtonSecondaryColour() const override { return white.withAlpha ((juce::uint8) 0x1A); }
    ColourPair getPluginsLandingPageBlockColours() const override { return { NIGHT_PLUGINS_LANDING_PAGE_SECTION_COLOUR, NIGHT_PLUGINS_LANDING_PAGE_BACKGROUND_COLOUR }; }
    juce::Colour getPluginsLandingPageArrowColour() const override { return white; }
    // The same order as the block pair above, whereas the day theme swaps the two colours for the
    // arrow.
    ColourPair getPluginsLandingPageArrowBackgroundColours() const override { return { NIGHT_PLUGINS_LANDING_PAGE_SECTION_COLOUR, NIGHT_PLUGINS_LANDING_PAGE_BACKGROUND_COLOUR }; }
    juce::Colour getPluginsLandingPageLinkButtonColourOn() const override { return white; }
    juce::Colour getPluginsLandingPageLinkButtonColourOff() const override { return white.withAlpha ((juce::uint8) 0x4C); }
};

// Side-bar palette.
const juce::Colour SIDE_BAR_DAY_SEARCH_BAR_BACKGROUND { 0xFFF0F1F4 };
const juce::Colour WHITE_TOP_SIDE_MENU { 0xFFD5D5D5 };
// The value of GlobalDarkBlue repeated as a literal, so the silver side bar does not follow a
// change to that shared colour.
const juce::Colour SIDE_BAR_SILVER_THEME_ICON_FONT_COLOUR { 0xFF475282 };
// The alpha is 0xFE and not 0xFF, so the colour is not strictly opaque and a comparison with
// 0xFF3C3C3C fails.
const juce::Colour BLACK_TOP_SIDE_MENU { 0xFE3C3C3C };
// Equal to NIGHT_DARK_BACKGROUND, which the night app theme uses for its side menu and top bar;
// keep the two equal if the bar is to merge with them.
const juce::Colour NIGHT_SIDE_MENU { 0xFF2C2D30 };
const juce::Colour NIGHT_NORMAL_ICON_FONT_COLOUR_OFF { 0xFF828282 };
const juce::Colour NIGHT_NORMAL_ICON_BACKGROUND { 0xFFFE5B36 };
// A mid grey at 10 % opacity: on the white side bar, the only one that uses it, 255 drops to about
// 242, a barely visible line.
const juce::Colour separatorGrey = juce::Colour (0xFF808080).withAlpha ((juce::uint8) 0x1A);

// The side bar used when no other theme is matched. The main menu's icons ask the general icon
// getters, so this theme has one icon pair where the silver, dark and white themes have two.
class SideBarDefaultOrangeTheme final : public VTSideBarColourTheme
{
public:
    SideBarDefaultOrangeTheme() : VTSideBarColourTheme (DefaultOrange) { }
    juce::Colour getBackgroundColour() const override { return SIDE_BAR_DAY_SEARCH_BAR_BACKGROUND; }
    juce::Colour getIconAndFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getIconAndFontColourOff() const override { return VTAppColours::MediaFileContextMenuTextColour; }
    juce::Colour getMainMenuIconAndFontColourOn() const override { return getIconAndFontColourOn(); }
    juce::Colour getMainMenuIconAndFontColourOff() const override { return getIconAndFontColourOff(); }
    juce::Colour getMainMenuIconAndFontBackground() const override { return white; }
    juce::Colour getLineSeparatorColour() const override { return transparentWhite; }
    // The same colour as the bar, so the create button shows no area of its own and only its
    // content is seen.
    juce::Colour getCreateButtonColour() const override { return SIDE_BAR_DAY_SEARCH_BAR_BACKGROUND; }
    juce::Colour getNotificationIconBackgroundColour() const override { return transparentWhite; }
};

// A light bar with dark icons. The on state is the paler GlobalGrey and the off state the dark
// blue, so outside the main menu an active icon gets lighter, not stronger.
class SideBarSilverTheme final : public VTSideBarColourTheme
{
public:
    SideBarSilverTheme() : VTSideBarColourTheme (Silver) { }
    juce::Colour getBackgroundColour() const override { return WHITE_TOP_SIDE_MENU; }
    juce::Colour getIconAndFontColourOn() const override { return VTAppColours::GlobalGrey; }
    juce::Colour getIconAndFontColourOff() const override { return SIDE_BAR_SILVER_THEME_ICON_FONT_COLOUR; }
    juce::Colour getMainMenuIconAndFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getMainMenuIconAndFontColourOff() const override { return SIDE_BAR_SILVER_THEME_ICON_FONT_COLOUR; }
    juce::Colour getMainMenuIconAndFontBackground() const override { return white; }
    juce::Colour getLineSeparatorColour() const override { return transparentWhite; }
    juce::Colour getCreateButtonColour() const override { return white; }
    juce::Colour getNotificationIconBackgroundColour() const override { return white; }
};

// The dark bar keeps GlobalGrey for active icons and white for inactive ones, so here too the
// active state is the weaker one outside the main menu.
class SideBarDarkTheme final : public VTSideBarColourTheme
{
public:
    SideBarDarkTheme() : VTSideBarColourTheme (Dark) { }
    juce::Colour getBackgroundColour() const override { return BLACK_TOP_SIDE_MENU; }
    juce::Colour getIconAndFontColourOn() const override { return VTAppColours::GlobalGrey; }
    juce::Colour getIconAndFontColourOff() const override { return white; }
    juce::Colour getMainMenuIconAndFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getMainMenuIconAndFontColourOff() const override { return white; }
    juce::Colour getMainMenuIconAndFontBackground() const override { return white; }
    juce::Colour getLineSeparatorColour() const override { return transparentWhite; }
    juce::Colour getCreateButtonColour() const override { return white; }
    juce::Colour getNotificationIconBackgroundColour() const override { return white; }
};

// The side bar for the night look. Both icon pairs give the same on and off colours, but they are
// written out separately, so a change to one pair has to be repeated in the other.
class SideBarNightTheme final : public VTSideBarColourTheme
{
public:
    SideBarNightTheme() : VTSideBarColourTheme (Night) { }
    juce::Colour getBackgroundColour() const override { return NIGHT_SIDE_MENU; }
    juce::Colour getIconAndFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getIconAndFontColourOff() const override { return NIGHT_NORMAL_ICON_FONT_COLOUR_OFF; }
    juce::Colour getMainMenuIconAndFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getMainMenuIconAndFontColourOff() const override { return NIGHT_NORMAL_ICON_FONT_COLOUR_OFF; }
    // An orange-red, where the other side-bar themes return white.
    juce::Colour getMainMenuIconAndFontBackground() const override { return NIGHT_NORMAL_ICON_BACKGROUND; }
    juce::Colour getLineSeparatorColour() const override { return transparentWhite; }
    juce::Colour getCreateButtonColour() const override { return juce::Colour (0xFF363739); }
    juce::Colour getNotificationIconBackgroundColour() const override { return transparentWhite; }
};

// The only side bar with a visible separator line; the others return a transparent one. Its active
// icons outside the main menu use a dark grey, as a paler tone would be lost on white.
class SideBarWhiteTheme final : public VTSideBarColourTheme
{
public:
    SideBarWhiteTheme() : VTSideBarColourTheme (White) { }
    juce::Colour getBackgroundColour() const override { return white; }
    juce::Colour getIconAndFontColourOn() const override { return VTAppColours::GlobalDarkGrey; }
    juce::Colour getIconAndFontColourOff() const override { return VTAppColours::GlobalGrey; }
    juce::Colour getMainMenuIconAndFontColourOn() const override { return VTAppColours::DefaultHighlightColour; }
    juce::Colour getMainMenuIconAndFontColourOff() const override { return VTAppColours::GlobalGrey; }
    juce::Colour getMainMenuIconAndFontBackground() const override { return white; }
    juce::Colour getLineSeparatorColour() const override { return separatorGrey; }
    juce::Colour getCreateButtonColour() const override { return white; }
    juce::Colour getNotificationIconBackgroundColour() const override { return white; }
};
} // namespace

// Never returns null: any id other than Night, including one that is out of range, for example
// from an old setting, gives the day theme. The caller owns the result, and each call makes a new
// object.
std::unique_ptr<VTAppColourTheme> createAppColourTheme (int theme)
{
    if (theme == VTAppColourTheme::Night)
        return std::make_unique<AppNightTheme>();
    return std::make_unique<AppDefaultDayTheme>();
}

// Takes the ids of VTSideBarColourTheme, which has its own Night; an app theme id must not be
// passed in its place.
std::unique_ptr<VTSideBarColourTheme> createSideBarColourTheme (int theme)
{
    switch (theme)
    {
        case VTSideBarColourTheme::Silver: return std::make_unique<SideBarSilverTheme>();
        case VTSideBarColourTheme::Dark: return std::make_unique<SideBarDarkTheme>();
        case VTSideBarColourTheme::Night: return std::make_unique<SideBarNightTheme>();
        case VTSideBarColourTheme::White: return std::make_unique<SideBarWhiteTheme>();
        // Covers DefaultOrange and every unknown id, so the result is never null. A new side-bar
        // theme needs its own case above, or it silently comes out as the orange default.
        default: return std::make_unique<SideBarDefaultOrangeTheme>();
    }
}
} // namespace UIModel
