// The recycling list box against JUCE's own list box with the same model, in the same run: 100,000 rows of 22
// and of 47 px in a 1,000-px viewport, scrolled from top to bottom by wheel steps and by pages, each step
// timed with the painting of the list into an image (p50, p95, max), and the number of row components; and
// selecting all of 1,000,000 rows with Ctrl-A.
//
//   vt_list_box_bench [wheel steps per run]
//
// One line of JSON per measure goes to standard output; bench/run-list-box runs it under a virtual display.
#include "app/VTUIModel.h"
#include "BenchFigures.h"
#include "ui/collections/VTListBox.h"
#include "ui/lookandfeel/VTFonts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
constexpr int numRows = 100000;
constexpr int allRows = 1000000;
constexpr int listWidth = 600, listHeight = 1000;

using bench::nowMs;
using bench::Figures;
using bench::figuresOf;


/** What both models paint: a row's background, separator and title. */
struct RowPainter
{
    RowPainter() : font (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (15.0f)) { }

    void paint (int row, juce::Graphics& g, int width, int height, bool selected) const
    {
        const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
        g.fillAll (selected ? theme->getSoundItemHighlightedBackgroundColour() : theme->getSoundItemBackgroundColour());
        g.setColour (theme->getDefaultHeaderBarOrItemLineSeparatorColour());
        g.fillRect (0, height - 1, width, 1);
        g.setColour (theme->getSoundItemFontColourOff());
        g.setFont (font);
        g.drawText ("Sound " + juce::String (row), 16, 0, width - 32, height, juce::Justification::centredLeft, true);
    }

    juce::Font font;
};

struct OurModel : VTListBoxModel
{
    int getNumRows() override { return rows; }
    void paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool s) override { painter.paint (row, g, w, h, s); }
    int rows = numRows;
    RowPainter painter;
};

struct ReferenceModel : juce::ListBoxModel
{
    int getNumRows() override { return rows; }
    void paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool s) override { painter.paint (row, g, w, h, s); }
    int rows = numRows;
    RowPainter painter;
};

/** The two lists behind one face. */
struct Subject
{
    virtual ~Subject() = default;
    virtual juce::Component& list() = 0;
    virtual juce::Viewport& viewport() = 0;
    virtual int rowComponents() = 0;
    virtual void setRowHeight (int h) = 0;
    virtual void setRows (int n) = 0;
    virtual int selectedRows() = 0;
    virtual void deselectAll() = 0;
};

struct Ours : Subject
{
    Ours()
    {
        box.setModel (&model);
        box.setMultipleSelectionEnabled (true);
        box.setSize (listWidth, listHeight);
    }
    ~Ours() override { box.setModel (nullptr); }
    juce::Component& list() override { return box; }
    juce::Viewport& viewport() override { return *box.getViewport(); }
    int rowComponents() override { return box.getNumRowComponents(); }
    void setRowHeight (int h) override
    {
        box.setRowHeight (h);
        box.setScrollStep (h);
    }
    void setRows (int n) override
    {
        model.rows = n;
        box.updateContent();
    }
    int selectedRows() override { return box.getNumSelectedRows(); }
    void deselectAll() override { box.deselectAllRows(); }

    OurModel model;
    VTListBox box { "ours" };
};

struct Reference : Subject
{
    Reference()
    {
        box.setModel (&model);
        box.setMultipleSelectionEnabled (true);
        box.setSize (listWidth, listHeight);
    }
    ~Reference() override { box.setModel (nullptr); }
    juce::Component& list() override { return box; }
    juce::Viewport& viewport() override { return *box.getViewport(); }
    int rowComponents() override { return box.getViewport()->getViewedComponent()->getNumChildComponents(); }
    void setRowHeight (int h) override { box.setRowHeight (h); }
    void setRows (int n) override
    {
        model.rows = n;
        box.updateContent();
    }
    int selectedRows() override { return box.getNumSelectedRows(); }
    void deselectAll() override { box.deselectAllRows(); }

    ReferenceModel model;
    juce::ListBox box { "reference" };
};

struct Run
{
    std::vector<double> wheel, pages;
    int components = 0;
};

/** One wheel notch over the list's rows, as the pointer would send it. */
void wheelStep (juce::Viewport& viewport)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> at (100.0f, 100.0f);
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &viewport, &viewport, now, at, now, 1, false);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -1.0f / 3.0f; // one notch down
    viewport.mouseWheelMove (e, wheel);
}

