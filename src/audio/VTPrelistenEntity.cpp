#include "audio/VTPrelistenEntity.h"

void VTPrelistenEntity::setData (const juce::String& newName, const juce::String& newUrl, const juce::File& newFile,
                                 const juce::String& newHash, const juce::String& newExtension, std::shared_ptr<VTThumbnail> newThumbnail,
                                 std::function<void()> newShowCallback, AudioPlayList* newPlayList, juce::int64 newLengthHint)
{
    name = newName;
    url = newUrl;
    file = newFile;
    hash = newHash;
    // Only the name's last part can carry an extension: "/" keeps a name with slashes from being a path.
    extension = newExtension.isNotEmpty() ? newExtension : juce::File ("/" + newName.replaceCharacter ('/', '_')).getFileExtension();
    thumbnail = std::move (newThumbnail);
    showCallback = std::move (newShowCallback);
    playList = newPlayList;
    lengthHint = newLengthHint;
}
