#pragma once

#include "app/VTUIModel.h"
#include "model/TagsListProxyModel.h"
#include "ui/lookandfeel/VTModalWindowLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VTIconWithTextButton;

/** The signed-in user's own tags, three cells per row, each with a close button that deletes its tag at once
    (no confirmation): the cell goes, the media library manager deletes the tag in the background, and when the
    deletion fails the cell comes back and the user is told. */
class VTDeleteTagsComponent : public juce::Viewport, public ListModelListener, public UIModel::VTUIModelDefaultListener
{
public:
    static constexpr int cellWidth = 90;
    static constexpr int cellHeight = 28;

    /** A cell: the tag's name and a close button; highlighted while the mouse is over it or its button. */
    class TagLabel : public juce::Component, public juce::Button::Listener, public UIModel::VTUIModelDefaultListener
    {
    public:
        class Listener
        {
        public:
            virtual ~Listener() = default;
            virtual void deleteButtonClicked (TagLabel* cell) = 0;
        };

        explicit TagLabel (std::shared_ptr<VTMediaLibTag> tag);
        ~TagLabel() override;

        /** Shows another tag (cells are reused as the list scrolls and changes). */
        void setTag (std::shared_ptr<VTMediaLibTag> tag);

        void addListener (Listener* listener) { m_listeners.addIfNotAlreadyThere (listener); }
        void removeListener (Listener* listener) { m_listeners.removeAllInstancesOf (listener); }

        std::shared_ptr<VTMediaLibTag> getTag() const { return m_tag; }
        juce::Button& getCloseButton();
        bool isHighlighted() const { return m_highlighted; }

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void paint (juce::Graphics& g) override;
        void resized() override;
        void buttonClicked (juce::Button* button) override;
        void appColourThemeChanged() override { repaint(); }

    private:
        void setHighlighted (bool highlighted);

        std::shared_ptr<VTMediaLibTag> m_tag;
        std::unique_ptr<VTIconWithTextButton> m_closeButton;
        juce::Array<Listener*> m_listeners;
        bool m_highlighted = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TagLabel)
    };

    /** The viewed component: the cells in a grid. Only the rows in view (and one more above and below) have
        cells, which are reused as the list scrolls or changes. */
    class ViewPanel : public juce::Component, public TagLabel::Listener
    {
    public:
        explicit ViewPanel (VTDeleteTagsComponent& owner) : m_owner (owner) { }

        void resized() override;
        void deleteButtonClicked (TagLabel* cell) override;

        /** Makes, reuses or drops cells so that the rows in view have theirs, and places them. */
        void updateCells();

        /** Every tag shown, in order. */
        juce::Array<std::shared_ptr<VTMediaLibTag>> m_tags;
        /** The cells of the tags from m_firstIndex on. */
        juce::Array<std::shared_ptr<TagLabel>> m_cells;
        int m_firstIndex = 0;

    private:
        VTDeleteTagsComponent& m_owner;
    };

    /** How a deletion is carried out: by default the media library manager's background deletion, whose answer
        (true when the tag was deleted) comes back on the message thread. */
    using Deleter = std::function<void (std::shared_ptr<VTMediaLibTag>, std::function<void (bool)>)>;

    /** Lists the user's own tags of the given model; without one, of the media library manager's. */
    explicit VTDeleteTagsComponent (std::shared_ptr<TagsListModel> tags = {});
    ~VTDeleteTagsComponent() override;

    /** Rebuilds every cell from the tags model, then scrolls to the end. */
    void modelChanged() override;
    void itemAdded (int) override { modelChanged(); }
    void resized() override;
    void visibleAreaChanged (const juce::Rectangle<int>& area) override;
    void appColourThemeChanged() override;

    int getContentHeight() const { return m_contentHeight; }
    ViewPanel& getViewPanel() { return *m_viewPanel; }
    /** The number of tags shown. */
    int getNumTags() const { return m_viewPanel->m_tags.size(); }
    /** The cells made now (those of the rows in view). */
    int getNumCells() const { return m_viewPanel->m_cells.size(); }
    /** The cell of the index-th tag, when its row is in view; else null. */
    TagLabel* getCell (int index) const { return m_viewPanel->m_cells[index - m_viewPanel->m_firstIndex].get(); }
    const std::shared_ptr<TagsListProxyModel>& getTagsModel() const { return m_tagsModel; }

    /** Replaces how deletions are carried out (tests). */
    void setDeleter (Deleter deleter) { m_deleter = std::move (deleter); }

    /** The text the user is told when a tag could not be deleted. */
    static juce::String failureMessage (const juce::String& tagName);

    /** Shows the failure to the user; by default a notification of the application. */
    std::function<void (const juce::String& message)> onDeleteFailed;

private:
    friend class ViewPanel;
    void deleteTag (std::shared_ptr<VTMediaLibTag> tag);
    /** Content height from the number of tags shown (28 per started row of three); lays the panel out. */
    void updateContentHeight();
    void applyScrollbarColours();

    std::unique_ptr<ViewPanel> m_viewPanel;
    std::unique_ptr<VTWhiteModalScrollbarLookAndFeel> m_scrollbarLookAndFeel;
    int m_contentHeight = 0;
    std::shared_ptr<TagsListProxyModel> m_tagsModel;
    Deleter m_deleter;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VTDeleteTagsComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTDeleteTagsComponent)
};
