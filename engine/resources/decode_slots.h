// How many decoding jobs work at once: one more than the cores the process
// may run on (utils::usableCores). The engine thread does its part of each
// request (loading, drawing, encoding) between the decodes and takes its
// core from the jobs while it works (they run below it): the one job more
// keeps every core decoding while the engine thread is between two of
// those parts, where a core stood idle (four 12-megapixel thumbnails in
// flight on two cores kept them 86 % busy). Jobs beyond that wait for a
// slot instead of sharing the cores with the others: each running job
// keeps its picture in the caches, the first ones end (and their requests
// go on) about as soon as they would alone, and few pictures are
// half-decoded in memory at a time.
// Shared by the service and its jobs, so that a job that outlives the
// service still gives its slot back.
#pragma once

#include <semaphore>

namespace qor::compute {

class DecodeSlots {
 public:
  // A slot held until it is destroyed.
  class Held {
   public:
    explicit Held(DecodeSlots& slots) : slots_(slots) { slots_.free_.acquire(); }
    ~Held() { slots_.free_.release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    DecodeSlots& slots_;
  };

  // `count` slots, at least one.
  explicit DecodeSlots(int count) : free_(count < 1 ? 1 : count) {}

 private:
  std::counting_semaphore<> free_;
};

}  // namespace qor::compute
