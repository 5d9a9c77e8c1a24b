/*
 * Runs an endless slideshow over a ring of slides, each linked to its left and right neighbour.
 * The strip holds just enough items to cover the view; a step adds one on the entering side,
 * glides by one slot, and moved() then drops the one that left, which brings the strip back to its
 * rest bounds. The timer, buttons, wheel and swipes share that path, and m_pendingStep keeps a
 * second step from starting before the first has ended. Model changes rebuild the ring and then
 * the strip. Items point into the slides, so they have to be destroyed before them.
 */
#include "ui/home/HomePageSlideshow.h"

#include "core/VTIcomoonIcons.h"
#include "library/SoundPacksManager.h"
#include "model/PackListModel.h"
#include "model/VTSoundPack.h"
#include "ui/home/HomePageSoundLibraryOpener.h"
#include "ui/widgets/VTRoundedButton.h"

#include <set>
#include <utility>

namespace
{
// The desktop's shared animator also serves other components, so cancelling names the component it
// is meant for.
juce::ComponentAnimator& animator()
{
    return juce::Desktop::getInstance().getAnimator();
}

constexpr juce::juce_wchar previousGlyph = 0xE98C;
constexpr juce::juce_wchar nextGlyph = 0xE98B;
// The factors are about 1/1.4 and 1/1.2. White at 255 becomes 182 when pressed, and its outline
// 212.
constexpr float pressedScale = 0.7142857f;
constexpr float outlineScale = 0.8333333f;

juce::Colour scaled (juce::Colour colour, float factor)
{
    // Works on the float value, cuts off the fraction and limits the result to a byte; the alpha
    // channel is passed on unscaled.
    const auto channel = [factor] (juce::uint8 c) { return (juce::uint8)juce::jlimit (0, 255, (int)((float)c * factor)); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()), colour.getAlpha());
}
} // namespace

//==============================================================================
/** The two round buttons: a 30 px circle in a 34 px button, outlined in the text colour, the glyph centred. */
class HomePageSlideshow::CircleButtonLaF : public juce::LookAndFeel_V3
{
public:
    static juce::Rectangle<float> circleOf (const juce::Button& button)
    {
        const int s = juce::jmin (button.getWidth(), button.getHeight());
        // Leaves 2 px around the circle: a 34 px button gives a side of 30 at offset 2. Buttons
        // under 4 px give a side of 0 instead of a negative one.
        const int side = juce::jmax (s, 4) - 4;
        return { (float)((button.getWidth() - s) / 2 + 2), (float)((button.getHeight() - s) / 2 + 2), (float)side, (float)side };
    }

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour, bool, bool down) override
    {
        const auto circle = circleOf (button);
        g.setColour (down ? scaled (colour, pressedScale) : colour);
        g.fillEllipse (circle);
        auto outline = scaled (button.findColour (juce::TextButton::textColourOffId), outlineScale);
        // A pressed outline is darkened twice: white goes from 255 to 212 and then to 151.
        if (down)
            outline = scaled (outline, pressedScale);
        g.setColour (outline);
        // Moved in by half the line's width so that the 1 px stroke stays within the filled
        // circle.
        g.drawEllipse (circle.reduced (0.5f), 1.0f);
    }

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override
    {
        return VTIcomoonIcons::getFont().withHeight ((float)buttonHeight / 1.4f);
    }

    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down) override
    {
        g.setFont (getTextButtonFont (button, button.getHeight()));
        const auto colour = button.findColour (juce::TextButton::textColourOffId);
        g.setColour (down ? scaled (colour, pressedScale) : colour);
        auto area = circleOf (button);
        const auto text = button.getButtonText();
        // The two glyphs are shifted 1 px outwards, the previous one to the left and the next one
        // to the right; another caption stays centred.
        if (text == juce::String::charToString (previousGlyph))
            area = area.translated (-1.0f, 0.0f);
        else if (text == juce::String::charToString (nextGlyph))
            area = area.translated (1.0f, 0.0f);
        g.drawText (text, area, juce::Justification::centred, false);
    }
};

//==============================================================================
HomePageSlideshowItem::HomePageSlideshowItem (HomePageSlide* slide) : m_slide (slide)
{
    // The item is painted once into a cached image that is reused while the strip glides, so a new
    // picture shows only after repaint().
    setBufferedToImage (true);
    // Presses fall through to the strip, which handles drags and finds the clicked item by
    // position.
    setInterceptsMouseClicks (false, false);
    if (m_slide != nullptr && m_slide->thumbnail != nullptr)
        m_slide->thumbnail->addListener (this);
}

