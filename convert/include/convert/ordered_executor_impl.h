/*
 * Worker threads take unit numbers in ascending order, compute results without holding the lock
 * and park them in a map of slots, while the calling thread awaits, commits and releases those
 * slots one by one. One mutex guards the slots, the cost in flight and the stop flag, and one
 * condition variable announces changes to them. Since units leave in index order, the unit the
 * calling thread awaits has been taken already or is next in line, so the budget cannot block it
 * forever.
 */
#pragma once
// The template body of ExecuteOrdered; include "convert/ordered_executor.h".

namespace vux::convert::ordered_detail {

// Lives in the map from Take, or FailNext, until Release; once finished it holds either a result
// or an exception.
template <class R>
struct Slot {
  std::optional<R> result;
  std::exception_ptr error;
  std::uint64_t cost = 0;
  bool finished = false;
};

template <class R>
class Run {
 public:
  Run(std::uint64_t units, std::uint64_t budget, const std::function<std::uint64_t(std::uint64_t)>& cost,
      const std::function<R(std::uint64_t)>& produce)
      : units_(units), budget_(budget), cost_(cost), produce_(produce) {}

  void Work() {
    for (;;) {
      std::uint64_t index = 0;
      std::uint64_t cost = 0;
      {
        std::unique_lock lock(mutex_);
        try {
          if (!Take(lock, index, cost)) return;
        } catch (...) {
          FailNext(std::current_exception());
          lock.unlock();
          changed_.notify_all();
          return;
        }
      }
      Slot<R> done;
      try {
        done.result.emplace(produce_(index));
      } catch (...) {
        done.error = std::current_exception();
      }
      {
        std::lock_guard lock(mutex_);
        Slot<R>& slot = slots_[index];
        slot.result = std::move(done.result);
        slot.error = done.error;
        slot.finished = true;
      }
      changed_.notify_all();
    }
  }

  // Waits for unit j; moves its result out, or returns its exception.
  std::exception_ptr Await(std::uint64_t j, std::optional<R>& result) {
    std::unique_lock lock(mutex_);
    // A slot exists as soon as its unit is taken, so finding it is not enough; finished tells that
    // the outcome is in place.
    changed_.wait(lock, [&] {
      auto it = slots_.find(j);
      return it != slots_.end() && it->second.finished;
    });
    Slot<R>& slot = slots_.find(j)->second;
    result = std::move(slot.result);
    return slot.error;
  }

  void Release(std::uint64_t j) {
    {
      std::lock_guard lock(mutex_);
      auto it = slots_.find(j);
      // A slot made by FailNext has cost 0, matching the cost that was never added.
      in_flight_ -= it->second.cost;
      slots_.erase(it);
    }
    changed_.notify_all();
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
  }

 private:
  // Under the lock: hands out the next unit once the budget allows it.
  bool Take(std::unique_lock<std::mutex>& lock, std::uint64_t& index, std::uint64_t& cost) {
    for (;;) {
      if (stop_ || next_ >= units_) return false;
      cost = cost_(next_);
      // The first comparison catches a sum that wraps past 64 bits. With a budget of 100 and 70 in
      // flight, a cost of 40 waits; a cost of 150 waits until nothing is in flight, then runs
      // alone.
      if (in_flight_ == 0 || (in_flight_ + cost >= in_flight_ && in_flight_ + cost <= budget_)) break;
      // Waiting drops the lock, so another worker may take this unit; the loop then starts over
      // with the current next_ and asks its cost afresh.
      changed_.wait(lock);
    }
    index = next_++;
    in_flight_ += cost;
    slots_[index].cost = cost;
    return true;
  }

  // Under the lock: cost threw for unit next_. That unit fails with the
  // exception, as if its produce had thrown, and no further unit is taken;
  // every earlier unit has been handed out already, so the commit loop
  // reaches it.
  void FailNext(std::exception_ptr error) {
    Slot<R>& slot = slots_[next_++];
    slot.error = std::move(error);
    slot.finished = true;
    stop_ = true;
  }

  const std::uint64_t units_;
  const std::uint64_t budget_;
  // Held by reference: both functions must outlive the run.
  const std::function<std::uint64_t(std::uint64_t)>& cost_;
  const std::function<R(std::uint64_t)>& produce_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  std::uint64_t next_ = 0;
  std::uint64_t in_flight_ = 0;
  std::map<std::uint64_t, Slot<R>> slots_;
};

// Stops and joins the workers on every way out, exceptions included.
class WorkerGroup {
 public:
  explicit WorkerGroup(std::function<void()> stop) : stop_(std::move(stop)) {}
  WorkerGroup(const WorkerGroup&) = delete;
  WorkerGroup& operator=(const WorkerGroup&) = delete;
  ~WorkerGroup() { Join(); }
  void Add(std::thread thread) { threads_.push_back(std::move(thread)); }
  // May run twice, explicitly and from the destructor; the second call finds no threads left.
  void Join() {
    stop_();
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
    threads_.clear();
  }

 private:
  std::function<void()> stop_;
  std::vector<std::thread> threads_;
};

}  // namespace vux::convert::ordered_detail

namespace vux::convert {

template <class R>
bool ExecuteOrdered(std::uint64_t units, int jobs, std::uint64_t budget,
                    const std::function<std::uint64_t(std::uint64_t)>& cost,
                    const std::function<R(std::uint64_t)>& produce,
                    const std::function<bool(std::uint64_t, R&)>& commit) {
  if (units == 0) return true;
  const int workers = OrderedWorkerCount(units, jobs);
  if (workers <= 1) {
    bool ok = true;
    for (std::uint64_t i = 0; i < units && ok; ++i) {
      R result = produce(i);
      ok = commit(i, result);
    }
    return ok;
  }

  ordered_detail::Run<R> run(units, budget, cost, produce);
  // Declared after run, so it is destroyed first and no worker outlives the state it uses.
  ordered_detail::WorkerGroup group([&run] { run.Stop(); });
  for (int w = 0; w < workers; ++w) group.Add(std::thread([&run] { run.Work(); }));

  bool ok = true;
  std::exception_ptr failure;
  for (std::uint64_t j = 0; j < units && ok; ++j) {
    std::optional<R> result;
    failure = run.Await(j, result);
    if (!failure) ok = commit(j, *result);
    // Frees the result before Release gives its cost back to the budget.
    result.reset();
    run.Release(j);
    if (failure) break;
  }
  group.Join();
  if (failure) std::rethrow_exception(failure);
  return ok;
}

}  // namespace vux::convert
