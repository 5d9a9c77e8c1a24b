// The recycling list box against JUCE's own list box with the same model, in the same run: 100,000 rows of 22
// and of 47 px in a 1,000-px viewport, scrolled from top to bottom by wheel steps and by pages, each step
// timed with the painting of the list into an image (p50, p95, max), and the number of row components; and
// selecting all of 1,000,000 rows with Ctrl-A.
//
//   vt_list_box_bench [wheel steps per run]
//
// One line of JSON per measure goes to standard output; bench/run-list-box runs it under a virtual display.
#include "app/VTUIModel.h"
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

double nowMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Figures
{
    double p50 = 0, p95 = 0, max = 0;
    int steps = 0;
};

Figures figuresOf (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    Figures f;
    f.steps = (int)v.size();
    if (v.empty())
        return f;
    f.p50 = v[v.size() / 2];
    f.p95 = v[std::min (v.size() - 1, (size_t)((double)v.size() * 0.95))];
    f.max = v.back();
    return f;
}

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

void scrollRun (Subject& subject, int rowHeight, int wheelSteps, Run& run)
{
    subject.setRowHeight (rowHeight);
    subject.setRows (numRows);
    auto& viewport = subject.viewport();
    juce::Image image (juce::Image::RGB, listWidth, listHeight, true);
    const auto bottom = numRows * rowHeight - listHeight;

    const auto frame = [&] (const std::function<void()>& scroll)
    {
        const auto start = nowMs();
        scroll();
        juce::Graphics g (image);
        subject.list().paintEntireComponent (g, true);
        return nowMs() - start;
    };

    // Wheel notches spread over the whole list: each starts where the previous segment ends.
    for (int i = 0; i < wheelSteps; ++i)
    {
        viewport.setViewPosition (0, (int)((double)bottom * i / wheelSteps));
        run.wheel.push_back (frame ([&] { wheelStep (viewport); }));
    }

    // Pages from the top to the bottom.
    viewport.setViewPosition (0, 0);
    while (viewport.getViewPositionY() < bottom)
    {
        const auto y = viewport.getViewPositionY();
        run.pages.push_back (frame ([&] { viewport.setViewPosition (0, y + listHeight); }));
    }

    run.components = subject.rowComponents();
}

double selectAllMs (Subject& subject)
{
    subject.setRowHeight (22);
    subject.setRows (allRows);
    const auto start = nowMs();
    subject.list().keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    const auto ms = nowMs() - start;
    if (subject.selectedRows() != allRows)
        std::fprintf (stderr, "select-all selected %d rows\n", subject.selectedRows());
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
            // Alternate which list goes first.
            Ours o;
            Reference r;
            if (rowHeight == 22)
            {
                scrollRun (o, rowHeight, wheelSteps, ours);
                scrollRun (r, rowHeight, wheelSteps, reference);
            }
            else
            {
                scrollRun (r, rowHeight, wheelSteps, reference);
                scrollRun (o, rowHeight, wheelSteps, ours);
            }
        }
        print ("wheel step", rowHeight, ours, reference, false);
        print ("page step", rowHeight, ours, reference, true);
    }

    {
        Ours o;
        Reference r;
        const auto oursMs = selectAllMs (o);
        const auto referenceMs = selectAllMs (r);
        std::printf ("{\"measure\": \"Ctrl-A, 1000000 rows\", \"steps\": 1, \"ours\": [%.3f, %.3f, %.3f], \"reference\": "
                     "[%.3f, %.3f, %.3f], \"ours_rows\": %d, \"reference_rows\": %d}\n",
                     oursMs, oursMs, oursMs, referenceMs, referenceMs, referenceMs, o.rowComponents(), r.rowComponents());
    }

    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return 0;
}