// Reads the slide, so the slide has to be alive when its item is deleted.
HomePageSlideshowItem::~HomePageSlideshowItem()
{
    if (m_slide != nullptr && m_slide->thumbnail != nullptr)
        m_slide->thumbnail->removeListener (this);
}

void HomePageSlideshowItem::paint (juce::Graphics& g)
{
    g.reduceClipRegion (m_clip);
    if (m_image.isValid())
        g.drawImage (m_image, m_clipBounds, juce::RectanglePlacement::stretchToFit);
}

void HomePageSlideshowItem::resized()
{
    if (getWidth() == 0 || getHeight() == 0 || m_slide == nullptr)
        return;
    m_clip.clear();
    m_clip.addRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
    m_clipBounds = m_clip.getBounds();
    if (m_slide->thumbnail != nullptr)
    {
        // The picture may not be there yet, in which case the image is taken in a later call from
        // loadingImageFinished(). Holding it here lets the thumbnail release its own reference.
        m_slide->thumbnail->load (false);
        m_image = m_slide->thumbnail->getImage();
    }
}

void HomePageSlideshowItem::loadingImageFinished (std::shared_ptr<VTThumbnail>)
{
    // Called for its side effect: the size is the same, but resized() is where the item fetches
    // its picture.
    resized();
    repaint();
}

//==============================================================================
HomePageSlideshow::ContentComponent::ContentComponent (HomePageSlideshow& owner) : m_owner (owner)
{
    setName ("m_content");
}

HomePageSlideshow::ContentComponent::~ContentComponent()
{
    animator().cancelAnimation (this, false);
    m_items.clear();
}

int HomePageSlideshow::ContentComponent::targetCountFor (int width)
{
    // The count is odd for a positive width, so one item can stand in the middle. With items of
    // 600, a gap of 20, a slot of 620 and a view of 1000, a is 360, (20 + 180) / 620 rounds up to
    // 1 and the count is 3; a view of 2000 needs 5.
    if (width <= 0)
        return 0;
    const int a = width - itemWidth - 2 * gap;
    // One item with its two gaps already fills the view, so no neighbours are needed.
    if (a <= 1)
        return 1;
    return 2 * (int)std::ceil ((double)(gap + a / 2) / (double)slot) + 1;
}

void HomePageSlideshow::ContentComponent::computeRestBounds()
{
    // The strip is usually wider than the view, which makes x negative: 1840 in a view of 1000
    // rests at -420.
    const int w = stripWidthFor (m_items.size());
    m_restBounds = { (m_owner.getWidth() - w) / 2, 0, w, m_owner.getHeight() };
}

// The new item becomes a child of the strip, but the caller still has to put it into m_items. Its
// centre position is provisional until resized() lays the strip out.
HomePageSlideshowItem* HomePageSlideshow::ContentComponent::createItem (HomePageSlide* slide)
{
    auto* item = new HomePageSlideshowItem (slide);
    item->setSize (itemWidth, itemHeight);
    addAndMakeVisible (item);
    item->setCentrePosition (getLocalBounds().getCentre());
    return item;
}

void HomePageSlideshow::ContentComponent::recreateItems()
{
    // A step or a snap under way moves the strip that was: its destination and its pending end mean nothing to
    // the new one, which starts at rest (and an empty strip would otherwise wait for that end forever).
    animator().cancelAnimation (this, false);
    m_pendingStep = 0;
    m_items.clear();
    m_targetCount = 0;
    // An index of -1 marks an empty strip and makes next() and previous() do nothing.
    m_currentIndex = -1;

    auto* head = m_owner.getHead();
    if (head == nullptr)
        return;

    m_targetCount = targetCountFor (m_owner.getWidth());
    auto* slide = head;
    // The ring has no end, so fewer slides than items simply repeat: slides A and B in five items
    // give A B A B A.
    for (int i = 0; i < m_targetCount; ++i, slide = slide->right)
        m_items.add (createItem (slide));
    if (!m_items.isEmpty())
        m_currentIndex = m_items.size() / 2;

    computeRestBounds();
    setBounds (m_restBounds);
    // Called directly because setBounds() reaches resized() only when the size changes.
    keepPicturesNearItems();
}

