#include "core/FileSystemWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <glib.h>

namespace
{
// Drop targets read a URI list, so every path is turned into a properly escaped file URI.
juce::String toFileUri (const juce::String& path)
{
    if (!juce::File::isAbsolutePath (path))
        return {};

    auto* uri = g_filename_to_uri (juce::File (path).getFullPathName().toRawUTF8(), nullptr, nullptr);

    if (uri == nullptr)
        return {};

    const auto result = juce::String::fromUTF8 (uri);
    g_free (uri);
    return result;
}
} // namespace

void FileSystemWatcher::performExternalDragDropOfFiles (const juce::StringArray& files, bool)
{
    if (files.isEmpty())
        return;

    juce::Component* source = nullptr;

    for (const auto& mouse : juce::Desktop::getInstance().getMouseSources())
    {
        if (mouse.isDragging())
        {
            source = mouse.getComponentUnderMouse();
            break;
        }
    }

    if (source == nullptr || source->getPeer() == nullptr)
        return;

    juce::StringArray uris;

    for (const auto& file : files)
        if (const auto uri = toFileUri (file); uri.isNotEmpty())
            uris.add (uri);

    if (!uris.isEmpty())
        juce::DragAndDropContainer::performExternalDragDropOfFiles (uris, false, source);
}