/** Times one step of a list: the scroll, then the painting of the whole list into the image. */
double frame (Subject& subject, juce::Image& image, const std::function<void()>& scroll)
{
    const auto start = nowMs();
    scroll();
    juce::Graphics g (image);
    subject.list().paintEntireComponent (g, true);
    return nowMs() - start;
}

/** Both lists scrolled step by step, the two interleaved (which goes first alternating from step to step), so
    that the machine's changing load falls on both alike. */
void scrollRuns (Subject& ours, Subject& reference, int rowHeight, int wheelSteps, Run& oursRun, Run& referenceRun)
{
    Subject* subjects[] = { &ours, &reference };
    Run* runs[] = { &oursRun, &referenceRun };
    juce::Image image (juce::Image::RGB, listWidth, listHeight, true);
    const auto bottom = numRows * rowHeight - listHeight;

    for (auto* subject : subjects)
    {
        subject->setRowHeight (rowHeight);
        subject->setRows (numRows);
    }

    // Wheel notches spread over the whole list: each starts where the previous segment ends.
    for (int i = 0; i < wheelSteps; ++i)
        for (int k = 0; k < 2; ++k)
        {
            const auto which = (i + k) % 2;
            auto& viewport = subjects[which]->viewport();
            viewport.setViewPosition (0, (int)((double)bottom * i / wheelSteps));
            runs[which]->wheel.push_back (frame (*subjects[which], image, [&] { wheelStep (viewport); }));
        }

    // Pages from the top to the bottom.
    for (auto* subject : subjects)
        subject->viewport().setViewPosition (0, 0);

    for (int i = 0; subjects[0]->viewport().getViewPositionY() < bottom || subjects[1]->viewport().getViewPositionY() < bottom;
         ++i)
        for (int k = 0; k < 2; ++k)
        {
            const auto which = (i + k) % 2;
            auto& viewport = subjects[which]->viewport();
            const auto y = viewport.getViewPositionY();
            if (y < bottom)
                runs[which]->pages.push_back (
                    frame (*subjects[which], image, [&] { viewport.setViewPosition (0, y + listHeight); }));
        }

    oursRun.components = ours.rowComponents();
    referenceRun.components = reference.rowComponents();
}

/** Ctrl-A on a list of 1,000,000 rows scrolled to its top, timed `times` times (the selection cleared between,
    untimed). */
std::vector<double> selectAllMs (Subject& subject, int times)
{
    subject.setRowHeight (22);
    subject.setRows (allRows);
    std::vector<double> ms;

    for (int i = 0; i < times; ++i)
    {
        subject.deselectAll();
        subject.viewport().setViewPosition (0, 0);
        const auto start = nowMs();
        subject.list().keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        ms.push_back (nowMs() - start);

        if (subject.selectedRows() != allRows)
            std::fprintf (stderr, "select-all selected %d rows\n", subject.selectedRows());
    }

    return ms;
}

void print (const char* measure, int rowHeight, const Run& ours, const Run& reference, bool pages)
{
    const auto a = figuresOf (pages ? ours.pages : ours.wheel);
    const auto b = figuresOf (pages ? reference.pages : reference.wheel);
    std::printf ("{\"measure\": \"%s, %d-px rows\", \"steps\": %d, \"ours\": [%.3f, %.3f, %.3f], \"reference\": [%.3f, %.3f, "
                 "%.3f], \"ours_rows\": %d, \"reference_rows\": %d}\n",
                 measure, rowHeight, a.steps, a.p50, a.p95, a.max, b.p50, b.p95, b.max, ours.components, reference.components);
}
} // namespace

int main (int argc, char* argv[])
{
    const int wheelSteps = argc > 1 ? std::max (1, std::atoi (argv[1])) : 2000;
    juce::ScopedJuceInitialiser_GUI juce;

    for (const auto rowHeight : { 22, 47 })
    {
        Run ours, reference;
        {
            Ours o;
            Reference r;
            scrollRuns (o, r, rowHeight, wheelSteps, ours, reference);
        }
        print ("wheel step", rowHeight, ours, reference, false);
        print ("page step", rowHeight, ours, reference, true);
    }

    {
        Ours o;
        Reference r;
        const auto a = figuresOf (selectAllMs (o, 51));
        const auto b = figuresOf (selectAllMs (r, 51));
        std::printf ("{\"measure\": \"Ctrl-A, 1000000 rows\", \"steps\": %d, \"ours\": [%.3f, %.3f, %.3f], \"reference\": "
                     "[%.3f, %.3f, %.3f], \"ours_rows\": %d, \"reference_rows\": %d}\n",
                     a.steps, a.p50, a.p95, a.max, b.p50, b.p95, b.max, o.rowComponents(), r.rowComponents());
    }

    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return 0;
}