// Works on the caller's copy of the bounds, so the caller must apply them and call resized().
// Moving x back by one slot keeps the existing items in place on screen, and the index moves up to
// stay on the same item.
void HomePageSlideshow::ContentComponent::addItemToLeft (HomePageSlideshowItem* item, juce::Rectangle<int>& bounds)
{
    m_items.insert (0, item);
    ++m_currentIndex;
    if (bounds.getWidth() < stripWidthFor (m_items.size()))
        bounds = bounds.withX (bounds.getX() - slot).withWidth (juce::jmax (0, bounds.getWidth() + slot));
}

void HomePageSlideshow::ContentComponent::addItemToRight (HomePageSlideshowItem* item, juce::Rectangle<int>& bounds)
{
    m_items.add (item);
    if (bounds.getWidth() < stripWidthFor (m_items.size()))
        bounds.setWidth (bounds.getWidth() + slot);
}

void HomePageSlideshow::ContentComponent::removeItemFromLeft (juce::Rectangle<int>& bounds)
{
    // setLeft() keeps the right edge fixed, so the remaining items do not jump when they are laid
    // out again from the new left edge.
    bounds.setLeft (bounds.getX() + juce::jmin (slot, bounds.getWidth()));
    m_items.remove (0);
    --m_currentIndex;
}

void HomePageSlideshow::ContentComponent::deleteLastItem (juce::Rectangle<int>& bounds)
{
    m_items.removeLast();
    bounds.setWidth (juce::jmax (0, bounds.getWidth() - slot));
}

void HomePageSlideshow::ContentComponent::animateTo (juce::Rectangle<int> destination, int ms)
{
    // No proxy is used: the strip itself has to move, or moved() could not notice the end of the
    // glide. Equal speeds keep the pace constant.
    animator().animateComponent (this, destination, 1.0f, ms, false, 1.0, 1.0);
}

void HomePageSlideshow::ContentComponent::next()
{
    // Steps are dropped, not queued, while one is under way.
    if (m_pendingStep != 0 || m_currentIndex < 0)
        return;
    // A drag can leave a spare item on the strip, and then the step uses it instead of adding
    // another.
    if (m_items.size() <= m_targetCount)
    {
        auto bounds = getBounds();
        addItemToRight (createItem (m_items.getLast()->getSlide()->right), bounds);
        setBounds (bounds);
        resized();
    }
    auto destination = m_restBounds;
    // With a rest of x = -420 and width 1840 and a slot of 620, the strip glides to x = -1040 with
    // width 2460. Dropping the left item then gives -420 and 1840 again.
    if (m_items.size() > m_targetCount)
        destination = destination.withX (destination.getX() - slot).withWidth (destination.getWidth() + slot);
    // Set before the glide starts, because moved() ignores movement without a pending step.
    m_pendingStep = 1;
    animateTo (destination, stepAnimationMs);
}

void HomePageSlideshow::ContentComponent::previous()
{
    if (m_pendingStep != 0 || m_currentIndex < 0)
        return;
    if (m_items.size() <= m_targetCount)
    {
        auto bounds = getBounds();
        // The new left item shifts the strip one slot left without moving what is visible, and the
        // glide then brings it back to the rest position.
        addItemToLeft (createItem (m_items.getFirst()->getSlide()->left), bounds);
        setBounds (bounds);
        resized();
    }
    auto destination = m_restBounds;
    // Here x stays at its rest value, since the item to be dropped afterwards is on the right.
    if (m_items.size() > m_targetCount)
        destination.setWidth (destination.getWidth() + slot);
    m_pendingStep = 2;
    animateTo (destination, stepAnimationMs);
}

void HomePageSlideshow::ContentComponent::moved()
{
    // Runs for each change of position, but acts only when a pending step has reached the
    // animator's destination.
    if (m_pendingStep == 0 || m_items.isEmpty() || getBounds() != animator().getComponentDestination (this))
        return;

    auto bounds = getBounds();
    if (m_items.size() > m_targetCount)
    {
        // Step 2 came from the left and loses its last item; step 1 came from the right and loses
        // its first.
        if (m_pendingStep == 2)
            deleteLastItem (bounds);
        else
            removeItemFromLeft (bounds);
    }
    m_currentIndex = m_items.size() / 2;
    // Cleared before setBounds(), which can call moved() again; the guard at the top then ends
    // that inner call.
    m_pendingStep = 0;
    setBounds (bounds);
    resized();
}

