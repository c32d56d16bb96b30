#pragma once

#include <cstddef>
#include <functional>

namespace viruro {

// An FFTW plan with the two buffers it was made for, zeroed at creation. Creation and
// destruction hold the planner lock; execute() allocates nothing. The transforms wrap this
// so that each says only which plan it makes.
class FftwPlan {
public:
    // makePlan receives the input and output buffers and returns the fftwf_plan, or null.
    using PlanMaker = std::function<void*(void* input, void* output)>;

    FftwPlan() = default;
    FftwPlan(std::size_t inputBytes, std::size_t outputBytes, const PlanMaker& makePlan);
    ~FftwPlan();
    FftwPlan(FftwPlan&& other) noexcept;
    FftwPlan& operator=(FftwPlan&& other) noexcept;
    FftwPlan(const FftwPlan&) = delete;
    FftwPlan& operator=(const FftwPlan&) = delete;

    bool isValid() const { return plan_ != nullptr; }
    void* input() const { return input_; }
    void* output() const { return output_; }

    void execute();

private:
    void release();

    void* input_ = nullptr;
    void* output_ = nullptr;
    void* plan_ = nullptr;
};

} // namespace viruro
