/*
 * Builds the form that creates or edits a collection, and the window that takes its height from
 * it. The constructor fills the form from a given pack; done() checks the fields, writes them to
 * that pack or a new one, and hands it to addOrEditPackAsync. With a task from setInfo, the save
 * becomes the import's post action and the dialog closes at once. Otherwise m_saving holds back a
 * second DONE until saveFinished gets the answer on the message thread. The height follows the
 * rows of tags, so getFormHeight and resized must measure the tag field alike.
 */
#include "ui/dialogs/VTCreateSoundPackDialog.h"

#include "app/MediaLibHelper.h"
#include "audio/VTAudioFormatManager.h"
#include "core/DetachedJob.h"
#include "core/VTLogger.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "library/UserInfoManager.h"
#include "model/ImageCacher.h"
#include "model/PictureReader.h"
#include "model/VTThumbnail.h"
#include "model/VTUser.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/lookandfeel/VTModalWindowLookAndFeel.h"

#include <BinaryData.h>

namespace
{
const juce::String headerText ("Create a new collection");
const juce::String syncText ("Sync this collection");
const juce::String unsyncText ("Unsync this collection");
const juce::String noTitleMessage ("Please add a tittle");
const juce::String noDescriptionMessage ("Please add a description");
const juce::String noPreviewMessage ("Preview file not exist");
const juce::String noImageMessage ("Image file not exist");
const juce::String saveFailedMessage ("The collection could not be saved");
const juce::String imageChooserTitle ("Please select an image...");
const juce::String previewChooserTitle ("Please select the audio file you want to import...");
const juce::String imagePatterns ("*.png;*.jpg;*.jpeg;*.bmp");
// Icon of the switch when it is off; syncChanged adds 1 for the on state, giving 0xE949.
constexpr int syncGlyph = 0xE948;
constexpr int expandedGlyph = 0xE98D;
constexpr int collapsedGlyph = 0xE98A;
constexpr int formWidth = 330;
// Height with a single row of tags; getFormHeight adds what further rows need. The background is
// scaled to 330 by 506, the same size as this form.
constexpr int formHeight = 506;
constexpr int fieldWidth = 264;
constexpr int fieldHeight = 38;

juce::Image placeholderImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// Preview and image are optional, so an empty path passes. What fails is a chosen file that is no
// longer there when DONE is pressed.
bool namesExistingFile (const juce::String& path)
{
    return path.isEmpty() || juce::File (path).existsAsFile();
}

// Nothing chosen becomes the default juce::File, so the save receives a file argument in either
// case.
juce::File fileOfPath (const juce::String& path)
{
    return path.isEmpty() ? juce::File() : juce::File (path);
}

/** The follow-up of the save: once the pack exists on the service (or offline), the items join it. It asks
    the save's own action whether the save went through: nothing is added to a pack that was not made. */
std::shared_ptr<PostTaskAction> makeAddItemsAction (std::shared_ptr<VTSoundPack> pack, juce::Array<juce::int64> ids)
{
    auto action = std::make_shared<PostTaskAction>();
    // The lambda has to ask its own action whether it failed. The weak pointer allows that without
    // the action keeping itself alive through the function it stores.
    std::weak_ptr<PostTaskAction> weakAction = action;
    action->setPostAction (
        [weakAction, pack, ids]
        {
            auto self = weakAction.lock();
            if ((self != nullptr && self->hasFailed()) || ids.isEmpty())
                return true;
            // The key is built when this runs, after the save, and not when the action is made: a
            // new pack goes into the save with the id -1, so a key taken earlier could not name
            // the saved pack.
            if (auto* packs = SoundPacksManager::getInstance())
                packs->addToPackAsync (SoundPackId { SoundPackId::keyOf (pack->id, pack->offline), pack->type }, ids, nullptr);
            return true;
        });
    return action;
}
} // namespace

//==============================================================================
VTCreateSoundPackDialogContent::RoundedImageComponent::RoundedImageComponent (const juce::String& name,
                                                                              const juce::Image& placeholder)
    : juce::ImageComponent (name), m_placeholder (placeholder)
{
    setImagePlacement (juce::RectanglePlacement::stretchToFit);
}

