/*
 * Defines two abstract colour palettes, one for the application's views and one for the side menu,
 * each read through const getters and created by its own factory function. A factory turns an
 * integer into a concrete theme and hands it over as a unique_ptr, so the caller owns it; views
 * then ask that object for a colour at the moment they draw. Each theme stores only its kind,
 * which is fixed at construction, so changing theme means replacing the object and reading the
 * colours again. The two palettes share no state and number their kinds differently, so an integer
 * meant for one factory must not be passed to the other.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <utility>

namespace UIModel
{
/** Two related colours, such as the two ends of a gradient. */
using ColourPair = std::pair<juce::Colour, juce::Colour>;

/** The colours of the application's views in one theme. Immutable: a theme change makes a new object. */
class VTAppColourTheme
{
public:
    // The numbers are written out because createAppColourTheme takes a plain int, so they are part
    // of its contract and must keep their values if entries are added or reordered. The enum is
    // unscoped, so a Theme converts to int without a cast: createAppColourTheme (theme->getKind())
    // makes a second theme of the same kind.
    enum Theme
    {
        // Also the fallback: an input such as 7 or -1 gives this theme, and getKind() then reports
        // 0, not the number that was passed in. Code that needs to detect a bad setting has to
        // check the integer before it calls the factory.
        DefaultDay = 0,
        // Night is 1 here but 3 in VTSideBarColourTheme. As both factories take an int, the
        // compiler accepts a mix-up: this 1 sent to createSideBarColourTheme gives Silver, and the
        // side bar's 3 sent to createAppColourTheme gives DefaultDay.
        Night = 1
    };

    // The class is abstract, so this runs only as the base part of a concrete theme, which passes
    // in its own kind. The kind is stored before the concrete constructor body starts, so
    // getKind() already works there. The colour getters must not be called from this constructor,
    // as the overriding part of the object does not exist yet.
    explicit VTAppColourTheme (Theme kind) : m_kind (kind) { }
    // Must stay virtual: the factory's unique_ptr holds the base type, so it deletes the concrete
    // theme through a base pointer, which is undefined behaviour without a virtual destructor.
    virtual ~VTAppColourTheme() = default;

    // Not virtual, as it returns the stored value and a concrete theme has nothing to override. It
    // lets a caller branch on the theme without a dynamic_cast.
    Theme getKind() const { return m_kind; }

