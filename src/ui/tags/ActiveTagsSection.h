#pragma once

#include "app/VTUIModel.h"
#include "model/VTMediaLibFile.h"
#include "model/VTMediaLibTag.h"
#include "ui/tags/SectionScrollbarLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace VTTagsPanelComponents
{
/** The active filters of a sound list as removable chips: one per selected tag and, where the owner sets them, one
    for the main type, the key and the tempo range; a press on a chip removes its filter, an optional "Clear all"
    removes them all. The section tells its listeners which filter went; the owners keep the filter state. */
class ActiveTagsSection : public juce::Component, public UIModel::VTUIModelDefaultListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void mainTypeChanged (MediaMainType) { }
        virtual void tempoRangeChanged (int, int) { }
        virtual void keyChanged (juce::String) { }
        virtual void tagAdded() = 0;
        virtual void tagRemoved (std::shared_ptr<VTMediaLibTag> tag) = 0;
        virtual void allFiltersRemoved() = 0;
    };

    class TagsView;

    /** A chip: a rounded background, its text and a close glyph at the right; any press removes it. */
    class ItemComponent : public juce::Component, public UIModel::VTUIModelDefaultListener
    {
    public:
        explicit ItemComponent (TagsView& view);

        void mouseDown (const juce::MouseEvent&) override;
        bool hitTest (int x, int y) override;
        void paint (juce::Graphics& g) override;
        void appColourThemeChanged() override { repaint(); }

        virtual juce::String getText() const = 0;

    protected:
        /** The visible chip: the bounds, 3 px inside them when the view insets its chips. */
        juce::Rectangle<float> getChipArea() const;

        TagsView& m_view;
    };

    class TagItemComponent : public ItemComponent
    {
    public:
        TagItemComponent (TagsView& view, std::shared_ptr<VTMediaLibTag> tag);
        juce::String getText() const override;
        std::shared_ptr<VTMediaLibTag> getTag() const { return m_tag; }

    private:
        std::shared_ptr<VTMediaLibTag> m_tag;
    };

    class TempoItemComponent : public ItemComponent
    {
    public:
        TempoItemComponent (TagsView& view, bool fixedTempo);
        juce::String getText() const override;
        bool isFixedTempo() const { return m_fixedTempo; }

    private:
        bool m_fixedTempo;
    };

    class KeyItemComponent : public ItemComponent
    {
    public:
        using ItemComponent::ItemComponent;
        juce::String getText() const override;
    };

    class MediaTypeItemComponent : public ItemComponent
    {
    public:
        using ItemComponent::ItemComponent;
        juce::String getText() const override;
    };

    /** Places the chips of a view and measures the height they need. */
    class AbstractItemsLayout
    {
    public:
        explicit AbstractItemsLayout (TagsView& view) : m_view (view) { }
        virtual ~AbstractItemsLayout() = default;

        virtual void performLayout() = 0;
        virtual int getHeightForWidth (int width) = 0;
        int getContentHeight() const { return m_contentHeight; }

    protected:
        TagsView& m_view;
        int m_contentHeight = 0;
    };

    /** A grid of equal chips spread over the width; "Clear all" takes the next cell. */
    class FixedWidthItemsLayout : public AbstractItemsLayout
    {
    public:
        using AbstractItemsLayout::AbstractItemsLayout;
        void performLayout() override;
        int getHeightForWidth (int width) override;

    private:
        int columnsFor (int width) const;
    };

    /** Chips as wide as their text (at most the free width), flowing in lines; "Clear all" after the last. */
    class DynamicWidthItemsLayout : public AbstractItemsLayout
    {
    public:
        using AbstractItemsLayout::AbstractItemsLayout;
        void performLayout() override;
        int getHeightForWidth (int width) override { return getHeightForWidth (width, false); }
        int getHeightForWidth (int width, bool doLayout);
    };

    /** The chips, in a viewport of the section. */
    class TagsView : public juce::Component, public juce::Button::Listener, public UIModel::VTUIModelDefaultListener
    {
    public:
        class ClearFiltersButtonLookAndFeel : public juce::LookAndFeel_V3
        {
        public:
            void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour, bool, bool) override;
            juce::Font getTextButtonFont (juce::TextButton&, int) override;
        };

        explicit TagsView (ActiveTagsSection& section);
        ~TagsView() override;

        void setKey (const juce::String& key);
        const juce::String& getKey() const { return m_key; }
        /** Nothing while tempo chips are disabled; 40..300 has no chip. */
        void setTempoRange (int from, int to, bool fixedTempo);
        int getTempoFrom() const { return m_tempoFrom; }
        int getTempoTo() const { return m_tempoTo; }
        /** Type 0 has no chip; a new type tells the section's listeners. */
        void setMediaMainType (MediaMainType type);
        MediaMainType getMediaMainType() const { return m_mainType; }

        /** A chip for a tag object not shown yet (same name, other object: a chip of its own). */
        void addItem (std::shared_ptr<VTMediaLibTag> tag, bool relayout);
        /** The tag chips become those of the tags; the main-type, key and tempo chips stay. */
        void setTags (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags);
        juce::Array<std::shared_ptr<VTMediaLibTag>> getTags() const;
        /** A chip press: removes the chip's filter and tells the section's listeners. */
        void removeItem (ItemComponent* chip);

        /** Main type, key, the tags in insertion order, tempo. */
        std::vector<ItemComponent*> getItemsToLayout() const;

        void setItemWidth (int width);
        void setItemHeight (int height);
        void setRowGap (int gap);
        void setColumnGap (int gap);
        void setMargins (juce::BorderSize<int> margins);
        void setTempoChipEnabled (bool enabled);
        void setItemInset (bool inset) { m_itemInset = inset; }
        void setLayout (std::unique_ptr<AbstractItemsLayout> layout);
        void addClearAllButton();

        void setItemTextColours (juce::Colour hovered, juce::Colour normal);
        void setItemBackgroundColours (juce::Colour hovered, juce::Colour normal);
        void setItemIconColours (juce::Colour hovered, juce::Colour normal);

        int getItemWidth() const { return m_itemWidth; }
        int getItemHeight() const { return m_itemHeight; }
        int getRowGap() const { return m_rowGap; }
        int getColumnGap() const { return m_columnGap; }
        juce::BorderSize<int> getMargins() const { return m_margins; }
        bool isTempoChipEnabled() const { return m_tempoChipEnabled; }
        bool isItemInset() const { return m_itemInset; }
        juce::TextButton* getClearAllButton() const { return m_clearAllButton.get(); }
        AbstractItemsLayout& getLayout() const { return *m_layout; }
        int getContentHeight() const { return m_layout->getContentHeight(); }

        juce::Colour getItemTextColour (bool hovered) const { return hovered ? m_textHovered : m_textNormal; }
        juce::Colour getItemBackgroundColour (bool hovered) const { return hovered ? m_backgroundHovered : m_backgroundNormal; }
        juce::Colour getItemIconColour (bool hovered) const { return hovered ? m_iconHovered : m_iconNormal; }

        ItemComponent* getMainTypeChip() const { return m_mainTypeItem.get(); }
        ItemComponent* getKeyChip() const { return m_keyItem.get(); }
        TempoItemComponent* getTempoChip() const { return m_tempoItem.get(); }
        int getNumTagChips() const { return (int)m_tagItems.size(); }
        TagItemComponent* getTagChip (int index) const;

        void resized() override;
        void parentSizeChanged() override;
        void appColourThemeChanged() override;
        void buttonClicked (juce::Button* button) override;

    private:
        void runLayout();
        void fitHeightToWidth();
        void applyClearAllColours();
        bool hasNoChips() const;
        /** Drops the main-type chip and tells; false when the view went during the call. */
        bool resetMainType();

        std::unique_ptr<MediaTypeItemComponent> m_mainTypeItem;
        std::unique_ptr<TempoItemComponent> m_tempoItem;
        std::unique_ptr<KeyItemComponent> m_keyItem;
        std::vector<std::unique_ptr<TagItemComponent>> m_tagItems;
        juce::BorderSize<int> m_margins { 0, 10, 0, 10 };
        ActiveTagsSection& m_section;
        ClearFiltersButtonLookAndFeel m_buttonLookAndFeel;
        std::unique_ptr<juce::TextButton> m_clearAllButton;
        std::unique_ptr<AbstractItemsLayout> m_layout;
        juce::Colour m_textHovered { 0xffffffff }, m_textNormal { 0xffaaaaaa };
        juce::Colour m_backgroundHovered { 0xff4d4d4d }, m_backgroundNormal { juce::Colours::transparentWhite };
        juce::Colour m_iconHovered { 0xffffffff }, m_iconNormal { 0xff555555 };
        int m_itemWidth = 100;
        int m_itemHeight = 45;
        int m_rowGap = 0;
        int m_columnGap = 0;
        int m_tempoFrom = 40;
        int m_tempoTo = 300;
        MediaMainType m_mainType = MediaMainType::None;
        juce::String m_key;
        bool m_tempoChipEnabled = false;
        bool m_itemInset = false;

        JUCE_DECLARE_NON_COPYABLE (TagsView)
    };

    ActiveTagsSection();
    ~ActiveTagsSection() override;

    void addItem (std::shared_ptr<VTMediaLibTag> tag);
    void setTags (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags);
    juce::Array<std::shared_ptr<VTMediaLibTag>> getTags() const;
    void setMediaMainType (MediaMainType type);
    void notifyMainTypeChanged();

    TagsView* getTagsView() const { return m_tagsView; }

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    /** Stored; used from the next resized(). */
    void setContentBorder (juce::BorderSize<int> border) { m_contentBorder = border; }
    juce::BorderSize<int> getContentBorder() const { return m_contentBorder; }
    void setTitleVisible (bool visible) { m_titleVisible = visible; }
    bool isTitleVisible() const { return m_titleVisible; }
    juce::Label& getTitle() { return *m_title; }
    juce::Font getTitleFont() const { return m_title->getFont(); }
    juce::Viewport& getViewport() { return *m_viewport; }

    int getRequiredHeight() const;

    /** Calls every listener, the last added first; stops when the section is deleted during a call. Returns false
        when it was. */
    template <typename Call> bool callListeners (Call&& call)
    {
        const juce::Component::SafePointer<ActiveTagsSection> self (this);
        juce::Component::BailOutChecker checker (this);
        m_listeners.callChecked (checker, std::forward<Call> (call));
        return self != nullptr;
    }

    void resized() override;
    void appColourThemeChanged() override;

private:
    void applyColours();

    std::unique_ptr<SectionScrollbarLookAndFeel> m_scrollbarLookAndFeel;
    juce::BorderSize<int> m_contentBorder { 0, 15, 0, 10 };
    bool m_titleVisible = true;
    std::unique_ptr<juce::Label> m_title;
    std::unique_ptr<juce::Viewport> m_viewport;
    TagsView* m_tagsView = nullptr;
    juce::ListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE (ActiveTagsSection)
};
} // namespace VTTagsPanelComponents
