/*
 * Starts a job on a detached thread and reports a failed start as false instead of an exception.
 */
#include "core/DetachedJob.h"

#include <system_error>
#include <thread>

namespace DetachedJob
{
bool start (std::function<void()> job)
{
    if (job == nullptr)
        return false;

    try
    {
        std::thread (std::move (job)).detach();
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}
} // namespace DetachedJob
