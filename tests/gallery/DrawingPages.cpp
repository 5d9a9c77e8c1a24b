// Pages of the drawing foundation: fonts and labels, glyph-and-text buttons, the other buttons, text
// editors, look-and-feels and the spinner.
#include "GalleryPages.h"

#include "app/VTAppColours.h"
#include "app/VTUIModel.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/collections/VTTagsTextEditor.h"
#include "ui/lookandfeel/VTCallOutBoxLookAndFeels.h"
#include "ui/lookandfeel/VTComboBoxWithAutocompletionLookAndFeel.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/lookandfeel/VTModalWindowLookAndFeel.h"
#include "ui/lookandfeel/VTSliderLookAndFeel.h"
#include "ui/lookandfeel/VTSoundLibLookAndFeel.h"
#include "ui/widgets/RobotoLabels.h"
#include "ui/widgets/VTIconWithTextButton.h"
#include "ui/widgets/VTModalWindowsLinkButton.h"
#include "ui/widgets/VTModalWindowsTextButton.h"
#include "ui/widgets/VTModalWindowsTextEditor.h"
#include "ui/widgets/VTRoundedButton.h"

namespace
{
using gallery::Painter;
using gallery::Sheet;
using Layout = VTIconWithTextLookAndFeel::TEXT_POSITION;

// Looks the theme up on each call and keeps nothing. The pointer is dereferenced unchecked, so the
// UI model must already have a theme when a page is built.
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

/** Shows a button hovered or pressed (once it is on its page: joining a parent resets the state). */
void showState (juce::Button& button, const juce::String& state)
{
    // The prefix test lets the caption "on (hover)" double as a state, while "off" does not match.
    // Other texts, such as "at rest", "toggled", "disabled" or an empty one, leave the button as
    // it is, so callers can pass every caption through.
    if (state.startsWith ("on") || state == "hovered")
        button.setState (juce::Button::buttonOver);
    else if (state == "pressed")
        button.setState (juce::Button::buttonDown);
}

// Lets a page name a glyph by its code point. The cast checks nothing, so a number the icon font
// lacks is not caught here.
VTIcomoonIcons::ICON icon (int codePoint)
{
    return (VTIcomoonIcons::ICON) codePoint;
}

// Gives a button its off and on text colours from the theme, and the same two colours at a quarter
// of full opacity as backgrounds. It overwrites all four colours, so a page that wants a different
// one must set it after this call.
template <typename ButtonType>
void themeColours (ButtonType& button)
{
    button.setColour (juce::TextButton::textColourOffId, theme().getDefaultFontIconColourOff());
    button.setColour (juce::TextButton::textColourOnId, theme().getDefaultFontIconColourOn());
    button.setColour (juce::TextButton::buttonColourId, theme().getDefaultFontIconColourOff().withAlpha (0.25f));
    button.setColour (juce::TextButton::buttonOnColourId, theme().getDefaultFontIconColourOn().withAlpha (0.25f));
}

/** Look-and-feels that gallery cells draw with; they outlive every page. */
struct SharedLooks
{
    VTDarkCallOutBoxLookAndFeel darkCallOut;
    VTSoftCallOutBoxLookAndFeel softCallOut;
    VTSoundLibLookAndFeel soundLib;
    VTSoundLibHeaderBarLookAndFeel headerBar;
    VTSoftPopupMenuLookAndFeel softMenu;
    VTSliderLookAndFeel slider;
    VTComboBoxWithAutocompletionLookAndFeel autocompletion;
    VTWhiteModalScrollbarLookAndFeel whiteScrollbar;
    VTModalWindowLookAndFeel modalWindow;
};

// Creates the shared looks on first use and leaves their deletion to gallery::atExit(), so their
// end is tied to the gallery's own shutdown and not to the destruction of C++ statics. Components
// and painters keep plain pointers to these objects, so the pages must be gone before that
// callback runs.
SharedLooks& looks()
{
    static SharedLooks* shared = nullptr;
    if (shared == nullptr)
    {
        shared = new SharedLooks();
        // The lambda needs no capture because shared is static. std::exchange clears the pointer
        // as it deletes, so no dangling address is left; a later call to looks() would build a new
        // set and register its deletion again.
        gallery::atExit ([] { delete std::exchange (shared, nullptr); });
    }
    return *shared;
}

//==============================================================================
std::unique_ptr<juce::Component> fontsPage()
{
    auto sheet = std::make_unique<Sheet> (900);
    // Runs parallel to VTFonts::Names: entry i labels the font with enum value i. The 19 names
    // must keep the enum's order, and a font added there needs its name here too, or the loop up
    // to numNames reads past the end of this array.
    const char* names[] = { "RobotoBold", "RobotoRegular", "RobotoMedium", "RobotoItalic", "RobotoBlack", "CenturyGothic",
                            "SFProTextBold", "SFProTextHeavy", "SFProTextLight", "SFProTextLightItalic", "SFProTextMedium",
                            "SFProTextMediumItalic", "SFProTextRegular", "SFProTextSemibold", "SofiaProRegularItalic",
                            "SofiaProMedium", "SofiaProSemiBold", "AnitaSemiSquare", "EightOne" };
    sheet->heading ("The font table");
    for (int i = 0; i < VTFonts::numNames; ++i)
    {
        const auto font = VTFonts::getInstance()->getFont ((VTFonts::Names) i);
        auto label = std::make_unique<juce::Label> (names[i], juce::String (names[i]) + "  Velkora Harbex 0123");
        label->setFont (font.withHeight (18.0f));
        label->setColour (juce::Label::textColourId, theme().getMainTitleFontColour());
        // The caption shows the name and style the typeface itself reports, beside the expected
        // name in the label. A font that was replaced by another, or a name out of step with the
        // enum, can be seen by comparing the two.
        sheet->add (std::move (label), font.getTypefaceName() + " " + font.getTypefaceStyle(), 420, 26);
    }
    auto arial = std::make_unique<juce::Label> ("arial", "Menu item in Liberation Sans");
    arial->setFont (VTFonts::getInstance()->getLiberationSans().withHeight (14.0f));
    arial->setColour (juce::Label::textColourId, theme().getMainTitleFontColour());
    sheet->add (std::move (arial), "\"Arial\" stand-in", 420, 26);

    sheet->heading ("Labels");
    auto bold = std::make_unique<RobotoBoldLabel> ("bold", "Sound library");
    // Starts from the label's own font and changes only the height, so the typeface on show is the
    // one the label class chose.
    bold->setFont (bold->getFont().withHeight (22.0f));
    bold->setColour (juce::Label::textColourId, theme().getMainTitleFontColour());
    sheet->add (std::move (bold), "RobotoBoldLabel", 300, 30);
    auto regular = std::make_unique<RobotoRegularLabel> ("regular", "Tags of the pack");
    regular->setColour (juce::Label::textColourId, theme().getMainTitleFontColour());
    sheet->add (std::move (regular), "RobotoRegularLabel", 300, 30);
    return sheet;
}

//==============================================================================
std::unique_ptr<juce::Component> iconButtonsPage()
{
    auto sheet = std::make_unique<Sheet> (1000);
    const std::pair<Layout, const char*> layouts[] = {
        { Layout::TEXT_LEFT, "TEXT_LEFT" },     { Layout::TEXT_RIGHT, "TEXT_RIGHT" }, { Layout::TEXT_BELOW, "TEXT_BELOW" },
        { Layout::TEXT_AFTER_ICON, "TEXT_AFTER_ICON" }, { Layout::TEXT_ONLY, "TEXT_ONLY" }, { Layout::ICON_ONLY, "ICON_ONLY" },
    };
    // Six layouts by six states make 36 cells, with a heading for each layout. The state text is
    // both the caption and the switch that decides how the button is set up.
    for (const auto& [layout, name] : layouts)
    {
        sheet->heading (name);
        for (const auto* state : { "off", "on (hover)", "pressed", "toggled", "disabled", "background" })
        {
            auto button = std::make_unique<VTIconWithTextToggleButton> (name, icon (0xE9CD), 20.0f, "Loops", layout);
            themeColours (*button);
            // This refers to the look-and-feel the button hands out, so the settings below go to
            // this one button. They are the same for all layouts, which keeps the rows comparable.
            auto& lookAndFeel = button->getIconWithTextLookAndFeel();
            lookAndFeel.m_textX = 32;
            lookAndFeel.m_trailingIcon = icon (0xE98A);
            lookAndFeel.m_trailingIconHeight = 16.0f;
            lookAndFeel.m_trailingIconGap = 5;
            const juce::String s (state);
            // Toggled, disabled and background are lasting settings and can be made before the
            // button joins the sheet. Hover and press cannot, so showState() applies them after
            // add().
            if (s == "toggled")
                button->setToggleState (true, juce::dontSendNotification);
            else if (s == "disabled")
                button->setEnabled (false);
            else if (s == "background")
            {
                lookAndFeel.m_drawBackground = true;
                lookAndFeel.m_cornerSize = 8.0f;
                lookAndFeel.m_margin = 8;
            }
            // After the move, button is empty, so the code goes on with the reference add()
            // returns. Text below the icon needs a taller cell, 56 instead of 30.
            auto& added = sheet->add (std::move (button), state, 140, layout == Layout::TEXT_BELOW ? 56 : 30);
            showState (added, s);
        }
    }

    sheet->heading ("Round icon buttons and outlines");
    auto round = std::make_unique<VTIconWithTextButton> ("round", icon (0xEA0D), 12.0f, juce::String(), Layout::ICON_ONLY);
    themeColours (*round);
    // Must follow themeColours(), which would otherwise put the quarter-opacity colour back. The
    // square 24 x 24 cell makes the ellipse a circle.
    round->setColour (juce::TextButton::buttonColourId, theme().getSearchBarButtonColour());
    round->getIconWithTextLookAndFeel().m_drawBackground = true;
    round->getIconWithTextLookAndFeel().m_backgroundIsEllipse = true;
    sheet->add (std::move (round), "ellipse", 24, 24);
    auto outline = std::make_unique<VTIconWithTextButton> ("outline", icon (0xE995), 16.0f, "Audio", Layout::TEXT_RIGHT);
    themeColours (*outline);
    outline->getIconWithTextLookAndFeel().m_drawBackground = true;
    outline->getIconWithTextLookAndFeel().m_backgroundIsOutline = true;
    outline->getIconWithTextLookAndFeel().m_backgroundFollowsState = true;
    outline->getIconWithTextLookAndFeel().m_cornerSize = 10.0f;
    outline->getIconWithTextLookAndFeel().m_margin = 10;
    sheet->add (std::move (outline), "rounded outline", 120, 30);
    return sheet;
}

//==============================================================================
std::unique_ptr<juce::Component> buttonsPage()
{
    auto sheet = std::make_unique<Sheet> (900);
    sheet->heading ("Dialog text buttons");
    for (const auto* state : { "at rest", "hovered", "pressed", "disabled" })
    {
        auto button = std::make_unique<VTModalWindowsTextButton> ("ok", "Sign in");
        if (juce::String (state) == "disabled")
            button->setEnabled (false);
        // add() runs first and returns the button in its place on the sheet, so the state is set
        // after the button has joined its parent. "at rest" and "disabled" pass through
        // showState() without effect.
        showState (sheet->add (std::move (button), state, 150, 44), state);
    }

    sheet->heading ("Link buttons");
    auto link = std::make_unique<VTModalWindowsLinkButton> ("more", "See more", false);
    link->getLinkLookAndFeel().m_font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (16.5f);
    link->getLinkLookAndFeel().m_useGraphicsFont = false;
    link->setColour (juce::TextButton::textColourOffId, theme().getMainTitleFontColour());
    link->setColour (juce::TextButton::textColourOnId, theme().getMainTitleFontColour());
    auto hovered = std::make_unique<VTModalWindowsLinkButton> ("more", "See more", false);
    // Copies the font from link, so this has to come before link is moved into the sheet below;
    // after the move the pointer is null.
    hovered->getLinkLookAndFeel().m_font = link->getLinkLookAndFeel().m_font;
    hovered->getLinkLookAndFeel().m_useGraphicsFont = false;
    hovered->setColour (juce::TextButton::textColourOffId, theme().getMainTitleFontColour());
    // The on colour is what sets this button apart: the one at rest has the same colour for off
    // and on, so a hover would not show in its text colour.
    hovered->setColour (juce::TextButton::textColourOnId, VTAppColours::DefaultHighlightColour);
    sheet->add (std::move (link), "at rest", 150, 30);
    showState (sheet->add (std::move (hovered), "hovered", 150, 30), "hovered");

    sheet->heading ("Rounded, circle-icon and switch buttons");
    auto rounded = std::make_unique<VTRoundedButton> ("location", "Change location");
    rounded->setColour (juce::TextButton::buttonColourId, theme().getDefaultGridViewBackgroundColour());
    rounded->setColour (juce::TextButton::textColourOffId, theme().getMainTitleFontColour());
    sheet->add (std::move (rounded), "rounded, outline", 170, 34);
    auto shadowed = std::make_unique<VTRoundedButton> ("location", "Change location");
    // The same button as the one before, but with the shadow in place of the outline, so the two
    // cells differ only in how the edge is drawn.
    shadowed->setShadowVisible (true);
    shadowed->setOutlineVisible (false);
    shadowed->setColour (juce::TextButton::buttonColourId, theme().getDefaultGridViewBackgroundColour());
    shadowed->setColour (juce::TextButton::textColourOffId, theme().getMainTitleFontColour());
    sheet->add (std::move (shadowed), "rounded, shadow", 170, 34);
    for (const auto hover : { false, true })
    {
        auto circle = std::make_unique<VTCircleIconButton> ("back", icon (0xE98C), false);
        circle->setColour (juce::TextButton::buttonColourId, theme().getDefaultGridViewBackgroundColour());
        circle->setColour (juce::TextButton::textColourOffId, theme().getMainTitleFontColour());
        // The empty string for the button at rest matches no state, so one line serves both cells.
        showState (sheet->add (std::move (circle), hover ? "circle, hovered" : "circle", 28, 28), hover ? "hovered" : "");
    }
    for (const auto on : { false, true })
    {
        auto toggle = std::make_unique<VTSwitchButton> ("switch");
        toggle->setColour (juce::TextButton::buttonColourId, theme().getSwitchButtonThumbOffColour());
        toggle->setColour (juce::TextButton::buttonOnColourId, theme().getSwitchButtonThumbOnColour());
        toggle->setColour (juce::TextButton::textColourOffId, theme().getSwitchButtonTextOffColour());
        toggle->setColour (juce::TextButton::textColourOnId, theme().getSwitchButtonTextOnColour());
        toggle->setButtonText ("Sync on start");
        // Sets the switch without telling listeners. The four colours above are set for both
        // cells, so that off and on each find their own thumb and text colour.
        toggle->setToggleState (on, juce::dontSendNotification);
        sheet->add (std::move (toggle), on ? "switch on" : "switch off", 160, 21);
    }
    return sheet;
}

//==============================================================================
std::unique_ptr<juce::Component> editorsPage()
{
    auto sheet = std::make_unique<Sheet> (900);
    sheet->heading ("Dark dialog editors");
    sheet->add (std::make_unique<VTModalWindowsTextEditor> ("email", "E-mail"), "placeholder", 260, 44);
    auto filled = std::make_unique<VTModalWindowsTextEditor> ("email", "E-mail");
    // The false keeps the editor from sending a change message for text that the page itself puts
    // in.
    filled->setText ("demo@velkora.example", false);
    sheet->add (std::move (filled), "with text", 260, 44);
    auto password = std::make_unique<VTModalWindowsTextEditor> ("password", "Password", (juce::juce_wchar) 0x2022);
    password->setText ("harbex-demo", false);
    sheet->add (std::move (password), "password", 260, 44);
    auto multi = std::make_unique<VTModalWindowsTextEditor> ("description", "Describe your pack");
    multi->setMultiLine (true);
    multi->setCornerRadius (7.0f);
    sheet->add (std::move (multi), "multi-line, corner 7", 260, 90);
    auto disabled = std::make_unique<VTModalWindowsTextEditor> ("disabled", "Not now");
    disabled->setEnabled (false);
    sheet->add (std::move (disabled), "disabled", 260, 44);

    sheet->heading ("White dialog editor and tags field");
    auto white = std::make_unique<VTWhiteModalWindowsTextEditor> ("tags", "Add your tags");
    sheet->add (std::move (white), "white, placeholder", 260, 40);
    auto whiteFilled = std::make_unique<VTWhiteModalWindowsTextEditor> ("tags", "Add your tags");
    whiteFilled->setText ("drums, bass, lo-fi", false);
    sheet->add (std::move (whiteFilled), "white, with text", 260, 40);
    // The tags fields keep their autocompletion list as a window of its own, which the test display may refuse
    // a window-type property for.
    gallery::keepDisplayErrorsQuiet();
    // The handler has to be in place before the first tags field is made. It replaces Xlib's
    // default, which ends the program on an error, holds for the whole process and is not put
    // back, so X errors on pages built later are ignored too.
    auto tags = std::make_unique<VTTagsTextEditor> ("tags", "Add some tags ...");
    sheet->add (std::move (tags), "tags field", 260, 40);
    auto square = std::make_unique<VTTagsTextEditor> ("tags", "Add to a folder");
    square->setSquareRightCorners (true);
    sheet->add (std::move (square), "tags field, square right", 260, 40);
    return sheet;
}

//==============================================================================
std::unique_ptr<juce::Component> lookAndFeelsPage()
{
    auto& shared = looks();
    // Changes the shared object, so the colour stays for whatever draws with softMenu afterwards.
    // It is set before the menu cells below are made.
    shared.softMenu.m_textColourOn = theme().getCallOutBoxFontColourOn();
    auto sheet = std::make_unique<Sheet> (1000);

    sheet->heading ("Call-out boxes");
    for (auto* lookAndFeel : std::initializer_list<juce::LookAndFeel*> { &shared.darkCallOut, &shared.softCallOut })
    {
        // The painter runs when the cell is painted, long after this function has returned. It
        // therefore captures the look-and-feel pointer by value, and the object behind it must
        // live as long as the page.
        auto cell = std::make_unique<Painter> ([lookAndFeel] (juce::Graphics& g, juce::Component& c) {
            juce::Component content;
            content.setSize (c.getWidth() - 40, c.getHeight() - 50);
            juce::Component parent;
            parent.setSize (1000, 1000);
            // A call-out box needs content and a parent, so both are made for this one paint;
            // declared before the box, they are destroyed after it. For a 220 x 130 cell the
            // content is 180 x 80 and the target sits at 410, 300, inside the 1000 x 1000 parent.
            // The box sizes itself around its content, so setSize() then makes it match the cell.
            juce::CallOutBox box (content, { c.getWidth() / 2 + 300, 300, 10, 10 }, &parent);
            box.setSize (c.getWidth(), c.getHeight());
            juce::Path path;
            // For a 220 x 130 cell the body is 196 x 96 at 12, 22: 12 off each side, then 10 more
            // off the top for the arrow. The arrow's tip is at 110, 2, so it points up from the
            // middle, with corners of 6 and an arrow base of 12.
            path.addBubble (c.getLocalBounds().toFloat().reduced (12.0f).withTrimmedTop (10.0f), c.getLocalBounds().toFloat(),
                            { (float) c.getWidth() / 2.0f, 2.0f }, 6.0f, 12.0f);
            // A new null image for each paint, so the look-and-feel cannot reuse a background
            // drawn for an earlier one.
            juce::Image cache;
            lookAndFeel->drawCallOutBoxBackground (box, g, path, cache);
        });
        sheet->add (std::move (cell), lookAndFeel == &shared.darkCallOut ? "dark" : "soft", 220, 130);
    }

    sheet->heading ("Sound-library style");
    for (const auto ticked : { false, true })
    {
        auto toggle = std::make_unique<juce::ToggleButton> ("tick");
        // setLookAndFeel() does not take ownership, which is why the looks are shared objects that
        // outlive the cells.
        toggle->setLookAndFeel (&shared.soundLib);
        toggle->setToggleState (ticked, juce::dontSendNotification);
        sheet->add (std::move (toggle), ticked ? "tick box, ticked" : "tick box", 40, 20);
    }
    auto combo = std::make_unique<juce::ComboBox> ("sort");
    combo->setLookAndFeel (&shared.soundLib);
    // JUCE keeps the id 0 for "nothing selected", so item ids start at 1.
    combo->addItem ("Name", 1);
    combo->setSelectedId (1);
    sheet->add (std::move (combo), "combo box", 160, 26);
    auto editor = std::make_unique<juce::TextEditor> ("search");
    editor->setLookAndFeel (&shared.soundLib);
    editor->setText ("kick");
    sheet->add (std::move (editor), "text editor", 160, 26);
    for (auto* menuLook : std::initializer_list<juce::LookAndFeel*> { &shared.headerBar, &shared.softMenu })
    {
        auto menu = std::make_unique<Painter> ([menuLook] (juce::Graphics& g, juce::Component& c) {
            menuLook->drawPopupMenuBackground (g, c.getWidth(), c.getHeight());
            // The empty entry stands for the separator. Rows are 26 high and the separator 6, so
            // from y = 8 they start at 8, 34, 60 and 66 and end at 92, inside the 110 high cell.
            const char* items[] = { "Name", "Date added", "", "Popularity" };
            int y = 8;
            for (int i = 0; i < 4; ++i)
            {
                const auto separator = juce::String (items[i]).isEmpty();
                const auto height = separator ? 6 : 26;
                // setOrigin() adds to the current origin, so each row restores the state;
                // otherwise the offsets would pile up from row to row.
                g.saveState();
                g.setOrigin (0, y);
                // One menu shows several item states: "Name" is ticked, "Date added" is
                // highlighted and "Popularity" is inactive. No item has a submenu, shortcut, icon
                // or text colour of its own.
                menuLook->drawPopupMenuItem (g, { 0, 0, c.getWidth(), height }, separator, i != 3, i == 1, i == 0, false,
                                             items[i], {}, nullptr, nullptr);
                g.restoreState();
                y += height;
            }
        });
        sheet->add (std::move (menu), menuLook == &shared.headerBar ? "header-bar menu" : "soft menu", 180, 110);
    }

    sheet->heading ("Slider, autocompletion toggle, scroll bar, dialog title bar");
    auto slider = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider->setLookAndFeel (&shared.slider);
    // The range comes before the value, because a slider limits its value to the range it has at
    // that moment. 60 is a multiple of the step of 5, so it is kept as it is.
    slider->setRange (0.0, 100.0, 5.0);
    slider->setValue (60.0);
    slider->setColour (juce::Slider::backgroundColourId, theme().getSliderTrackBackgroundColour());
    slider->setColour (juce::Slider::trackColourId, theme().getSliderTrackForegroundColour());
    sheet->add (std::move (slider), "slider", 200, 20);
    // Draws the thumb directly, as no pointer hovers over a slider here. In the 40 x 20 cell it
    // starts at 13, 3 and is 14 across, which centres it both ways.
    auto knob = std::make_unique<Painter> ([] (juce::Graphics& g, juce::Component& c) {
        looks().slider.drawRoundThumb (g, (float) c.getWidth() / 2.0f - 7.0f, 3.0f, 14.0f, 0.8f);
    });
    sheet->add (std::move (knob), "knob (on hover)", 40, 20);
    // The name is taken from the look-and-feel's own constant instead of being typed again, so the
    // two cannot drift apart.
    auto triangle = std::make_unique<juce::TextButton> (VTComboBoxWithAutocompletionLookAndFeel::dropDownButtonName);
    triangle->setLookAndFeel (&shared.autocompletion);
    sheet->add (std::move (triangle), "drop-down toggle", 20, 20);
    auto scrollbar = std::make_unique<juce::ScrollBar> (true);
    scrollbar->setLookAndFeel (&shared.whiteScrollbar);
    // Limits first, since the current range is kept within them. The second call takes a start and
    // a size, so the thumb covers 20 to 50 of 100.
    scrollbar->setRangeLimits (0.0, 100.0);
    scrollbar->setCurrentRange (20.0, 30.0);
    scrollbar->setColour (juce::ScrollBar::thumbColourId, theme().getScrollbarThumbColour());
    scrollbar->setColour (juce::ScrollBar::trackColourId, theme().getDefaultGridViewBackgroundColour());
    scrollbar->setColour (juce::ScrollBar::backgroundColourId, theme().getLineSeparatorColour());
    sheet->add (std::move (scrollbar), "white scroll bar", 6, 100);
    // The last argument keeps the window off the desktop, so it can sit on the sheet like any
    // other component. With the native title bar off, the look-and-feel draws the bar, 40 high.
    auto window = std::make_unique<juce::DocumentWindow> ("Edit tags", COLOUR_TEXT_EDITOR_BG, juce::DocumentWindow::allButtons, false);
    window->setUsingNativeTitleBar (false);
    window->setLookAndFeel (&shared.modalWindow);
    window->setTitleBarHeight (40);
    sheet->add (std::move (window), "dialog window", 300, 120);
    return sheet;
}

//==============================================================================
std::unique_ptr<juce::Component> spinnerPage()
{
    auto sheet = std::make_unique<Sheet> (600);
    sheet->heading ("Loading spinners");
    sheet->add (std::make_unique<LoadingAnimating> (22, 22, juce::Image()), "theme colour", 22, 22);
    auto logo = std::make_unique<LoadingAnimating> (25, 25, juce::Image());
    logo->setUseLogoColour (true);
    // This cell is larger than the 25 x 25 passed to the constructor, while the other two spinners
    // get cells of exactly their own size.
    sheet->add (std::move (logo), "logo colour, 30 x 30", 30, 30);
    auto fixed = std::make_unique<LoadingAnimating> (22, 22, juce::Image());
    // The fixed colour takes two calls: one to switch it on and one to say which colour it is.
    fixed->setUseFixedColour (true);
    fixed->setFixedColour (VTAppColours::DefaultHighlightColour);
    sheet->add (std::move (fixed), "fixed colour", 22, 22);
    return sheet;
}

// Constructed in the order written, during static initialisation. Each passes only a page name and
// the function that builds it, so fonts, theme and components are not touched at that point; a new
// page needs its own line here.
const gallery::PageRegistration fonts ("fonts", fontsPage);
const gallery::PageRegistration iconButtons ("icon-buttons", iconButtonsPage);
const gallery::PageRegistration buttons ("buttons", buttonsPage);
const gallery::PageRegistration editors ("editors", editorsPage);
const gallery::PageRegistration lookAndFeels ("look-and-feels", lookAndFeelsPage);
const gallery::PageRegistration spinner ("spinner", spinnerPage);
} // namespace
