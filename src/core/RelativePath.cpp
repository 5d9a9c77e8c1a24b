#include "core/RelativePath.h"

RelativePath::RelativePath (const juce::String& path) : m_path (path)
{
}

RelativePath::RelativePath (const char* path) : m_path (juce::String::fromUTF8 (path))
{
}

RelativePath RelativePath::getChildFile (const juce::String& name) const
{
    if (m_path.isEmpty())
        return RelativePath (name);

    return RelativePath (m_path.endsWithChar ('/') ? m_path + name : m_path + "/" + name);
}

juce::File RelativePath::getFakeFile() const
{
    // Taken once, so that a later change of the working folder does not change the names.
    static const juce::File base = juce::File::getCurrentWorkingDirectory();
    return base.getChildFile (m_path);
}
