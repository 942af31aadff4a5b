#pragma once
// A few threads that share out the indices of one job with the caller, for
// the filters' loops on the CPU. The caller takes part and returns when
// every index has run; one job at a time. A job may also be started and
// joined later, the caller doing other work meanwhile.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace Filters {

class WorkTeam {
public:
    // Member 0 is the caller; the others are threads started here (fewer
    // when the system refuses one).
    explicit WorkTeam(unsigned members);
    ~WorkTeam();
    WorkTeam(const WorkTeam&) = delete;
    WorkTeam& operator=(const WorkTeam&) = delete;

    unsigned members() const { return static_cast<unsigned>(threads_.size()) + 1; }
    using Job = void (*)(void* context, uint32_t index, unsigned member);
    void run(uint32_t count, Job job, void* context);
    // The other members begin; join takes part in what is left and waits
    // for the end.
    void start(uint32_t count, Job job, void* context);
    void join();

private:
    void serve(unsigned member);
    void work(unsigned member);

    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable finished_;
    uint64_t generation_ = 0;
    unsigned busy_ = 0;
    bool stopping_ = false;
    bool started_ = false;
    Job job_ = nullptr;
    void* context_ = nullptr;
    uint32_t count_ = 0;
    std::atomic<uint32_t> next_{0};
    std::vector<std::thread> threads_;
};

}  // namespace Filters
