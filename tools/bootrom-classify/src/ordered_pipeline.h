// runInOrder works on a sequence of batches in up to `jobs` threads and hands the
// results on in the order of the batches, as one thread would:
//
//   runInOrder<Batch, Result>(jobs, readNext, classify, write);
//
// At most `jobs` batches are in work at once, so memory stays bounded however long the
// sequence is. With one job everything runs on the calling thread. `next` and `done` run
// on the calling thread; `work` must be safe to run on several threads at once. An
// exception from `work` passes to the caller when its result is due.
#pragma once

#include <deque>
#include <functional>
#include <future>
#include <utility>

namespace bootrom_classify {

template <typename Batch, typename Result>
void runInOrder(unsigned jobs, const std::function<bool(Batch&)>& next,
                const std::function<Result(const Batch&)>& work,
                const std::function<void(Result&&)>& done) {
  std::deque<std::future<Result>> inWork;
  auto finishOldest = [&] {
    Result result = inWork.front().get();
    inWork.pop_front();
    done(std::move(result));
  };
  for (Batch batch; next(batch); batch = Batch()) {
    if (jobs <= 1) {
      done(work(batch));
      continue;
    }
    inWork.push_back(
        std::async(std::launch::async, [&work, b = std::move(batch)] { return work(b); }));
    if (inWork.size() >= jobs) finishOldest();
  }
  while (!inWork.empty()) finishOldest();
}

}  // namespace bootrom_classify
