/*
 * Decides how many workers a job gets and how its units are spread over shards. Units are taken
 * from the costliest down, each going to the shard with the least load so far, and ties are
 * settled by position, so equal input gives an equal split.
 */
#include "convert/ordered_executor.h"

#include <algorithm>
#include <numeric>

namespace vux::convert {

int OrderedWorkerCount(std::uint64_t units, int jobs) {
  if (jobs < 1) jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const std::uint64_t wanted = std::max<std::uint64_t>(1, units);
  return static_cast<int>(std::min<std::uint64_t>(wanted, static_cast<std::uint64_t>(jobs)));
}

std::vector<std::int32_t> AssignShards(std::span<const std::uint64_t> costs, std::uint64_t units,
                                       std::int32_t count) {
  const std::size_t n = static_cast<std::size_t>(units);
  // A unit without a cost counts as cost 0, so that every unit gets a shard.
  auto cost_of = [&](std::size_t i) { return i < costs.size() ? costs[i] : std::uint64_t{0}; };
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return cost_of(a) > cost_of(b); });

  // Costs {5, 3, 3, 2} on two shards give {0, 1, 1, 0}, with loads 7 and 6. A unit of cost 0 still
  // adds 1, so free units spread out too.
  std::vector<std::uint64_t> load(static_cast<std::size_t>(std::max<std::int32_t>(1, count)), 0);
  std::vector<std::int32_t> shard(n, 0);
  for (std::size_t i : order) {
    const auto least = std::min_element(load.begin(), load.end());  // first of equals
    shard[i] = static_cast<std::int32_t>(least - load.begin());
    *least += std::max<std::uint64_t>(cost_of(i), 1);
  }
  return shard;
}

}  // namespace vux::convert