    // From here on, every getter is pure virtual, so a theme that misses one stays abstract and
    // fails to compile where it is created. A new colour therefore has to be added to each
    // concrete theme in the same change. Colours are returned by value: a copy that a component
    // has kept does not follow a theme change and must be fetched again. Where there are On and
    // Off versions, the caller picks one from its own state, as the theme holds no such state.
    virtual juce::Colour getDefaultFontIconColourOn() const = 0;
    virtual juce::Colour getDefaultFontIconColourOff() const = 0;
    virtual juce::Colour getDefaultCheckBoxColourOn() const = 0;
    virtual juce::Colour getWindowSystemButtonsColourOn() const = 0;
    virtual juce::Colour getWindowSystemButtonsColourOff() const = 0;
    // The side-bar theme has its own getBackgroundColour(). The two are separate functions with no
    // link in these declarations, so check which palette a view reads before changing either.
    virtual juce::Colour getSideMenuBackgroundColour() const = 0;
    virtual juce::Colour getMainAreaBackgroundColour() const = 0;
    virtual juce::Colour getMainTopBarBackgroundColour() const = 0;
    virtual juce::Colour getModalWindowBackgroundColour() const = 0;
    virtual juce::Colour getModalWindowTitleFontColour() const = 0;
    virtual juce::Colour getPreferencesWindowBackgroundColour() const = 0;
    virtual juce::Colour getMainTopBarFontColourOn() const = 0;
    virtual juce::Colour getMainTopBarFontColourOff() const = 0;
    virtual juce::Colour getReadMoreDescriptionTextFontColour() const = 0;
    virtual juce::Colour getAddTagsTextFontColour() const = 0;
    virtual juce::Colour getAddTagsItemFontColourOn() const = 0;
    virtual juce::Colour getAddTagsItemFontColourOff() const = 0;
    virtual juce::Colour getAddTagsTextEditorOutlineColour() const = 0;
    virtual juce::Colour getAddTagsHighlightedBackgroundColour() const = 0;
    virtual juce::Colour getAddTagsScrollbarThumbColour() const = 0;
    virtual juce::Colour getAddTagsScrollbarTrackColour() const = 0;
    virtual juce::Colour getAddTagsScrollbarTrackOutlineColour() const = 0;
    virtual juce::Colour getShareCollectionCheckboxOutlineColour() const = 0;
    virtual juce::Colour getShareCollectionOptionFontColour() const = 0;
    virtual juce::Colour getShareCollectionFontColour() const = 0;
    virtual juce::Colour getPreferencesSwitchOptionFontColour() const = 0;
    virtual juce::Colour getNotificationPanelBackgroundColour() const = 0;
    virtual juce::Colour getNotificationPanelHighlightBackgroundColour() const = 0;
    virtual juce::Colour getNotificationPanelActionButtonColourOn() const = 0;
    virtual juce::Colour getNotificationPanelActionButtonColourOff() const = 0;
    virtual juce::Colour getNotificationDateTimeFontColour() const = 0;
    virtual juce::Colour getNotificationContentTextFontColour() const = 0;
    // Both halves of a ColourPair have the same type, so swapping first and second compiles and
    // shows up only on screen. Keep the same order in each theme that implements a getter of this
    // kind and in the code that reads it.
    virtual ColourPair getAvatarNotificationsMarkColours() const = 0;
    virtual ColourPair getEditTagsBackgroundColours() const = 0;
    virtual juce::Colour getEditTagsTitleFontColour() const = 0;
    virtual juce::Colour getEditTagsFilterButtonColourOn() const = 0;
    virtual juce::Colour getEditTagsFilterButtonColourOff() const = 0;
    virtual juce::Colour getEditTagsFilterPanelBackgroundColour() const = 0;
    virtual juce::Colour getDropdownListFontColourOn() const = 0;
    virtual juce::Colour getDropdownListFontColourOff() const = 0;
    virtual juce::Colour getSideMenuTitleColour() const = 0;
    virtual juce::Colour getSideMenuShowHideButtonColour() const = 0;
    virtual juce::Colour getSideMenuIconAndFontColourOn() const = 0;
    virtual juce::Colour getSideMenuIconAndFontColourOff() const = 0;
    virtual juce::Colour getSideMenuActiveTabColour() const = 0;
    virtual juce::Colour getSideMenuPackListIconAndFontColourOn() const = 0;
    virtual juce::Colour getSideMenuPackListIconAndFontColourOff() const = 0;
    virtual juce::Colour getMainTitleFontColour() const = 0;
    virtual juce::Colour getTitleFontColour() const = 0;
    virtual juce::Colour getTagsFontColour() const = 0;
    virtual juce::Colour getDefaultHeaderBarBackground() const = 0;
    virtual juce::Colour getDefaultHeaderBarOrItemLineSeparatorColour() const = 0;
    virtual juce::Colour getSoundPackHeaderFontColour() const = 0;
    virtual juce::Colour getSoundPackHeaderTitleFontColour() const = 0;
    virtual juce::Colour getSoundPackHeaderOptionsOnColour() const = 0;
    virtual juce::Colour getSoundPackHeaderOptionsOffColour() const = 0;
    virtual juce::Colour getSoundFolderHeaderFontColour() const = 0;
    virtual juce::Colour getSoundPackViewFilterBarBackgroundColour() const = 0;
    virtual juce::Colour getPlayerTrackBarTitleFontColour() const = 0;
    // The player icon has three colours, On, Off and LightOff, so a single bool is not enough to
    // choose between them.
    virtual juce::Colour getPlayerIconOnColour() const = 0;
    virtual juce::Colour getPlayerIconOffColour() const = 0;
    virtual juce::Colour getPlayerIconLightOffColour() const = 0;
    virtual juce::Colour getPlayerLineColour() const = 0;
    virtual ColourPair getSliderThumbColours() const = 0;
    virtual juce::Colour getSliderTrackForegroundColour() const = 0;
    virtual juce::Colour getSliderTrackBackgroundColour() const = 0;
    // The progress colours come as a set of three separate getters, so a theme has to choose them
    // together to keep the parts distinguishable from one another.
    virtual juce::Colour getButtonedProgressColour() const = 0;
    virtual juce::Colour getButtonedBufferedProgressColour() const = 0;
    virtual juce::Colour getButtonedNonBufferedProgressColour() const = 0;
    virtual juce::Colour getSwitchButtonSlotColour() const = 0;
    virtual juce::Colour getSwitchButtonThumbOffColour() const = 0;
    virtual juce::Colour getSwitchButtonThumbOnColour() const = 0;
    virtual juce::Colour getSwitchButtonTextOffColour() const = 0;
    virtual juce::Colour getSwitchButtonTextOnColour() const = 0;
    virtual juce::Colour getIntervalBarValueColourOn() const = 0;
    virtual juce::Colour getIntervalBarValueColourOff() const = 0;
    virtual juce::Colour getRoundedButtonBackgroundColour() const = 0;
    virtual juce::Colour getRoundedButtonOutlineColour() const = 0;
    virtual juce::Colour getRoundedButtonTextColour() const = 0;
    virtual juce::Colour getOpenCloseSideMenuBackgroundColour() const = 0;
    virtual juce::Colour getOpenCloseSideMenuIconColour() const = 0;
    virtual juce::Colour getLinkButtonTextColour() const = 0;
    virtual juce::Colour getArrowIconColour() const = 0;
    virtual juce::Colour getLineSeparatorColour() const = 0;
    virtual juce::Colour getComboBoxBackgroundColour() const = 0;
    virtual juce::Colour getSearchBarColour() const = 0;
    virtual juce::Colour getSearchBarTextColour() const = 0;
    virtual juce::Colour getSearchBarHighlightColour() const = 0;
    virtual juce::Colour getSearchBarButtonColour() const = 0;
    virtual juce::Colour getFilterFontColourOn() const = 0;
    virtual juce::Colour getFilterFontColourOff() const = 0;
    virtual juce::Colour getMainTypeFilterFontColourOn() const = 0;
    virtual juce::Colour getMainTypeFilterFontColourOff() const = 0;
    virtual juce::Colour getPopupMenuBackgroundColour() const = 0;
    virtual juce::Colour getPopupMenuItemHeaderColour() const = 0;
    virtual juce::Colour getPopupMenuItemFontColourOn() const = 0;
    virtual juce::Colour getPopupMenuItemFontColourOff() const = 0;
    virtual juce::Colour getPopupMenuItemActiveFontColour() const = 0;
    virtual juce::Colour getPopupMenuItemHighlightedBackground() const = 0;
    virtual juce::Colour getPopupMenuLineSeparatorColour() const = 0;
    virtual juce::Colour getPopupMenuHeaderLineSeparatorColour() const = 0;
    virtual ColourPair getFilterPopupMenuBackgroundColours() const = 0;
    virtual juce::Colour getCallOutBoxFontColourOn() const = 0;
    virtual juce::Colour getCallOutBoxFontColourOff() const = 0;
    virtual juce::Colour getSoundItemBackgroundColour() const = 0;
    virtual juce::Colour getSoundItemHighlightedBackgroundColour() const = 0;
    // Easy to confuse with getSoundItemDefaultOnFontColour() below: these are separate colours
    // with the same signature, so calling the wrong one compiles without a warning. The same holds
    // for the two Off versions.
    virtual juce::Colour getSoundItemFontColourOn() const = 0;
    virtual juce::Colour getSoundItemFontColourOff() const = 0;
    virtual juce::Colour getSoundItemDefaultFontColour() const = 0;
    virtual juce::Colour getSoundItemDefaultOnFontColour() const = 0;
    virtual juce::Colour getSoundItemDefaultOffFontColour() const = 0;
    virtual juce::Colour getSoundItemDisabledFontColour() const = 0;
    virtual juce::Colour getSoundItemActionIconColour() const = 0;
    virtual juce::Colour getPopularityIconBackgroundColour() const = 0;
    virtual juce::Colour getPopularityIconColour() const = 0;
    virtual juce::Colour getPopularityIconActiveColour() const = 0;
    virtual juce::Colour getDownloadPopupFontColour() const = 0;
    virtual juce::Colour getDownloadPanelCounterColour() const = 0;
    virtual juce::Colour getFilterPanelFontColourOn() const = 0;
    virtual juce::Colour getFilterPanelFontColourOff() const = 0;
    virtual juce::Colour getFilterPanelItemBackgroundColour() const = 0;
    virtual juce::Colour getFilterPanelItemHighlightedBackgroundColour() const = 0;
    virtual juce::Colour getTagsSearchBarCloseButtonColour() const = 0;
    virtual juce::Colour getActiveTagsBarBackgroundColour() const = 0;
    virtual juce::Colour getActiveTagsBarItemBackgroundColour() const = 0;
    virtual juce::Colour getActiveTagsBarItemHighlightedBackgroundColour() const = 0;
    virtual juce::Colour getActiveTagsBarItemFontColourOn() const = 0;
    virtual juce::Colour getActiveTagsBarItemFontColourOff() const = 0;
    virtual juce::Colour getActiveTagsBarClearAllBackground() const = 0;
    virtual juce::Colour getActiveTagsBarClearAllTextColour() const = 0;
    virtual juce::Colour getShadowColour() const = 0;
    // The interface has no fallback between the general scrollbar colours and the AddTags and
    // FilterSection ones. Each is a separate pure virtual function, so a theme that wants them to
    // match has to return the same value from each.
    virtual juce::Colour getScrollbarThumbColour() const = 0;
    virtual juce::Colour getScrollbarTrackColour() const = 0;
    virtual juce::Colour getFilterSectionScrollbarThumbColour() const = 0;
    virtual juce::Colour getFilterSectionScrollbarTrackColour() const = 0;
    virtual juce::Colour getListBoxItemBackground() const = 0;
    virtual juce::Colour getListBoxItemHighlightedBackground() const = 0;
    virtual juce::Colour getProjectViewportBackgroundColour() const = 0;
    virtual juce::Colour getProjectViewportLineSeparatorColour() const = 0;
    virtual juce::Colour getLocalProjectTitleFontColour() const = 0;
    virtual juce::Colour getLocalProjectFontColour() const = 0;
    virtual juce::Colour getLocalProjectValueFontColour() const = 0;
    virtual juce::Colour getLocalProjectButtonBackgroundColour() const = 0;
    virtual juce::Colour getLocalProjectButtonFontColourOn() const = 0;
    virtual juce::Colour getLocalProjectButtonFontColourOff() const = 0;
    virtual juce::Colour getProjectsListViewStatusColour() const = 0;
    virtual juce::Colour getCloudProjectViewHeaderTitleFontColour() const = 0;
    virtual juce::Colour getCloudProjectViewHeaderDescriptionFontColour() const = 0;
    virtual juce::Colour getCloudProjectViewHeaderFontColour() const = 0;
    virtual juce::Colour getCloudProjectViewHeaderOptionsBackgroundColour() const = 0;
    virtual juce::Colour getCloudProjectViewHeaderOptionsHighlightedBackgroundColour() const = 0;
    virtual juce::Colour getCloudProjectViewHeaderOptionsFontColour() const = 0;
    virtual juce::Colour getCloudProjectViewHeaderOptionsIconFontColour() const = 0;
    virtual juce::Colour getCloudProjectViewHeaderComboBoxBackgroundColour() const = 0;
    virtual juce::Colour getCloudProjectViewHeaderComboBoxFontColour() const = 0;
    virtual juce::Colour getCloudProjectViewHeaderInfoFontColour() const = 0;
    virtual juce::Colour getCloudProjectViewHeaderInfoBarBackgroundColour() const = 0;
    virtual juce::Colour getCloudProjectRevisionListItemBackgroundColour() const = 0;
    virtual juce::Colour getCloudProjectRevisionListItemHighlightedBackgroundColour() const = 0;
    virtual juce::Colour getCloudProjectRevisionListItemViewportBackgroundColour() const = 0;
    virtual juce::Colour getCloudProjectRevisionListItemFontColour() const = 0;
    virtual juce::Colour getCloudProjectRevisionListItemExpandedFontColour() const = 0;
    virtual juce::Colour getCloudProjectRevisionListItemDescriptionFontColour() const = 0;
    virtual juce::Colour getCloudProjectRevisionListItemProjectSizeBackgroundColour() const = 0;
    virtual juce::Colour getCloudProjectRevisionListItemProjectSizeFontColour() const = 0;
    virtual juce::Colour getCloudProjectRevisionListItemViewportButtonOnColour() const = 0;
    virtual juce::Colour getCloudProjectRevisionListItemViewportButtonOffColour() const = 0;
    virtual juce::Colour getCloudProjectRevisionListItemRevisionIndexBackgroundColour() const = 0;
    virtual juce::Colour getCloudProjectRevisionListItemPushPullBackgroundColour() const = 0;
    virtual juce::Colour getCloudProjectRevisionListItemPushPullOutlineColour() const = 0;
    virtual juce::Colour getCloudProjectRevisionListItemPushPullFontColourOn() const = 0;
    virtual juce::Colour getCloudProjectRevisionListItemPushPullFontColourOff() const = 0;
    virtual juce::Colour getCloudProjectRevisionListItemPlayerButtonColourOn() const = 0;
    virtual juce::Colour getCloudProjectRevisionListItemPlayerButtonColourOff() const = 0;
    virtual juce::Colour getDefaultGridViewBackgroundColour() const = 0;
    virtual juce::Colour getChartPieFreeSectorColour() const = 0;
    virtual juce::Colour getNavigationFontIconColourOn() const = 0;
    virtual juce::Colour getNavigationFontIconColourOff() const = 0;
    virtual juce::Colour getEmptyScreenIconTextColour() const = 0;
    virtual juce::Colour getEmptyScreenFilterFontColour() const = 0;
    virtual juce::Colour getEmptyScreenButtonColourOn() const = 0;
    virtual juce::Colour getEmptyScreenButtonColourOff() const = 0;
    virtual ColourPair getDetailPageHeaderBackgroundGradient() const = 0;
    virtual juce::Colour getLoadingAnimatingColour() const = 0;
    virtual juce::Colour getLoadingAnimatingLogoColour() const = 0;
    virtual ColourPair getPluginsLandingPageGradientColours() const = 0;
    virtual juce::Colour getPluginsLandingPageBackgroundColour() const = 0;
    virtual juce::Colour getPluginsLandingPageSectionColour() const = 0;
    virtual juce::Colour getPluginsLandingPageTMBackgroundColour() const = 0;
    virtual juce::Colour getPluginsLandingPageTMTextColour() const = 0;
    virtual juce::Colour getPluginsLandingPageTextColour() const = 0;
    virtual juce::Colour getPluginsLandingPageDescriptionColour() const = 0;
    virtual juce::Colour getPluginsLandingPageButtonActiveColour() const = 0;
    virtual juce::Colour getPluginsLandingPageButtonDefaultColour() const = 0;
    virtual juce::Colour getPluginsLandingPageButtonSecondaryColour() const = 0;
    virtual ColourPair getPluginsLandingPageBlockColours() const = 0;
    virtual juce::Colour getPluginsLandingPageArrowColour() const = 0;
    virtual ColourPair getPluginsLandingPageArrowBackgroundColours() const = 0;
    virtual juce::Colour getPluginsLandingPageLinkButtonColourOn() const = 0;
    virtual juce::Colour getPluginsLandingPageLinkButtonColourOff() const = 0;

private:
    // Being const, it cannot change after construction, so one object cannot turn from DefaultDay
    // into Night and its kind cannot drift from the colours its class returns.
    const Theme m_kind;

