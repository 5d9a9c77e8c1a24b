#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The constants shared by the login window, the side menu, the sound library item and the tabbed panel: layout
// values, colours and the settings keys under which these views keep their state. Every write under one of the
// keys is followed at once by a save of the settings file.

/** A notification row lays out its icon, labels and buttons inside its bounds reduced by these margins. */
inline const juce::BorderSize<int> ITEM_INNER_MARGINS { 10, 15, 10, 15 };
/** Component names by which a notification row's look-and-feel tells its three labels apart. */
inline const juce::String TITLE_LABEL_NAME { "title" };
inline const juce::String DATETIME_LABEL_NAME { "dateTime" };
inline const juce::String CONTENT_LABEL_NAME { "content" };

/** Texts of the login form's labels and footer caption. */
inline const juce::Colour COLOUR_CAPTIONS { 0xFFFFFFFF };
/** The login form's footer band (painted at alpha 0xCC whatever the stored alpha). */
inline const juce::Colour COLOUR_FOOTER_BG { 0xFF000000 };

/** The side menu's favourites list: one-line JSON {"items":[{"id":…,"type":…,"title":…}, …]}; absent or not
    JSON leaves the list empty. */
inline const juce::String SIDE_MENU_KEY { "SideMenuList" };

/** The sound library item's category-button order: an XML element <Order><Category>name</Category>…</Order>
    on one line, written after the user dragged the buttons into a new order. */
inline const juce::String CATEGORY_ORDER_KEY { "SoundLibraryCategoryOrder" };
inline const juce::String ORDER_TAG { "Order" };
inline const juce::String CATEGORY_TAG { "Category" };
/** The known categories (also the buttons' names) in their default order. */
inline const std::array<juce::String, 6> DEFAULT_BUTTONS_BAR_ORDER { "Home", "Factory", "Saved", "Sources", "Shared", "Liked" };

/** Whether a landing page shows (int; absent reads -1; -1 and 1 show it, the panel writes 0 when it is closed).
    Also the key of the page among the tabbed panel's landing pages. */
inline const juce::String LANDING_PAGE_SOUND_LIBRARY_TAG { "LandingPageVisibleSoundLibrary" };
inline const juce::String LANDING_PAGE_PLUGINS_TAG { "LandingPageVisiblePlugins" };
/** The player bar's volume (double, 0 to 100; absent or no settings file: 15), written at every change. */
inline const juce::String LAST_PLAYER_VOLUME_LEVEL_TAG { "LastPlayerVolumeLevel" };

/** The side-menu item and its tab last shown (ints, default 0), written when an item reports a tab change. */
inline const juce::String LAST_VIEWED_PARENT_TAB { "LastViewedParentTab" };
inline const juce::String LAST_VIEWED_ACTIVE_TAB { "LastViewedActiveTab" };

/** The main window's saved bounds and full-screen state (juce::ResizableWindow's state string). */
inline const juce::String WINDOW_STATE_PROPERTY { "WindowState" };