void HomePageSlideshow::ContentComponent::resized()
{
    for (int j = 0; j < m_items.size(); ++j)
    {
        m_items[j]->setSize (itemWidth, itemHeight);
        // Positions depend on the index alone. With items of 600 and a slot of 620 the centres are
        // 300, 920 and 1540.
        m_items[j]->setCentrePosition (itemWidth / 2 + slot * j, getHeight() / 2);
    }
    keepPicturesNearItems();
}

void HomePageSlideshow::ContentComponent::keepPicturesNearItems()
{
    if (m_items.isEmpty())
        return;

    // One slide beyond each end is included, so the picture for the next step in either direction
    // is requested in advance.
    std::set<HomePageSlide*> near;
    for (auto* item : m_items)
        near.insert (item->getSlide());
    if (auto* first = m_items.getFirst()->getSlide(); first != nullptr && first->left != nullptr)
        near.insert (first->left);
    if (auto* last = m_items.getLast()->getSlide(); last != nullptr && last->right != nullptr)
        near.insert (last->right);

    auto* slide = m_owner.getHead();
    // Counting the slides ends the walk, as following the right links round the ring would not.
    for (int i = 0; i < m_owner.getNumSlides() && slide != nullptr; ++i, slide = slide->right)
    {
        if (slide->thumbnail == nullptr)
            continue;
        if (near.count (slide) != 0)
            slide->thumbnail->load (false);
        else if (slide->thumbnail->isLoaded() && !slide->thumbnail->isLoading())
            // An item still showing it keeps its own reference; the cached file brings it back when needed.
            slide->thumbnail->releaseImage();
    }
}

void HomePageSlideshow::ContentComponent::finishAnimations()
{
    // Jumping to the destination triggers moved(), which completes a pending step and clears it.
    animator().cancelAnimation (this, true);
    for (auto* item : m_items)
        animator().cancelAnimation (item, true);
}

void HomePageSlideshow::ContentComponent::parentSizeChanged()
{
    // A step under way is completed first, so the strip is not measured while it carries an extra
    // item.
    finishAnimations();
    // With an unchanged count the slides on show are kept and only centred again; otherwise the
    // strip starts over from the head.
    if (m_targetCount == targetCountFor (m_owner.getWidth()) && m_owner.getHead() != nullptr)
    {
        computeRestBounds();
        setBounds (m_restBounds);
    }
    else
        recreateItems();
    resized();
}

void HomePageSlideshow::ContentComponent::mouseDown (const juce::MouseEvent& e)
{
    // Screen coordinates are used because the strip moves under the mouse, which would distort
    // positions relative to itself.
    m_lastMousePosition = e.getScreenPosition();
    m_pressed = true;
    m_pressedItem = juce::isPositiveAndBelow (m_currentIndex, m_items.size()) ? m_items[m_currentIndex] : nullptr;
}

void HomePageSlideshow::ContentComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (m_items.isEmpty())
        return;
    // A drag takes over from a running glide, starting from where that glide would have ended.
    finishAnimations();

    const auto position = e.getScreenPosition();
    const int dx = position.x - m_lastMousePosition.x;
    m_lastMousePosition = position;

    auto bounds = getBounds().translated (dx, 0);
    const int p = juce::jmax (0, m_owner.getWidth());
    const int before = m_items.size();
    bool changed = false;
    if (dx < 0)
    {
        // The uncovered side is filled before hidden items are dropped on the other, so the strip
        // reaches across the view.
        while (bounds.getRight() < p)
        {
            addItemToRight (createItem (m_items.getLast()->getSlide()->right), bounds);
            changed = true;
        }
        // At least one item stays, because new ones find their slide through the first or last
        // item. With a slot of 620, a strip at x = -650 loses its first item and continues from
        // -30.
        while (bounds.getX() < -slot && m_items.size() > 1)
        {
            removeItemFromLeft (bounds);
            changed = true;
        }
    }
    else
    {
        while (bounds.getX() > 0)
        {
            addItemToLeft (createItem (m_items.getFirst()->getSlide()->left), bounds);
            changed = true;
        }
        while (bounds.getRight() > p + slot && m_items.size() > 1)
        {
            deleteLastItem (bounds);
            changed = true;
        }
    }
    juce::ignoreUnused (before);
    setBounds (bounds);
    if (changed)
        resized();

    const int centre = m_owner.getWidth() / 2;
    int best = -1, bestDistance = 0;
    for (int j = 0; j < m_items.size(); ++j)
    {
        // Adding the strip's x puts the item's centre into the slideshow's coordinates. On a tie
        // the item further left wins.
        const int distance = std::abs (getX() + m_items[j]->getBounds().getCentreX() - centre);
        if (best < 0 || distance < bestDistance)
        {
            best = j;
            bestDistance = distance;
        }
    }
    m_currentIndex = best;
}