// Replaces the base class's drawing to clip the picture to corners of radius 7. An invalid image
// falls back to the placeholder, which is why showPicture can bring the placeholder back by
// setting an empty image.
void VTCreateSoundPackDialogContent::RoundedImageComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    juce::Path clip;
    clip.addRoundedRectangle (bounds, 7.0f);
    g.reduceClipRegion (clip);
    const auto& image = getImage().isValid() ? getImage() : m_placeholder;
    if (image.isValid())
        g.drawImage (image, bounds, juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
VTCreateSoundPackDialogContent::VTCreateSoundPackDialogContent (PackType type, std::shared_ptr<VTSoundPack> pack)
    : m_type (type)
    , m_imageThumbnail ("imageThumbnail",
                        placeholderImage (BinaryData::ImagePlaceholder_png, BinaryData::ImagePlaceholder_pngSize))
    , m_previewThumbnail ("audioThumbnail",
                          placeholderImage (BinaryData::PreviewPlaceholder_png, BinaryData::PreviewPlaceholder_pngSize))
{
    // Rescaled once per process: every dialog shows the same picture at the same size.
    static const juce::Image scaledBackground
        = ImageCacher::getImageFromBinaryData (BinaryData::DialogBackground_png, BinaryData::DialogBackground_pngSize, 330, 506);
    m_background = scaledBackground;

    m_header.setName ("headerLabel");
    m_header.setText (headerText, juce::dontSendNotification);
    m_header.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (36.0f));
    m_header.setJustificationType (juce::Justification::centredTop);
    // A header wider than the dialog may squeeze a little rather than lose letters.
    m_header.setMinimumHorizontalScale (0.8f);
    addAndMakeVisible (m_header);

    m_title.setCornerRadius (20.0f);
    addAndMakeVisible (m_title);

    m_description.setCornerRadius (7.0f);
    m_description.setMultiLine (true, true);
    m_description.setReturnKeyStartsNewLine (true);
    // Makes the form hear clicks in the text field itself: mouseUp uses them to expand a collapsed
    // description.
    m_description.addMouseListener (this, false);
    addAndMakeVisible (m_description);

    m_sideButton.addListener (this);
    addAndMakeVisible (m_sideButton);

    VTContentDialogs::installTagsEditor (m_tags, this);
    m_tags.setTotalStrings (VTContentDialogs::getTagFieldVocabulary());
    addAndMakeVisible (m_tags);

    addAndMakeVisible (m_imageThumbnail);
    addAndMakeVisible (m_previewThumbnail);

    for (auto* button : { &m_imageBrowse, &m_previewBrowse })
    {
        button->addListener (this);
        // Hover events of the icon and of its link below both arrive in mouseEnter, which keeps
        // the two highlighted as a pair.
        button->addMouseListener (this, true);
        addAndMakeVisible (button);
    }
    for (auto* link : { &m_imageLink, &m_previewLink })
    {
        auto& look = link->getLinkLookAndFeel();
        look.m_useGraphicsFont = false;
        look.m_font = VTFonts::getInstance()->getFont ((VTFonts::Names)15).withHeight (16.5f);
        link->addListener (this);
        link->addMouseListener (this, true);
        addAndMakeVisible (link);
    }

    auto& syncLook = m_sync.getIconWithTextLookAndFeel();
    syncLook.m_underlineWhenOn = true;
    syncLook.m_toggledIcon = (VTIcomoonIcons::ICON)syncGlyph;
    m_sync.addListener (this);
    // 160 is the width resized() gives the switch, and both captions have to fit into it.
    VTContentDialogs::fitSwitchText (m_sync, 160, { syncText, unsyncText });
    addAndMakeVisible (m_sync);

    m_create.addListener (this);
    addAndMakeVisible (m_create);

    m_hideListBoxListener = std::make_unique<HideListBoxMouseListener> (m_tags);
    addMouseListener (m_hideListBoxListener.get(), true);

    if (pack != nullptr)
    {
        m_pack = std::move (pack);
        m_title.setText (m_pack->name, false);
        m_description.setText (m_pack->description, false);
        // The form is already a listener of the switch, so for a synced pack this notification
        // runs syncChanged and sets icon and caption. An unsynced pack changes no state and keeps
        // the look set above.
        m_sync.setToggleState (m_pack->synced, juce::sendNotificationSync);
        if (m_pack->styles.isNotEmpty())
        {
            m_tags.setText (m_pack->styles);
            // The form has no parent and no size yet. Should this lead to chipsChanged, no dialog
            // is found and resized() returns early; the dialog's constructor takes the height
            // afterwards.
            m_tags.update();
        }
    }

    m_header.setColour (juce::Label::textColourId, juce::Colours::white);
    for (auto* link : { &m_imageLink, &m_previewLink })
        link->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    for (juce::Button* button : std::initializer_list<juce::Button*> { &m_sideButton, &m_imageBrowse, &m_previewBrowse, &m_sync })
    {
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::white.brighter (0.4f));
    }

    updateFeaturesState();
}

