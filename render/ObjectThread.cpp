#include "render/ObjectThread.h"

namespace Render {

ObjectThread::ObjectThread(const char* name, int32_t queueBound, bool holdsGpu) : thread_(name), holdsGpu_(holdsGpu)
{
    thread_.semaphore().setMax(queueBound);
    thread_.setIdleHandler([this] { held_.reset(); });
    // Before every task, not inside a closure around it: a task closure that
    // stays small is kept inside its std::function without an allocation.
    thread_.setTaskPrologue([this] { hold(); });
    // The walk posts a task every few microseconds: wait that long before
    // counting as idle, giving up the GPU and sleeping.
    thread_.setIdleSpin(std::chrono::microseconds(50));
}

ObjectThread::~ObjectThread()
{
    // The thread lets go of the lock as it ends.
    thread_.stop();
}

void ObjectThread::hold()
{
    if (holdsGpu_ && !held_) held_.emplace();
}

}  // namespace Render