void HomePageSlideshow::ContentComponent::mouseUp (const juce::MouseEvent& e)
{
    // A release that ends a press made elsewhere (another window, a page closed by that press) is no gesture here.
    if (!std::exchange (m_pressed, false))
        return;
    if (e.mouseWasDraggedSinceMouseDown())
    {
        const int dx = juce::roundToInt (e.getScreenPosition().x - e.getMouseDownScreenPosition().x);
        // A net horizontal distance of 101 to 499 counts as a swipe; a shorter or longer drag only
        // snaps.
        if (std::abs (dx) >= 101 && std::abs (dx) <= 499 && !m_items.isEmpty())
        {
            // A swipe steps one slide from the one centred at the press. A drag that already brought that
            // neighbour nearest the centre only settles there; otherwise the strip comes back to rest at once
            // and steps from there.
            const bool centreUnchanged
                = m_pressedItem != nullptr && m_items.contains (m_pressedItem) && m_items[m_currentIndex] == m_pressedItem;
            if (!centreUnchanged)
            {
                snap();
                return;
            }
            if (getBounds() != m_restBounds)
            {
                snap();
                // Completes the snap at once, since a step left pending by it would make next() or
                // previous() return without moving.
                finishAnimations();
            }
            if (dx <= 0)
                next();
            else
                previous();
            return;
        }
        snap();
        return;
    }

    // The items ignore the mouse, so the clicked one is found by its bounds; a click in a gap
    // falls through to snap().
    const auto point = e.getEventRelativeTo (this).getPosition();
    for (auto* item : m_items)
    {
        if (item->getBounds().contains (point))
        {
            if (auto* slide = item->getSlide(); slide != nullptr && slide->opener != nullptr)
                slide->opener->openSoundPack (slide->pack);
            return;
        }
    }
    snap();
}

void HomePageSlideshow::ContentComponent::snap()
{
    const auto centre = getBounds().getCentre();
    const auto ownerCentre = m_owner.getLocalBounds().getCentre();
    if (centre.x == ownerCentre.x && centre.y == ownerCentre.y)
        return;
    if (m_items.isEmpty())
        return;

    auto destination = m_restBounds;
    // A strip that is short gets its new item on the side that brings the current one nearer to
    // the middle.
    if (m_items.size() < m_targetCount)
    {
        auto bounds = getBounds();
        if (m_currentIndex < m_targetCount / 2)
            addItemToLeft (createItem (m_items.getFirst()->getSlide()->left), bounds);
        else
            addItemToRight (createItem (m_items.getLast()->getSlide()->right), bounds);
        setBounds (bounds);
        resized();
    }
    if (m_items.size() > m_targetCount)
    {
        // Decides which end to give up. With a target of 3 and four items, current index 2 drops
        // the left one and becomes 1, the middle; current index 1 is already there and the right
        // one goes.
        if (m_currentIndex > m_targetCount / 2)
        {
            destination = destination.withX (destination.getX() - slot).withWidth (juce::jmax (0, destination.getWidth() + slot));
            m_pendingStep = 1;
        }
        else
        {
            destination.setWidth (destination.getWidth() + slot);
            m_pendingStep = 2;
        }
    }
    animateTo (destination, snapAnimationMs);
}