VTCreateSoundPackDialogContent::~VTCreateSoundPackDialogContent()
{
    m_tags.removeListener (this);
    m_description.removeMouseListener (this);
    // All of these buttons are treated alike, though only the browse and link buttons were given a
    // mouse listener; JUCE ignores the removal of one that was not added.
    for (juce::Button* button : std::initializer_list<juce::Button*> { &m_sideButton, &m_imageBrowse, &m_previewBrowse,
                                                                       &m_imageLink, &m_previewLink, &m_sync, &m_create })
    {
        button->removeListener (this);
        button->removeMouseListener (this);
    }
    // Must come before the unique_ptr frees the listener, or the component would be left with a
    // dangling pointer.
    removeMouseListener (m_hideListBoxListener.get());
}

// The task decides how done() saves: with one, the save waits for the import. Its folder name
// replaces a title the constructor took from a pack; a null task leaves the title alone.
void VTCreateSoundPackDialogContent::setInfo (const std::shared_ptr<PostImportTask>& task)
{
    m_task = task;
    if (m_task != nullptr)
        m_title.setText (m_task->m_folderName, false);
}

// Names and ids are collected in one pass, so they stay in the same order. Two tags Ambient and
// House with the ids 3 and 8 give "Ambient, House" and {3, 8}; the separator after the last name
// is trimmed. Without tags both parts are empty.
std::pair<juce::String, juce::Array<int>> VTCreateSoundPackDialogContent::stylesOf (const std::vector<juce::String>& texts)
{
    juce::String names;
    juce::Array<int> ids;
    for (const auto& found : VTContentDialogs::findTags (texts))
    {
        names << found.text << ", ";
        ids.add (VTContentDialogs::wireIdOf (*found.tag));
    }
    return { names.trimCharactersAtEnd (", "), ids };
}

// Derives the chooser's filter from the registered audio formats, so it follows whatever they can
// open and no list is kept by hand. The patterns are joined with semicolons, the form the file
// chooser expects.
juce::String VTCreateSoundPackDialogContent::getPreviewPatterns()
{
    VTAudioFormatManager formats;
    formats.registerBasicFormats();
    juce::StringArray patterns;
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        for (auto extension : formats.getKnownFormat (i)->getFileExtensions())
        {
            extension = extension.trim();
            // A blank extension would otherwise turn into the pattern "*.".
            if (extension.isEmpty())
                continue;
            // Formats may give extensions with or without the dot: ".wav" and "wav" both become
            // "*.wav", and the test below, which ignores case, keeps just one of them.
            const auto pattern = extension.startsWithChar ('.') ? "*" + extension : "*." + extension;
            if (!patterns.contains (pattern, true))
                patterns.add (pattern);
        }
    return patterns.joinIntoString (";");
}