    // Deletes the copy constructor and copy assignment, and no move operations are generated
    // either. A theme is therefore passed on by moving its unique_ptr or by reference; a reference
    // kept by a view dangles once the owner replaces the theme.
    JUCE_DECLARE_NON_COPYABLE (VTAppColourTheme)
};

/** A new app theme: Night for 1, DefaultDay for every other value. */
std::unique_ptr<VTAppColourTheme> createAppColourTheme (int theme);

/** The colours of the main window's side menu in one theme. Immutable. */
class VTSideBarColourTheme
{
public:
    // A separate numbering from VTAppColourTheme::Theme. Both enums can have a Night because each
    // is nested in its own class. The values are the integers that createSideBarColourTheme
    // accepts, so a new entry needs a new number and a matching case in that factory.
    enum Theme
    {
        // Doubles as the fallback: 5 or -1 gives this theme, with getKind() reporting 0.
        DefaultOrange = 0,
        Silver = 1,
        Dark = 2,
        Night = 3,
        White = 4
    };

    explicit VTSideBarColourTheme (Theme kind) : m_kind (kind) { }
    // Virtual for the same reason as in the app theme: the unique_ptr from
    // createSideBarColourTheme deletes through this base type.
    virtual ~VTSideBarColourTheme() = default;

    Theme getKind() const { return m_kind; }