//==============================================================================
HomePageSlideshow::HomePageSlideshow (const juce::String& componentName, HomePageSoundLibraryOpener* opener) : m_opener (opener)
{
    setName (componentName);
    UIModel::VTUIModel::getInstance()->addListener (this);

    // Uses a manager that already exists; without one there is no model and the strip stays empty.
    if (auto* packs = SoundPacksManager::getInstanceWithoutCreating())
        m_model = packs->getModel (MediaType::Slideshow);
    if (m_model != nullptr)
        m_model->addListener (this);

    m_content = std::make_unique<ContentComponent> (*this);
    // There are no slides yet, so this leaves an empty strip; updateItems() fills it once the
    // model reports its packs.
    m_content->recreateItems();
    // Lets the slideshow hear presses on the strip too, which is how a drag there stops the timer.
    m_content->addMouseListener (this, false);
    addAndMakeVisible (*m_content);

    m_buttonLookAndFeel = std::make_unique<CircleButtonLaF>();

    const auto makeButton = [this] (const char* name, juce::juce_wchar glyph)
    {
        auto button = std::make_unique<VTCircleIconButton> (name, (VTIcomoonIcons::ICON)glyph, false);
        button->setSize (34, 34);
        button->setLookAndFeel (m_buttonLookAndFeel.get());
        button->addListener (this);
        addAndMakeVisible (*button);
        // The buttons start fully transparent and appear when the mouse enters.
        button->setAlpha (0.0f);
        return button;
    };
    m_previousButton = makeButton ("previous", previousGlyph);
    m_nextButton = makeButton ("next", nextGlyph);

    startTimer (stepIntervalMs);
    setButtonColours();
}

HomePageSlideshow::~HomePageSlideshow()
{
    animator().cancelAnimation (m_previousButton.get(), false);
    animator().cancelAnimation (m_nextButton.get(), false);
    // Done while the strip still exists; it is destroyed a few lines further down.
    m_content->removeMouseListener (this);
    m_head = nullptr;
    if (m_model != nullptr)
        m_model->removeListener (this);
    stopTimer();
    m_model.reset();
    // The strip's items unregister from thumbnails through their slides, so it has to go before
    // m_slides.
    m_content.reset();
    m_slides.clear();
    // A look-and-feel must not be destroyed while a component still uses it, so both buttons let
    // go of theirs first.
    m_nextButton->setLookAndFeel (nullptr);
    m_previousButton->setLookAndFeel (nullptr);
    m_nextButton.reset();
    m_previousButton.reset();
    m_buttonLookAndFeel.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

juce::Button& HomePageSlideshow::getPreviousButton() const
{
    return *m_previousButton;
}

juce::Button& HomePageSlideshow::getNextButton() const
{
    return *m_nextButton;
}

void HomePageSlideshow::setButtonColours()
{
    for (auto* button : { m_previousButton.get(), m_nextButton.get() })
    {
        // The look-and-feel uses this colour for the glyph and, darkened, for the outline.
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::black.withAlpha ((juce::uint8)0x80));
    }
}

void HomePageSlideshow::appColourThemeChanged()
{
    setButtonColours();
}

void HomePageSlideshow::resized()
{
    // The strip is not placed here, as it follows through parentSizeChanged(). At 1000 by 300 the
    // 34 px buttons sit at y = 236, with x = 18 and x = 948.
    m_previousButton->setTopLeftPosition (18, getHeight() - m_previousButton->getHeight() - 30);
    m_nextButton->setTopLeftPosition (getWidth() - m_nextButton->getWidth() - 18, getHeight() - m_nextButton->getHeight() - 30);
}

void HomePageSlideshow::buttonClicked (juce::Button* button)
{
    if (button == m_nextButton.get())
        m_content->next();
    else if (button == m_previousButton.get())
        m_content->previous();
    else
        return;
    // Starts the interval afresh, so an automatic step does not follow right after a click.
    startTimer (stepIntervalMs);
}

void HomePageSlideshow::timerCallback()
{
    m_content->next();
}

void HomePageSlideshow::mouseDown (const juce::MouseEvent& e)
{
    // Holds back automatic steps while the mouse is down; mouseUp() starts the timer again.
    stopTimer();
    // Presses on the strip reach it directly; a press beside it still starts a drag from here.
    if (e.eventComponent == this)
        m_content->mouseDown (e.getEventRelativeTo (m_content.get()));
}

void HomePageSlideshow::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        m_content->forgetPress();
    startTimer (stepIntervalMs);
}

void HomePageSlideshow::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The strip passes its wheel on to us as its parent and tells us again as its listener: take it once.
    if (e.eventComponent != this)
        return;
    // Sideways movement of 0.5 or less is ignored, and vertical movement is not looked at.
    if (wheel.deltaX > 0.5f)
        m_content->next();
    else if (wheel.deltaX < -0.5f)
        m_content->previous();
}