//==============================================================================
void VTCreateSoundPackDialogContent::paint (juce::Graphics& g)
{
    VTContentDialogs::paintBackground (g, getLocalBounds(), m_background);
}

void VTCreateSoundPackDialogContent::resized()
{
    const int w = getWidth();
    // Nothing can be laid out before the form has a size; setSize brings the call again.
    if (w <= 0 || getHeight() <= 0)
        return;
    const int x = (w - fieldWidth) / 2;
    m_header.setBounds ((w - 220) / 2, 14, 220, 78);
    m_title.setBounds (x, 98, fieldWidth, fieldHeight);
    m_description.setBounds (x, 147, fieldWidth, m_descriptionExpanded ? 76 : fieldHeight);
    // Lies inside the description's right edge, ending at 232 + 24 = 256 of its 264 pixels. It was
    // added after the description and is therefore drawn above it.
    m_sideButton.setBounds (x + 232, 147, 24, fieldHeight);
    // The tag field is as tall as its rows of chips need, so that none is cut; what lies under it moves down by
    // the rows beyond the first, whichever way the description stands (the form's height follows the tags only).
    const int tagsHeight = m_tags.getHeightForChips (fieldWidth, fieldHeight);
    // One row of 38 gives 0. A tag field 70 tall gives 32, and everything from the thumbnails down
    // to the create button moves by that much.
    const int dy = tagsHeight - fieldHeight;
    // The gap to the description is 10 pixels either way: expanded it ends at 147 + 76 = 223,
    // collapsed at 147 + 38 = 185. Expanded with one row, the tags end at 271, still above the
    // thumbnails at 282.
    m_tags.setBounds (x, m_descriptionExpanded ? 233 : 195, fieldWidth, tagsHeight);
    m_imageThumbnail.setBounds (x, 282 + dy, 55, 55);
    m_previewThumbnail.setBounds (x, 347 + dy, 55, 55);
    m_imageBrowse.setBounds (m_imageThumbnail.getX() + 71, 287 + dy, 34, 44);
    m_previewBrowse.setBounds (m_imageThumbnail.getX() + 71, 352 + dy, 34, 44);
    m_imageLink.setBounds (m_imageBrowse.getX() + 38, 287 + dy, 150, 44);
    m_previewLink.setBounds (m_imageBrowse.getX() + 38, 352 + dy, 150, 44);
    m_sync.setBounds (m_previewThumbnail.getX(), 410 + dy, 160, 26);
    m_create.setBounds ((w - 126) / 2, 441 + dy, 126, 42);
}

// Grows by the same amount as dy in resized(). With a tag field 70 tall the form is 506 + 70 - 38
// = 538 high, and the create button, ending at 515, keeps the 23 pixels below it that it has with
// one row.
int VTCreateSoundPackDialogContent::getFormHeight() const
{
    return formHeight + m_tags.getHeightForChips (fieldWidth, fieldHeight) - fieldHeight;
}

void VTCreateSoundPackDialogContent::chipsChanged (VTTagsTextEditor*)
{
    // The dialog takes the form's height, and lays the form out again as it does.
    auto* dialog = findParentComponentOfClass<VTCreateSoundPackDialog>();
    // setSize leads to a new layout only if the size really changes. When the height already fits,
    // or the form is not in a dialog yet, resized() has to be called directly.
    if (dialog != nullptr && dialog->getHeight() != getFormHeight())
        dialog->setSize (dialog->getWidth(), getFormHeight());
    else
        resized();
}

void VTCreateSoundPackDialogContent::setVisible (bool shouldBeVisible)
{
    juce::Component::setVisible (shouldBeVisible);
    // Closed on showing and on hiding alike, so the tag list is not found open when the form
    // returns.
    m_tags.setListBoxVisible (false);
}

void VTCreateSoundPackDialogContent::mouseEnter (const juce::MouseEvent&)
{
    // Both buttons get the state worked out from the two together, so pointing at the link lights
    // up the icon too, and the other way round.
    const auto pair = [] (juce::Button& a, juce::Button& b)
    {
        const bool over = a.isMouseOver (false) || b.isMouseOver (false);
        const auto state = over ? juce::Button::buttonOver : juce::Button::buttonNormal;
        a.setState (state);
        b.setState (state);
    };
    pair (m_imageBrowse, m_imageLink);
    pair (m_previewBrowse, m_previewLink);
}

