#pragma once
// Runs many independent units of conversion work on worker threads and hands
// their results to the calling thread strictly in unit order, so that the
// files written, the first error and the progress seen are the same for any
// number of workers. A memory budget bounds how much finished work may wait
// for an earlier, slower unit.
//
// A host may also split one conversion's units over separate workers
// (processes or machines) through a `UnitExchange`: shards publish their
// units' outputs, a coordinator fetches every unit's outputs in order.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vux::convert {

// What one unit writes, in writing order, and its error (empty on success).
struct UnitOutputs {
  struct File {
    std::string path;  // pack path
    std::vector<std::uint8_t> bytes;
  };
  std::vector<File> files;
  std::string error;
};

struct Shard {
  std::int32_t index = 0;  // 0-based: the shard this worker is
  std::int32_t count = 1;  // number of shards
};

// The shard hook. Kinds: "maps" for map units, "sprites" for sprite units.
// publish is called from the converting thread only; fetch may be called
// from several worker threads at once.
struct UnitExchange {
  const Shard* shard = nullptr;  // null: this worker is no shard
  std::function<void(std::string_view kind, std::uint64_t unit, UnitOutputs& outputs)> publish;
  std::function<bool(std::string_view kind, std::uint64_t unit, UnitOutputs& outputs)> fetch;
};

// min(max(1, units), max(1, jobs)); jobs below 1 means one per hardware thread.
int OrderedWorkerCount(std::uint64_t units, int jobs);

// The shard of every unit: units by cost, largest first (stable), each to the
// least loaded shard (lowest number among equals); a cost of 0 counts as 1.
// A count below 1 puts every unit in shard 0. The list has one entry per
// unit; units past the end of `costs` cost 0.
std::vector<std::int32_t> AssignShards(std::span<const std::uint64_t> costs, std::uint64_t units,
                                       std::int32_t count);

// Runs produce(i) for every unit i in [0, units) and commit(i, result) on the
// calling thread in index order. Returns true when every unit was committed
// and every commit returned true (also for no units); false after the first
// commit that returned false. Rethrows the exception of the first unit, in
// index order, whose produce threw, but only after every worker has ended.
// cost(i) estimates the memory the unit's work and result occupy; it is asked
// under the run's lock and must not block. Units taken but not yet committed
// never cost more than `budget` together, except one unit alone. With one
// worker, units run on the calling thread and cost is never asked.
// An exception of cost counts as the failure of the unit it was asked for.
// commit should not throw; if it does, the workers are stopped and joined
// before the exception leaves.
template <class R>
bool ExecuteOrdered(std::uint64_t units, int jobs, std::uint64_t budget,
                    const std::function<std::uint64_t(std::uint64_t)>& cost,
                    const std::function<R(std::uint64_t)>& produce,
                    const std::function<bool(std::uint64_t, R&)>& commit);

}  // namespace vux::convert

#include "convert/ordered_executor_impl.h"
