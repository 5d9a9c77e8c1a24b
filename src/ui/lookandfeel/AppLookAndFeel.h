#pragma once

#include "ui/lookandfeel/OneLineLabels.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The application's default drawing style for the stock widgets: buttons, toggle buttons and tick boxes,
    alerts, progress bars, text editors, popup menus, combo boxes, layout bars, table headers and call-out
    boxes. Fixed colours come from VTAppColours; menu items, plain progress bars and separators read the
    current app theme at each paint. Labels are drawn as OneLineLabels says. */
class AppLookAndFeel : public OneLineLabels::With<juce::LookAndFeel_V3>
{
public:
    AppLookAndFeel();
    ~AppLookAndFeel() override;

    bool areScrollbarButtonsVisible() override { return false; }
    int getDefaultScrollbarWidth() override { return 5; }

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isMouseOverButton,
                               bool isButtonDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOverButton, bool isButtonDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled,
                      bool isMouseOverButton, bool isButtonDown) override;

    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                          const juce::String& button2, const juce::String& button3,
                                          juce::MessageBoxIconType iconType, int numButtons,
                                          juce::Component* associatedComponent) override;

    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                                    int& idealHeight) override;
    int getMenuWindowFlags() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override { return font(); }

    void drawStretchableLayoutResizerBar (juce::Graphics&, int w, int h, bool isVerticalBar, bool isMouseOver,
                                          bool isMouseDragging) override;
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName, int columnId,
                                int width, int height, bool isMouseOver, bool isMouseDown, int columnFlags) override;

    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image& cachedImage) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override { return 20; }

    /** The framework's typeface for a font named by family, once the system's font list is made (see
        SystemFontList). */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** Finds the parent of an alert made without one: the application's main window, when there is one.
        Set by the application's views; null gives alerts without a parent. */
    static std::function<juce::Component*()> findAlertParent;

    /** Called (posted) when an alert is shown inside the main window: the window comes to the front. */
    static std::function<void()> showAlertParent;

private:
    /** The text font of combo boxes, menus and alerts, made when first drawn: the look-and-feel is made before
        the system's font list, which any typeface waits for. */
    static juce::Font font();
};