void VTCreateSoundPackDialogContent::mouseUp (const juce::MouseEvent&)
{
    // Acts only while the description is collapsed, so a click into the expanded text does not
    // fold it away. triggerClick takes the side button's usual route through buttonClicked to
    // toggleDescription.
    if (!m_descriptionExpanded)
        m_sideButton.triggerClick();
}

void VTCreateSoundPackDialogContent::dropdownButtonClicked (VTTagsTextEditor*, bool isOn)
{
    // Opening the tag list folds the description so that the list gets its room; toggleDescription
    // does the opposite and closes the list when the description expands.
    if (isOn && m_descriptionExpanded)
        toggleDescription();
}

// A disabled feature hides the switch, a blocked one shows it without letting it be used. Neither
// changes the toggle state, which done() reads in any case.
void VTCreateSoundPackDialogContent::updateFeaturesState()
{
    const auto state = getFeatureState (Feature::collectionSync);
    m_sync.setVisible (state != FeatureState::disabled);
    m_sync.setEnabled (state != FeatureState::blocked);
}

void VTCreateSoundPackDialogContent::buttonClicked (juce::Button* button)
{
    if (button == &m_sideButton)
        toggleDescription();
    else if (button == &m_imageBrowse || button == &m_imageLink)
        handleImagePreview();
    else if (button == &m_previewBrowse || button == &m_previewLink)
        handleAudioPreview();
    else if (button == &m_sync)
        syncChanged();
    else if (button == &m_create)
        done();
}

void VTCreateSoundPackDialogContent::toggleDescription()
{
    m_descriptionExpanded = !m_descriptionExpanded;
    auto& look = m_sideButton.getIconWithTextLookAndFeel();
    if (m_descriptionExpanded)
    {
        m_description.setCornerRadius (7.0f);
        look.m_icon = (VTIcomoonIcons::ICON)expandedGlyph;
        // Closing the list is an off event, and dropdownButtonClicked reacts to on events alone,
        // so the two methods do not keep calling each other.
        if (m_tags.getDropdownToggleState())
            m_tags.getDropdownButton().setToggleState (false, juce::sendNotificationSync);
    }
    else
    {
        m_description.setCornerRadius (22.0f);
        look.m_icon = (VTIcomoonIcons::ICON)collapsedGlyph;
    }
    m_sideButton.repaint();
    // The heights of the description and the position of the tags depend on the flag, while the
    // form's own height does not, so a fresh layout is enough and the dialog keeps its size.
    resized();
}

void VTCreateSoundPackDialogContent::syncChanged()
{
    const bool on = m_sync.getToggleState();
    m_sync.getIconWithTextLookAndFeel().m_toggledIcon = (VTIcomoonIcons::ICON) (syncGlyph + (on ? 1 : 0));
    const auto& text = on ? unsyncText : syncText;
    if (m_sync.getButtonText() != text)
        m_sync.setButtonText (text);
    m_sync.repaint();
}

void VTCreateSoundPackDialogContent::handleImagePreview()
{
    auto& chooser = VTContentDialogs::fileChooser();
    if (chooser == nullptr)
        return;
    // The answer may come after the dialog has closed, so the callback holds a pointer that turns
    // null with the form.
    juce::Component::SafePointer<VTCreateSoundPackDialogContent> self (this);
    chooser (imageChooserTitle, juce::File::getSpecialLocation (juce::File::userHomeDirectory), imagePatterns,
             [self] (const juce::File& file)
             {
                 // A default file is what arrives when nothing was picked; the earlier choice and
                 // its caption then stay.
                 if (self == nullptr || file == juce::File())
                     return;
                 self->m_imagePath = file.getFullPathName();
                 self->m_imageLink.setButtonText (file.getFileName());
                 self->showPicture (file);
             });
}