void HomePageSlideshow::mouseEnter (const juce::MouseEvent&)
{
    fadeButtonsIn();
    repaint();
}

void HomePageSlideshow::mouseExit (const juce::MouseEvent& e)
{
    // Moving between the strip and a button stays inside: only leaving the slideshow fades the buttons out.
    if (!getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()))
        fadeButtonsOut();
    repaint();
}

void HomePageSlideshow::fadeButtonsIn()
{
    for (auto* button : { m_previousButton.get(), m_nextButton.get() })
    {
        // A button that is only partly faded in starts again from transparent.
        if (button->isVisible() && button->getAlpha() >= 1.0f)
            continue;
        button->setAlpha (0.0f);
        button->setVisible (true);
        animator().animateComponent (button, button->getBounds(), 1.0f, fadeMs, false, 1.0, 1.0);
    }
}

void HomePageSlideshow::fadeButtonsOut()
{
    for (auto* button : { m_previousButton.get(), m_nextButton.get() })
        if (button->isVisible())
            animator().fadeOut (button, fadeMs);
}

// The index is not used: the neighbours are linked in a ring, so the ring is rebuilt as a whole.
void HomePageSlideshow::itemRemoved (int)
{
    updateItems();
}

void HomePageSlideshow::itemAdded (int)
{
    updateItems();
}

void HomePageSlideshow::modelChanged()
{
    if (m_model == nullptr)
        return;
    {
        const juce::ScopedLock lock (m_model->getLock());
        // A rebuild sends the strip back to its start, so it is skipped when the slides still show
        // visible packs that are in the model and the counts agree.
        if (m_model->size() == m_slides.size())
        {
            juce::Array<VTSoundPack*> inModel;
            for (int i = 0; i < m_model->size(); ++i)
                inModel.add (m_model->getDataPointer (i).get());
            bool same = true;
            for (auto* slide : m_slides)
                if (slide->pack == nullptr || !slide->pack->visible || !inModel.contains (slide->pack.get()))
                    same = false;
            if (same)
                return;
        }
    }
    updateItems();
}

void HomePageSlideshow::updateItems()
{
    // While the model is loading, the slides on show are kept, and a later notice does the
    // rebuild.
    if (m_model == nullptr || m_model->isLoading())
        return;

    // The loads fill the model on task threads: the packs are copied out under its lock.
    juce::Array<std::shared_ptr<VTSoundPack>> packs;
    {
        const juce::ScopedLock lock (m_model->getLock());
        // Walks backwards, so packs A, B, C are linked as C, B, A.
        for (int i = m_model->size() - 1; i >= 0; --i)
        {
            auto pack = m_model->getDataPointer (i);
            if (pack == nullptr || !pack->visible)
                continue;
            // Gives the slide a thumbnail object its items can listen to and load, even if the
            // pack came without one.
            if (pack->rectThumbnail == nullptr)
                pack->rectThumbnail = std::make_shared<VTThumbnail>();
            packs.add (pack);
        }
    }

    // The items refer to the slides: they go first.
    m_head = nullptr;
    // With a null head this only empties the strip, which detaches the items from their thumbnails
    // while the slides still exist.
    m_content->recreateItems();
    m_slides.clear();

    HomePageSlide* previous = nullptr;
    for (const auto& pack : packs)
    {
        auto* slide = m_slides.add (new HomePageSlide());
        slide->pack = pack;
        slide->thumbnail = pack->rectThumbnail;
        slide->opener = m_opener;
        if (previous == nullptr)
            m_head = slide;
        else
        {
            previous->right = slide;
            slide->left = previous;
        }
        previous = slide;
    }

    if (!m_slides.isEmpty())
    {
        auto* first = m_slides.getFirst();
        auto* last = m_slides.getLast();
        // Closes the ring, so walking left or right meets no null. A single slide becomes its own
        // neighbour on both sides.
        first->left = last;
        last->right = first;
        // For packs A, B, C the head is A, and going right gives A, C, B. A strip of three
        // therefore opens with C in the middle and moves on to B.
        m_head = last;
    }

    m_content->recreateItems();
    // The strip may have kept its size, in which case setBounds() did not lay out the new items.
    m_content->resized();
}
