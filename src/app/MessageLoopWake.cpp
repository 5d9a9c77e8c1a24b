#include "app/MessageLoopWake.h"

#include <fcntl.h>
#include <unistd.h>

MessageLoopWake::MessageLoopWake()
{
    int ends[2] = { -1, -1 };

    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    m_read = ends[0];
    m_write = ends[1];
    // Reading the bytes is all there is to do: the loop has woken and looks at its quit flag.
    juce::LinuxEventLoop::registerFdCallback (m_read,
                                              [] (int fd)
                                              {
                                                  char bytes[16];
                                                  while (::read (fd, bytes, sizeof (bytes)) > 0)
                                                  {
                                                  }
                                              });
}

MessageLoopWake::~MessageLoopWake()
{
    if (m_read < 0)
        return;

    juce::LinuxEventLoop::unregisterFdCallback (m_read);
    ::close (m_read);
    ::close (m_write);
}

void MessageLoopWake::quit()
{
    juce::JUCEApplicationBase::quit();

    // After the quit message: whichever wait sees the byte also sees that message.
    if (m_write >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (m_write, &byte, 1);
    }
}
