#pragma once

// The widget gallery's pages: each page builds one component that shows a widget family in the current
// colour theme. A file adds its pages with a static GalleryPageRegistration.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace gallery
{
struct Page
{
    juce::String name;
    std::function<std::unique_ptr<juce::Component>()> build;
};

/** Keeps X errors from ending the gallery, as the framework does for applications (a window property asked
    for on a display without a window manager is refused). */
void keepDisplayErrorsQuiet();

/** Called after every page is gone, before the program ends (pages' shared look-and-feels go here). */
void atExit (std::function<void()> cleanup);
void runExitCleanups();

/** Every registered page, in registration order within a file (files in link order). */
std::vector<Page>& pages();

struct PageRegistration
{
    PageRegistration (const juce::String& name, std::function<std::unique_ptr<juce::Component>()> build)
    {
        pages().push_back ({ name, std::move (build) });
    }
};

/** A page: a background in the theme's grid-view colour with captioned cells laid out in rows. */
class Sheet : public juce::Component
{
public:
    explicit Sheet (int width);

    /** Adds a cell of the given size with a caption above it; a new row starts when the row is full. */
    template <typename ComponentType>
    ComponentType& add (std::unique_ptr<ComponentType> component, const juce::String& caption, int width, int height)
    {
        auto& added = *component;
        place (std::move (component), caption, width, height);
        return added;
    }

    /** Starts a new row with a heading. */
    void heading (const juce::String& text);

    void paint (juce::Graphics& g) override;

private:
    void place (std::unique_ptr<juce::Component> component, const juce::String& caption, int width, int height);

    struct Caption
    {
        juce::String text;
        juce::Rectangle<int> area;
        bool isHeading;
    };

    std::vector<std::unique_ptr<juce::Component>> m_children;
    std::vector<Caption> m_captions;
    int m_x = 16, m_y = 16, m_rowHeight = 0;
};

/** Paints the callback into a component of its own size (for look-and-feel operations without a widget). */
class Painter : public juce::Component
{
public:
    explicit Painter (std::function<void (juce::Graphics&, juce::Component&)> paint) : m_paint (std::move (paint)) {}
    void paint (juce::Graphics& g) override { m_paint (g, *this); }

private:
    std::function<void (juce::Graphics&, juce::Component&)> m_paint;
};
} // namespace gallery