void VTCreateSoundPackDialogContent::showPicture (const juce::File& file)
{
    // The placeholder shows until the picture is read, and stays when it cannot be. The picture is outside input
    // (its header may declare gigabytes, its bytes may be cut short): read by the bounded reader, on a thread of
    // its own; only the last pick's picture is shown.
    m_imageThumbnail.setImage ({});
    // Each pick takes a new number. If the first picture is still being read when a second is
    // chosen, the counter stands at 2 and the result carrying 1 is dropped.
    const auto pick = ++m_picturePicks;
    juce::Component::SafePointer<VTCreateSoundPackDialogContent> self (this);
    const bool started = DetachedJob::start (
        [self, file, pick]
        {
            const auto picture = PictureReader::load (file);
            // The worker does no more than read the file. The counter and the thumbnail are used
            // on the message thread, which is why they need no lock.
            juce::MessageManager::callAsync (
                [self, picture, pick]
                {
                    if (self != nullptr && self->m_picturePicks == pick)
                        self->m_imageThumbnail.setImage (picture);
                });
        });
    // Without a thread the placeholder stays on show, but the chosen path is already stored and is
    // still used by the save.
    if (!started)
        VTLogger::writeToLog ("Create collection: no thread to read the chosen picture", LogLevel::Error);
}

void VTCreateSoundPackDialogContent::handleAudioPreview()
{
    auto& chooser = VTContentDialogs::fileChooser();
    if (chooser == nullptr)
        return;
    juce::Component::SafePointer<VTCreateSoundPackDialogContent> self (this);
    // The patterns are worked out anew each time the chooser opens. The picked file is not opened
    // here; done() later checks that it still exists.
    chooser (previewChooserTitle, juce::File::getSpecialLocation (juce::File::userHomeDirectory), getPreviewPatterns(),
             [self] (const juce::File& file)
             {
                 if (self == nullptr || file == juce::File())
                     return;
                 self->m_previewPath = file.getFullPathName();
                 self->m_previewLink.setButtonText (file.getFileName());
             });
}