    // The same contract as the app palette's getters: pure virtual, const and returned by value.
    // Here each one gives a single colour, with no ColourPair.
    virtual juce::Colour getBackgroundColour() const = 0;
    virtual juce::Colour getIconAndFontColourOn() const = 0;
    virtual juce::Colour getIconAndFontColourOff() const = 0;
    // A second On and Off set beside getIconAndFontColourOn() and getIconAndFontColourOff(), this
    // one with its own background getter. Take all three from this set, so that the text is drawn
    // on the background chosen for it.
    virtual juce::Colour getMainMenuIconAndFontColourOn() const = 0;
    virtual juce::Colour getMainMenuIconAndFontColourOff() const = 0;
    virtual juce::Colour getMainMenuIconAndFontBackground() const = 0;
    virtual juce::Colour getLineSeparatorColour() const = 0;
    virtual juce::Colour getCreateButtonColour() const = 0;
    virtual juce::Colour getNotificationIconBackgroundColour() const = 0;

private:
    const Theme m_kind;

    JUCE_DECLARE_NON_COPYABLE (VTSideBarColourTheme)
};

/** A new side-bar theme: 1 Silver, 2 Dark, 3 Night, 4 White; any other value DefaultOrange (kind 0). */
std::unique_ptr<VTSideBarColourTheme> createSideBarColourTheme (int theme);
} // namespace UIModel