void VTCreateSoundPackDialogContent::done()
{
    if (m_saving)
        return;

    // The order of the rows is the order of reporting: one message is shown per DONE, and a
    // missing title comes before a missing description, preview or image. The pointers refer to
    // constants of this file, so no text is copied.
    const std::pair<bool, const juce::String*> checks[] = {
        { m_title.getText().isEmpty(), &noTitleMessage },
        { m_description.getText().isEmpty(), &noDescriptionMessage },
        { !namesExistingFile (m_previewPath), &noPreviewMessage },
        { !namesExistingFile (m_imagePath), &noImageMessage },
    };
    for (const auto& [failed, message] : checks)
        if (failed)
        {
            VTContentDialogs::showInputError (*message, findParentComponentOfClass<IVTDialog>());
            return;
        }

    const auto [styleNames, styleIds] = stylesOf (m_tags.getTagsTexts());

    std::shared_ptr<VTSoundPack> pack;
    if (m_pack != nullptr)
    {
        pack = m_pack;
    }
    else
    {
        // A save that failed made nothing: the same new pack goes again.
        if (m_newPack == nullptr)
        {
            m_newPack = std::make_shared<VTSoundPack>();
            m_newPack->type = m_type;
            m_newPack->id = -1;
            const auto user = UserInfoManager::getInstance()->getCurrentUser();
            // True without a user or with permissions of 0 or less; a user with permissions of 1,
            // for example, makes a pack that starts out not visible.
            m_newPack->visible = user == nullptr || user->permissions.load() <= 0;
            m_newPack->created = VTTime (juce::Time::currentTimeMillis());
            m_newPack->thumbnail = std::make_shared<VTThumbnail>();
            m_newPack->thumbnail->setThumbnailURL ({});
        }
        pack = m_newPack;
    }
    // Written on each DONE, so a repeated save carries what the form holds now and not the values
    // of the failed attempt.
    pack->name = m_title.getText();
    pack->description = m_description.getText();
    pack->synced = m_sync.getToggleState();
    pack->styleIds = styleIds;
    pack->styles = styleNames;

    const auto preview = fileOfPath (m_previewPath);
    const auto image = fileOfPath (m_imagePath);

    if (m_task != nullptr)
    {
        // The save waits for the import; the action holds copies only and takes the items from its task.
        std::weak_ptr<PostImportTask> weakTask = m_task;
        m_task->setPostAction (
            [weakTask, pack, preview, image]
            {
                auto task = weakTask.lock();
                if (task == nullptr)
                    return false;
                // Gathered when the import has ended, because the list of items may not be
                // complete at the time DONE is pressed.
                juce::Array<juce::int64> ids;
                for (auto* item : task->m_files)
                    if (item != nullptr)
                        ids.add (MediaLibHelper::getListId (*item));
                if (auto* packs = SoundPacksManager::getInstance())
                    packs->addOrEditPackAsync (pack, preview, image, makeAddItemsAction (pack, ids));
                return true;
            });
        if (onDone != nullptr)
            onDone();
        return;
    }

    // Without items to add the dialog stays until the save answers: a failure keeps what the user typed.
    m_saving = true;
    m_create.setEnabled (false);
    auto action = std::make_shared<PostTaskAction>();
    std::weak_ptr<PostTaskAction> weakAction = action;
    juce::Component::SafePointer<VTCreateSoundPackDialogContent> self (this);
    action->setPostAction (
        [weakAction, self]
        {
            auto finished = weakAction.lock();
            // Read here and passed on as a plain bool, since the action may no longer exist when
            // the message is handled.
            const bool failed = finished != nullptr && finished->hasFailed();
            juce::MessageManager::callAsync (
                [self, failed]
                {
                    if (self != nullptr)
                        self->saveFinished (failed);
                });
            return true;
        });
    SoundPacksManager::getInstance()->addOrEditPackAsync (pack, preview, image, action);
}

// Runs on the message thread and ends the wait begun in done(). After a failure the form stays
// open with its input and its new pack, ready for another try.
void VTCreateSoundPackDialogContent::saveFinished (bool failed)
{
    m_saving = false;
    m_create.setEnabled (true);
    if (failed)
    {
        VTContentDialogs::showInputError (saveFailedMessage, findParentComponentOfClass<IVTDialog>());
        return;
    }
    // Dropped before the dialog is told to close, so that a further DONE on this form would start
    // a new pack and not save this one again.
    m_newPack.reset();
    if (onDone != nullptr)
        onDone();
}

//==============================================================================
VTCreateSoundPackDialog::VTCreateSoundPackDialog (PackType type, std::shared_ptr<VTSoundPack> pack)
    : IVTDialog ("Create collection", std::make_unique<VTModalWindowLookAndFeel>())
{
    setDarkTopMaskMainWindowVisible (true);
    m_content = std::make_unique<VTCreateSoundPackDialogContent> (type, std::move (pack));
    // The content has to exist first, because its tags set the height: a pack whose styles fill
    // several rows opens in a taller dialog.
    setSize (formWidth, m_content->getFormHeight());
    setUsingNativeTitleBar (false);
    setTitleBarHeight (0);
    // The dialog owns the content and destroys it in its own destructor, so the captured pointer
    // stays valid for as long as the callback exists.
    m_content->onDone = [this] { close(); };
    installContent (*m_content);
}

VTCreateSoundPackDialog::~VTCreateSoundPackDialog()
{
    // The window gives up the content before it is deleted, so it is not left holding a pointer to
    // a destroyed component.
    releaseContent (*m_content);
    m_content.reset();
}

void VTCreateSoundPackDialog::show()
{
    applyAnimations (getWidth(), getHeight());
    setDarkTopMaskMainWindowVisible (true);
    setVisible (true);
    // Bringing the dialog forward also requests the keyboard focus, so this is skipped while a
    // parent keeps it off screen.
    if (isShowing())
        toFront (true);
}
